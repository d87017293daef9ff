// Chromium and Firefox as a customer runs them: the browsers' own programs
// (Debian's chromium wrapper, firefox-esr) on a profile folder of the
// customer's, with a window, the extension only where the machine installed
// it (no --load-extension, no developer mode, no add-on installed by the
// driver, the profile's extension scopes as Firefox sets them). The driver
// attaches through the browser's own remote-debugging port (CDP for
// Chromium, WebDriver BiDi for Firefox), the one flag a customer would not
// give; it changes nothing of how extensions load. The flags this machine
// needs (a closed network, root) are added as drivers.mjs adds them.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { chromium } from "playwright-core";
import puppeteer from "puppeteer-core";

import { BridgePage, serveSites, servedPage } from "./drivers.mjs";

export const CHROMIUM_PROGRAM = process.env.CHROMIUM || "/usr/bin/chromium";
export const FIREFOX_PROGRAM = process.env.FIREFOX || "/usr/bin/firefox-esr";

// Chromium here: no network to reach, and root needs --no-sandbox.
function chromiumMachineFlags() {
  const flags = ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"];
  if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
  return flags;
}

// Starts program with args; resolves with the child and the first match of
// pattern in its standard error (the debugging address it listens on).
function startListening(program, args, env, pattern, timeoutMs = 60000) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { env, stdio: ["ignore", "ignore", "pipe"], detached: true });
    let output = "";
    const timer = setTimeout(() => {
      stopBrowserGroup(child);
      reject(new Error(`${program} gave no debugging address in ${timeoutMs} ms:\n${output.slice(-2000)}`));
    }, timeoutMs);
    child.stderr.on("data", (d) => {
      output += d;
      const m = output.match(pattern);
      if (m) {
        clearTimeout(timer);
        resolve({ child, address: m[1], output: () => output });
      }
    });
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`${program} ended (${code}) before it listened:\n${output.slice(-2000)}`));
    });
  });
}

// The browser's process group, ended and waited for.
export async function stopBrowserGroup(child, graceMs = 10000) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((r) => child.once("exit", r));
  try {
    process.kill(-child.pid, "SIGTERM");
  } catch {
    return;
  }
  const late = setTimeout(() => {
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {
      // gone meanwhile
    }
  }, graceMs);
  await gone;
  clearTimeout(late);
}

// kind: "chromium" or "firefox"; profile: the profile folder (made here when
// it is not there); sites: {origin: {path: file or {body}}} served without a
// network; env: the browser's environment (and so the card host's).
// Resolves with {newPage(), extensionStarted(ms), close()}.
export async function launchCustomerBrowser(kind, { profile, sites = {}, env = process.env, headless = false }) {
  fs.mkdirSync(profile, { recursive: true });
  let child;
  let close;
  let newPage;
  let extensionStarted = async () => null;
  if (kind === "chromium") {
    const args = [`--user-data-dir=${profile}`, "--remote-debugging-port=0", ...chromiumMachineFlags()];
    if (headless) args.push("--headless");
    args.push("about:blank");
    const started = await startListening(CHROMIUM_PROGRAM, args, env, /DevTools listening on (ws:\/\/\S+)/);
    child = started.child;
    const browser = await chromium.connectOverCDP(started.address);
    const context = browser.contexts()[0];
    await serveSites(context, sites);
    newPage = async () => new BridgePage(await context.newPage(), kind);
    // The extension's service worker, once the browser has installed and started it.
    extensionStarted = async (id, ms = 30000) => {
      const deadline = Date.now() + ms;
      for (;;) {
        const worker = context.serviceWorkers().find((w) => w.url().startsWith(`chrome-extension://${id}/`));
        if (worker) return worker.url();
        if (Date.now() > deadline) return null;
        await new Promise((r) => setTimeout(r, 200));
      }
    };
    close = async () => {
      await browser.close().catch(() => {});
      await stopBrowserGroup(child);
    };
  } else if (kind === "firefox") {
    // The remote agent would otherwise write its "recommended" preferences
    // into the profile, among them extensions.enabledScopes = 5, which shuts
    // out the system's add-on folder: the one automation preference.
    const userJs = path.join(profile, "user.js");
    const noRecommended = 'user_pref("remote.prefs.recommended", false);\n';
    if (!fs.existsSync(userJs) || !fs.readFileSync(userJs, "utf8").includes(noRecommended)) fs.appendFileSync(userJs, noRecommended);
    const args = ["--no-remote", "--profile", profile, "--remote-debugging-port", "0"];
    if (headless) args.push("--headless");
    args.push("about:blank");
    const started = await startListening(FIREFOX_PROGRAM, args, env, /WebDriver BiDi listening on (ws:\/\/\S+)/);
    child = started.child;
    const browser = await puppeteer.connect({ browserWSEndpoint: started.address + "/session", protocol: "webDriverBiDi" });
    newPage = () => servedPage(browser, sites, kind);
    close = async () => {
      await browser.close().catch(() => {});
      await stopBrowserGroup(child);
    };
  } else {
    throw new Error("no such browser: " + kind);
  }
  return { kind, newPage, extensionStarted, close };
}
