// The developer kit for a bank's browser tests in Node: drive the card, the
// PIN pad and the plug-in's windows of a running kit, and check what a page
// received as the bank's server would. Runs inside `webatm-devkit run -- <your test command>`, or
// starts a kit around a command with run().
import { execFile, spawn } from "node:child_process";

const KIT = process.env.WEBATM_DEVKIT || "webatm-devkit";

function kit(args, input) {
  return new Promise((resolve, reject) => {
    const child = execFile(KIT, args, { encoding: "utf8" }, (error, stdout, stderr) => {
      const status = error ? (typeof error.code === "number" ? error.code : -1) : 0;
      resolve({ status, stdout, stderr });
    });
    child.on("error", reject);
    if (input !== undefined) child.stdin.end(input);
  });
}

async function control(args) {
  const r = await kit(args);
  if (r.status !== 0) throw new Error(`webatm-devkit ${args.join(" ")}: ${(r.stdout + r.stderr).trim()}`);
  return r.stdout.trim();
}

const ms = (delay) => (delay === undefined ? [] : [String(delay)]);

/** The card in the kit's first reader. */
export const card = {
  insert: () => control(["card", "insert"]),
  remove: () => control(["card", "remove"]),
  status: () => control(["card", "status"]),
  profile: (file) => control(["card", "profile", file]),
};

/** The PIN pad of the kit's readers (reader types 2 and 3). */
export const pinpad = {
  type: (pin, delayMs) => control(["pinpad", pin, ...ms(delayMs)]),
  cancel: (delayMs) => control(["pinpad-cancel", ...ms(delayMs)]),
  timeout: (delayMs) => control(["pinpad-timeout", ...ms(delayMs)]),
  confirm: (answer, delayMs) => control(["pinpad-confirm", answer, ...ms(delayMs)]),
  off: () => control(["pinpad-off"]),
};

/** The plug-in's own windows on the display, answered as a customer would (reader type 1). */
export const windows = {
  confirm: (delayMs) => control(["window", "confirm", ...ms(delayMs)]),
  cancel: (delayMs) => control(["window", "cancel", ...ms(delayMs)]),
  timeout: () => control(["window", "timeout"]),
  pull: (delayMs) => control(["window", "pull", ...ms(delayMs)]),
  wait: (delayMs) => control(["window", "wait", ...ms(delayMs)]),
  type: (digits, delayMs) => control(["window", "type", digits, ...ms(delayMs)]),
};

async function bankCommand(command, input) {
  const r = await kit(["bank", command], JSON.stringify(input ?? {}));
  let out;
  try {
    out = JSON.parse(r.stdout);
  } catch {
    throw new Error(`webatm-devkit bank ${command}: ${(r.stdout + r.stderr).trim()}`);
  }
  if (r.status === 2) throw new Error(`webatm-devkit bank ${command}: ${out.error}`);
  return out;
}

/** The bank server's side: the same checks as `webatm-devkit bank`. */
export const bank = {
  drawIndex: () => bankCommand("draw-index"),
  sessionKey: (input) => bankCommand("session-key", input),
  checkLogin: (input) => bankCommand("check-login", input),
  checkTransaction: (input) => bankCommand("check-transaction", input),
  checkApply: (input) => bankCommand("check-apply", input),
};

/** Runs command inside a kit of its own; resolves with its exit status. */
export function run(command, { profile, readerType, allow = [] } = {}) {
  const args = ["run"];
  if (profile) args.push("--profile", profile);
  if (readerType) args.push("--reader-type", String(readerType));
  for (const origin of [].concat(allow)) args.push("--allow", origin);
  args.push("--", ...command);
  return new Promise((resolve, reject) => {
    const child = spawn(KIT, args, { stdio: "inherit" });
    child.on("error", reject);
    child.on("exit", (code) => resolve(code ?? -1));
  });
}
