// The browser drivers that the bridge demo, its tests and its benchmark
// share: the demo site's files, the virtual card, the bank's half of a session, QtWebKit with the
// plug-in (browser-host), and headless Chromium and Firefox with the
// extension and the card host.
import { spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, "../..");
export const extensionDir = path.join(repo, "web/extension");
export const pageLibrary = path.join(repo, "web/page-library/kelwebatm-bridge.js");
const demoDir = path.join(repo, "dev/demo");
export const HOST_NAME = "kel.webatm.bridge";
export const CHROMIUM_EXTENSION_ID = "ofhkhfnhjcfejbiliojkikgiiadedamg";  // the development key's (web/extension/signing)
export const FIREFOX_EXTENSION_ID = "webatm-bridge@kel-webatm.invalid";
export const DEMO_ORIGIN = "https://webatm.bank.example";
export const READER = "Virtual PCD 00 00";

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// The demo page with the page library.
export function demoFiles() {
  return {
    "/": path.join(demoDir, "index.html"),
    "/index.html": path.join(demoDir, "index.html"),
    "/demo.js": path.join(demoDir, "demo.js"),
    "/demo_page.js": path.join(demoDir, "demo_page.js"),
    "/kelwebatm-bridge.js": pageLibrary,
    "/demo.css": path.join(demoDir, "demo.css"),
  };
}

// A folder holding `files` (URL path -> file or {body}), for browser-host's --map.
export function siteFolder(files) {
  const dir = tempDir("bridge-site-");
  for (const [urlPath, source] of Object.entries(files)) {
    if (urlPath === "/") continue;
    const body = typeof source === "string" ? fs.readFileSync(source) : source.body;
    fs.writeFileSync(path.join(dir, urlPath.slice(1)), body);
  }
  return dir;
}

const TYPES = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css" };

function typeOf(urlPath) {
  const ext = path.extname(urlPath === "/" ? "/index.html" : urlPath);
  return TYPES[ext] || "application/octet-stream";
}

// A source's own response headers, where it has any ({body, headers}).
const withHeaders = (found) => (found.headers ? { headers: { ...found.headers, "content-type": found.contentType } } : {});

// sites: {origin: {path: file or {body}}}; the answer for a URL or null.
function answer(sites, url) {
  const u = new URL(url);
  const files = sites[u.origin];
  const source = files && files[u.pathname];
  if (!source) return null;
  return {
    body: typeof source === "string" ? fs.readFileSync(source, "utf8") : source.body,
    contentType: source.contentType || typeOf(u.pathname),
    headers: source.headers,
  };
}

// --- the bank's half ---------------------------------------------------------

function setting(file, name) {
  for (const line of fs.readFileSync(file, "utf8").split("\n")) {
    if (/^\s*#/.test(line)) continue;
    const eq = line.indexOf("=");
    if (eq > 0 && line.slice(0, eq).trim() === name) return line.slice(eq + 1).trim();
  }
  return "";
}

// The key index picks 16 characters of the pool (three digits each); the
// session key is the head plus 13 characters, encrypted under them.
export function bankSession(settingsFile, tail13 = "DEMO-SESSION1") {
  const pool = setting(settingsFile, "key_pool");
  const head = setting(settingsFile, "session_key_head");
  if (pool.length !== 1000 || head.length !== 3) return null;
  const indexes = [17, 123, 456, 789, 321, 654, 987, 111, 222, 333, 444, 555, 666, 777, 888, 999];
  const nono = indexes.map((i) => String(i).padStart(3, "0")).join("");
  const master = Buffer.from(indexes.map((i) => pool[i]).join(""), "latin1");
  const cipher = crypto.createCipheriv("aes-128-ecb", master, null).setAutoPadding(false);
  const plain = (head + tail13).slice(0, 16);
  const sessionKey = Buffer.concat([cipher.update(plain, "latin1"), cipher.final()]);
  return { nono, SessionKey: sessionKey.toString("hex").toUpperCase(), plain };
}

// A seal as the bank's server computes it: the text padded with '0' to whole
// blocks, AES-128-ECB under the session key's clear text, upper-case hex.
export function bankMac(key, text) {
  const padded = text + "0".repeat((16 - (text.length % 16)) % 16);
  const cipher = crypto.createCipheriv("aes-128-ecb", Buffer.from(key, "latin1"), null).setAutoPadding(false);
  return Buffer.concat([cipher.update(padded, "latin1"), cipher.final()]).toString("hex").toUpperCase();
}

// The bank server's checks of a transfer's seals: [name, whether it checks].
export function bankChecks(session, values) {
  return [
    ["EncOutAccountNo", values.EncOutAccountNo === bankMac(session.plain, values.AccountNo || "")],
    ["SessionTAC", values.SessionTAC === bankMac(session.plain, session.plain)],
  ];
}

// --- the virtual card --------------------------------------------------------

// vcard in "Virtual PCD 00 00", driven through its control FIFO. It says
// "inserted" once the reader's driver talks to it, and ends with the reason
// (which reader, who holds it) when the reader does not take it: no retries.
export async function startCard({ vcard, profile = "default" }) {
  const profileFile = profile.includes("/") ? profile : path.join(repo, "devkit/vcard/profiles", profile + ".conf");
  const dir = tempDir("bridge-card-");
  const fifo = path.join(dir, "control");
  const child = spawn(vcard, ["--profile", profileFile, "--control", fifo], { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  const gone = new Promise((r) => child.once("exit", r));
  const running = () => child.exitCode === null && child.signalCode === null;
  // The card gives up by itself within seconds; this only guards a hung one.
  const inserted = await new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), 30000);
    child.stdout.on("data", () => {
      if (/^inserted/m.test(output)) {
        clearTimeout(timer);
        resolve(true);
      }
    });
    gone.then(() => {
      clearTimeout(timer);
      resolve(false);
    });
  });
  if (!inserted) {
    if (running()) child.kill("SIGKILL");
    fs.rmSync(dir, { recursive: true, force: true });
    throw new Error("the virtual card did not get into " + READER + ":\n" + output);
  }
  return {
    // Resolves once the card has answered the command with a line.
    async send(command) {
      if (!running()) throw new Error("the virtual card has ended:\n" + output);
      const lines = output.split("\n").length;
      await fs.promises.appendFile(fifo, command + "\n");
      const deadline = Date.now() + 3000;
      while (output.split("\n").length <= lines && Date.now() < deadline) await new Promise((r) => setTimeout(r, 10));
    },
    async stop() {
      if (running()) {
        const quit = fs.promises.appendFile(fifo, "quit\n").catch(() => {});
        const late = setTimeout(() => child.kill("SIGKILL"), 3000);
        await Promise.race([gone, quit.then(() => gone)]);
        clearTimeout(late);
      }
      fs.rmSync(dir, { recursive: true, force: true });
    },
    log: () => output,
  };
}

// --- QtWebKit with the plug-in -----------------------------------------------

// Runs one page in browser-host; resolves with its exit code and output.
export function runQtWebKit({ browserHost, pluginDir, origin, folder, url, timeout = 90, env = {} }) {
  return new Promise((resolve) => {
    const args = ["--plugin-dir", pluginDir, "--map", origin + "/=" + folder, "--timeout", String(timeout), url];
    const child = spawn(browserHost, args, { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    child.stdout.on("data", (d) => (output += d));
    child.stderr.on("data", (d) => (output += d));
    child.on("exit", (code, signal) => resolve({ code: signal ? 128 : code, output }));
  });
}

// The page's RESULT line in browser-host's output.
export function resultIn(output) {
  const line = output.split("\n").find((l) => l.includes("RESULT {"));
  return line ? JSON.parse(line.slice(line.indexOf("RESULT {") + 7)) : null;
}

// --- Chromium and Firefox with the extension -----------------------------------

function hostManifest(hostPath, allowed, name = HOST_NAME) {
  return JSON.stringify({ name, description: "KEL WebATM card bridge", path: hostPath, type: "stdio", ...allowed });
}

// The ID Chromium gives an unpacked extension whose manifest has a key.
export function chromiumExtensionId(extensionFolder) {
  const key = JSON.parse(fs.readFileSync(path.join(extensionFolder, "manifest.json"), "utf8")).key;
  const hash = crypto.createHash("sha256").update(Buffer.from(key, "base64")).digest("hex").slice(0, 32);
  return [...hash].map((digit) => String.fromCharCode(97 + parseInt(digit, 16))).join("");
}

// The card hosts this browser started: they carry the run's mark in their
// environment. Each host's renderer launcher is a fork of it, named apart.
function hostPids(hostPath, mark) {
  const real = fs.realpathSync(hostPath);
  const pids = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`) !== real) continue;
      if (fs.readFileSync(`/proc/${entry}/comm`, "latin1").trim() === "webatm-launcher") continue;
      if (!fs.readFileSync(`/proc/${entry}/environ`, "latin1").split("\0").includes(mark)) continue;
      const parent = /^PPid:\s*(\d+)/m.exec(fs.readFileSync(`/proc/${entry}/status`, "latin1"));
      pids.push({ pid: Number(entry), parent: parent ? Number(parent[1]) : 0 });
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  // A host's own child is its launcher, caught between its fork and its name.
  const hosts = new Set(pids.map((p) => p.pid));
  return pids.filter((p) => !hosts.has(p.parent)).map((p) => p.pid);
}

// A page as the tests see it, the same for both browsers.
export class BridgePage {
  constructor(page, kind) {
    this.page = page;
    this.kind = kind;
    this.console = [];
    page.on("console", (m) => this.console.push(typeof m.text === "function" ? m.text() : String(m.text)));
  }
  goto(url) {
    return this.page.goto(url);
  }
  evaluate(fn, arg) {
    return this.page.evaluate(fn, arg);
  }
  // Waits until the title is PASS or starts with FAIL.
  async verdict(timeoutMs = 90000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const title = await this.page.title();
      if (title === "PASS" || title.startsWith("FAIL")) return title;
      if (Date.now() > deadline) return "FAIL: no verdict within " + timeoutMs + " ms";
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  close() {
    return this.page.close();
  }
}

// Every page of a Playwright context (Chromium) gets its answers from sites.
export async function serveSites(context, sites) {
  await context.route("**/*", (route) => {
    const found = answer(sites, route.request().url());
    if (found) return route.fulfill({ status: 200, body: found.body, contentType: found.contentType, ...withHeaders(found) });
    return route.fulfill({ status: 404, body: "not here", contentType: "text/plain" });
  });
}

// A new page of a Puppeteer browser (Firefox) that gets its answers from sites.
export async function servedPage(browser, sites, kind) {
  const page = await browser.newPage();
  await page.setRequestInterception(true);
  page.on("request", (request) => {
    const found = answer(sites, request.url());
    if (found) return request.respond({ status: 200, body: found.body, contentType: found.contentType, ...withHeaders(found) });
    return request.respond({ status: 404, body: "not here", contentType: "text/plain" });
  });
  return new BridgePage(page, kind);
}

// Starts kind ("chromium" or "firefox") headless with the extension and a
// host manifest for hostPath; sites are served at their origins without a
// network. env goes to the browser and so to the card host.
// noteStarts: false starts the host itself, as an installed manifest does,
// with no script before it that notes its starts (hostStarts() is empty then).
// installLater: the browser starts without the extension; install() brings
// in `extension` (a folder) then, and again as an update. chromiumIds: the
// Chromium extension IDs the host manifest allows (an older release's key).
// extra: more extensions beside it, each [{folder, hostName, hostPath}] with
// a native host of its own.
export async function launchBrowser(kind, { hostPath, sites, env = {}, headless = true, noteStarts = true,
                                           installLater = false, extension = extensionDir,
                                           chromiumIds = [CHROMIUM_EXTENSION_ID], extra = [] }) {
  const mark = "KELWEBATM_BRIDGE_RUN=" + crypto.randomUUID();
  const browserEnv = { ...process.env, ...env, KELWEBATM_BRIDGE_RUN: mark.split("=")[1] };
  const profile = tempDir(`bridge-${kind}-`);
  // The browser starts the host through a script that notes each start.
  const startsFile = path.join(profile, "host-starts");
  const launcher = path.join(profile, "host-launcher");
  fs.writeFileSync(launcher, `#!/bin/sh\necho $$ >> '${startsFile}'\nexec '${hostPath}' "$@"\n`, { mode: 0o755 });
  const started = noteStarts ? launcher : hostPath;
  let manifestFile;
  let close;
  let newPage;
  let install;

  if (kind === "chromium") {
    // Chromium looks for hosts of its own in the profile folder.
    const userData = path.join(profile, "user-data");
    fs.mkdirSync(path.join(userData, "NativeMessagingHosts"), { recursive: true });
    manifestFile = path.join(userData, "NativeMessagingHosts", HOST_NAME + ".json");
    fs.writeFileSync(manifestFile, hostManifest(started, { allowed_origins: chromiumIds.map((id) => `chrome-extension://${id}/`) }));
    for (const e of extra)
      fs.writeFileSync(path.join(userData, "NativeMessagingHosts", e.hostName + ".json"),
                       hostManifest(e.hostPath, { allowed_origins: [`chrome-extension://${chromiumExtensionId(e.folder)}/`] }, e.hostName));
    const folders = [...(installLater ? [] : [extension]), ...extra.map((e) => e.folder)].join(",");
    const args = [
      ...(installLater ? ["--enable-unsafe-extension-debugging"] : []),
      ...(folders ? [`--disable-extensions-except=${folders}`, `--load-extension=${folders}`] : []),
    ];
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
    const context = await chromium.launchPersistentContext(userData, {
      executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
      headless,
      args,
      env: browserEnv,
      ignoreDefaultArgs: installLater ? ["--disable-extensions"] : [],
    });
    await serveSites(context, sites);
    install = async () => (await context.browser().newBrowserCDPSession()).send("Extensions.loadUnpacked", { path: extension });
    newPage = async () => new BridgePage(await context.newPage(), kind);
    close = () => context.close();
  } else if (kind === "firefox") {
    const hostsDir = path.join(profile, "home/.mozilla/native-messaging-hosts");
    fs.mkdirSync(hostsDir, { recursive: true });
    manifestFile = path.join(hostsDir, HOST_NAME + ".json");
    fs.writeFileSync(manifestFile, hostManifest(started, { allowed_extensions: [FIREFOX_EXTENSION_ID] }));
    for (const e of extra) {
      const id = JSON.parse(fs.readFileSync(path.join(e.folder, "manifest.json"), "utf8")).browser_specific_settings.gecko.id;
      fs.writeFileSync(path.join(hostsDir, e.hostName + ".json"), hostManifest(e.hostPath, { allowed_extensions: [id] }, e.hostName));
    }
    browserEnv.HOME = path.join(profile, "home");
    const browser = await puppeteer.launch({
      browser: "firefox",
      executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr",
      headless,
      env: browserEnv,
      userDataDir: path.join(profile, "user-data"),
    });
    install = () => browser.installExtension(extension);
    if (!installLater) await install();
    for (const e of extra) await browser.installExtension(e.folder);
    newPage = () => servedPage(browser, sites, kind);
    close = () => browser.close();
  } else {
    throw new Error("no such browser: " + kind);
  }

  return {
    kind,
    newPage,
    install,
    // The card hosts running for this browser now.
    hostPids: () => hostPids(hostPath, mark),
    // Every card host this browser has started so far, by pid.
    hostStarts: () => (fs.existsSync(startsFile) ? fs.readFileSync(startsFile, "utf8").split("\n").filter(Boolean).map(Number) : []),
    // Takes the host manifest away (a browser without the card host) and back.
    hideHost: () => fs.renameSync(manifestFile, manifestFile + ".hidden"),
    showHost: () => fs.renameSync(manifestFile + ".hidden", manifestFile),
    async close() {
      await close().catch(() => {});
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
