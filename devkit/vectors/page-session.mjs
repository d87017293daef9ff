// One page's session through the card host, as the extension drives it, for
// the methods only a page has (make-vectors.sh): frames in and out over the
// host's pipes. Reads a JSON list of steps on standard input ({call, args},
// {get}, {set, value}) and writes their answers, one a line (a text as it
// is, anything else as JSON).
//   node page-session.mjs HOST ORIGIN
import { spawn } from "node:child_process";

const [host, origin] = process.argv.slice(2);
const steps = JSON.parse(await new Promise((resolve) => {
  let text = "";
  process.stdin.on("data", (d) => (text += d)).on("end", () => resolve(text));
}));

const child = spawn(host, ["chrome-extension://vectors/"], { stdio: ["pipe", "pipe", "pipe"] });
let said = "";
child.stderr.on("data", (d) => (said += d));
const frame = (body) => {
  const bytes = Buffer.from(JSON.stringify(body));
  const head = Buffer.alloc(4);
  head.writeUInt32LE(bytes.length);
  return Buffer.concat([head, bytes]);
};
let buffer = Buffer.alloc(0);
const waiting = new Map();
child.stdout.on("data", (d) => {
  buffer = Buffer.concat([buffer, d]);
  while (buffer.length >= 4 && buffer.length >= 4 + buffer.readUInt32LE(0)) {
    const message = JSON.parse(buffer.subarray(4, 4 + buffer.readUInt32LE(0)).toString("utf8"));
    buffer = buffer.subarray(4 + buffer.readUInt32LE(0));
    if (message.id !== undefined && waiting.has(message.id)) waiting.get(message.id)(message);
  }
});
const gone = new Promise((resolve) => child.on("close", resolve));

child.stdin.write(frame({ open: { origin, top: origin } }));
const answers = [];
for (const [i, step] of steps.entries()) {
  const id = i + 1;
  const answered = new Promise((resolve) => waiting.set(id, resolve));
  child.stdin.write(frame({ id, ...step, ...(step.call ? { args: step.args || [] } : {}) }));
  const reply = await Promise.race([answered, gone.then(() => ({ error: { name: "host-exited" } }))]);
  if (reply.error) {
    console.error(`page-session: ${JSON.stringify(step)}: ${reply.error.name} ${reply.error.message || ""}\n${said}`);
    child.kill();
    process.exit(1);
  }
  answers.push(reply.value);
}
child.stdin.end();
await gone;
for (const a of answers) console.log(typeof a === "string" ? a : JSON.stringify(a));
