// The bridge against the plug-in, each figure a ratio against its anchor in
// the same run:
// - the demo's whole card session (connect, read, login TAC, a transfer on
//   the PIN-pad reader) through Chromium and Firefox with the extension,
//   against the same session on the plug-in object in QtWebKit; the time in
//   windows and the page's own waits left out (goal: at most 1.2 times);
// - opening the bridge, KelWebAtm.connect() until the card host is ready,
//   against starting the same host from a shell and opening its page;
// - one property read's round trip, and 20 reads in one batch;
// each through the browsers with the card host in its sandbox and again,
// for what the sandbox costs, without it.
//
//   node bridge_bench.mjs --build DIR [--sessions N] [--reads N]
//
// Needs pcscd listing "Virtual PCD 00 00" (./run bench starts it) and an X
// display for QtWebKit and the windows. Exits 1 when a figure misses its goal.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import {
  DEMO_ORIGIN,
  bankSession,
  demoFiles,
  launchBrowser,
  repo,
  resultIn,
  runQtWebKit,
  siteFolder,
  startCard,
} from "../tools/browser-drivers/drivers.mjs";

const argv = process.argv.slice(2);
const option = (name, fallback) => (argv.includes(name) ? argv[argv.indexOf(name) + 1] : fallback);
const build = path.resolve(option("--build", path.join(repo, "build/release")));
const sessions = Number(option("--sessions", 5));
const reads = Number(option("--reads", 1000));
const SESSION_GOAL = 1.2;
process.env.KELWEBATM_CONFIG ||= path.join(repo, "config/plugin.conf.demo");
const host = path.join(build, "tools/bridge-host/kelwebatm-bridge-host");
const browserHost = path.join(build, "tools/browser-host/browser-host");
const vcard = path.join(build, "tools/vcard/vcard");
const moduleDir = path.join(build, "plugin");

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// What the page spent of a session: the whole, less windows and its own waits.
const pageTime = (t) => t.session - t.windows - t.waits;

const session = bankSession(process.env.KELWEBATM_CONFIG);
if (!session) {
  console.error("bench: the settings have no key pool or session key head: no card session to measure");
  process.exit(3);
}
const sessionUrl = () =>
  `${DEMO_ORIGIN}/?auto=1&nono=${session.nono}&SessionKey=${session.SessionKey}`;

// The card in its reader with a pad that types and confirms at once.
async function withCard(body) {
  const card = await startCard({ vcard });
  try {
    await card.send("pinpad 1234 0");
    await card.send("pinpad-confirm yes 0");
    return await body(card);
  } finally {
    await card.stop();
  }
}

// --- the pages ----------------------------------------------------------------

// Property reads through the library, one at a time and 20 in one batch.
const READS_PAGE = `<!doctype html><script src="/kelwebatm-bridge.js"></script><script>
  window.reads = async (reads) => {
    const card = await KelWebAtm.connect();
    for (let i = 0; i < 50; i++) await card.get("ErrorInfo");
    const runs = [];
    for (let r = 0; r < 5; r++) {
      const t0 = performance.now();
      for (let i = 0; i < reads; i++) await card.get("ErrorInfo");
      runs.push(((performance.now() - t0) * 1000) / reads);
    }
    const names = [];
    for (let i = 0; i < 20; i++) names.push("AccountNo" + (i % 8));
    const t1 = performance.now();
    for (let i = 0; i < reads / 10; i++) await card.getAll(names);
    const batch = ((performance.now() - t1) * 1000) / (reads / 10);
    card.close();
    runs.sort((a, b) => a - b);
    return { read: runs[2], batch20: batch };
  };
  // connect() until the host is ready, then close; a page holds one host at
  // a time, so the next waits until the relay has let the last one go.
  window.opening = async (times) => {
    const runs = [];
    for (let i = 0; i < times; i++) {
      let card;
      const t0 = performance.now();
      for (;;) {
        try { card = await KelWebAtm.connect(); break; }
        catch (e) { if (e.code !== "busy") throw e; }
        await new Promise((r) => setTimeout(r, 20));
      }
      runs.push(performance.now() - t0);
      card.close();
      await new Promise((r) => setTimeout(r, 100));
    }
    return runs;
  };
</script>`;

const PLUGIN_READS_PAGE = `<!doctype html><embed type="application/kel-webatm-plugin" id="atm" width="0" height="0">
<script>
  window.addEventListener("load", function () {
    // The synchronous read is fast: many more of them, for the clock's resolution.
    var atm = document.getElementById("atm"), loops = Number(location.search.slice(1)) * 100, runs = [], x;
    for (var i = 0; i < 50; i++) x = atm.ErrorInfo;
    for (var r = 0; r < 5; r++) {
      var t0 = performance.now();
      for (var j = 0; j < loops; j++) x = atm.ErrorInfo;
      runs.push((performance.now() - t0) * 1000 / loops);
    }
    runs.sort(function (a, b) { return a - b; });
    console.log("RESULT " + JSON.stringify({ read: runs[2] }));
    document.title = "PASS";
  });
</script>`;

const files = { ...demoFiles(), "/reads.html": { body: READS_PAGE } };

// --- QtWebKit, the plug-in ---------------------------------------------------------

const figures = {};
if (!fs.existsSync(browserHost) || !process.env.DISPLAY) {
  console.error("bench: no browser-host or no DISPLAY: no QtWebKit anchor, no ratios");
  process.exit(3);
}
const folder = siteFolder({ ...files, "/plugin.html": { body: PLUGIN_READS_PAGE } });
try {
  const times = [];
  await withCard(async () => {
    for (let i = 0; i < sessions; i++) {
      const run = await runQtWebKit({ browserHost, pluginDir: moduleDir, origin: DEMO_ORIGIN, folder, url: sessionUrl() });
      const r = resultIn(run.output);
      if (!r || r.verdict !== "PASS") throw new Error("QtWebKit's session failed:\n" + run.output);
      times.push(pageTime(r.timing));
    }
  });
  figures.qtwebkit = { session: median(times) };
  const run = await runQtWebKit({ browserHost, pluginDir: moduleDir, origin: DEMO_ORIGIN, folder, url: `${DEMO_ORIGIN}/plugin.html?${reads}` });
  const r = resultIn(run.output);
  if (!r) throw new Error("QtWebKit gave no read figure:\n" + run.output);
  figures.qtwebkit.read = r.read;
} finally {
  fs.rmSync(folder, { recursive: true, force: true });
}

// --- the host from a shell: the opening's anchor ------------------------------------

function frame(body) {
  const bytes = Buffer.from(JSON.stringify(body));
  const head = Buffer.alloc(4);
  head.writeUInt32LE(bytes.length);
  return Buffer.concat([head, bytes]);
}

// Start the host, open the demo's page, until "ready".
function shellOpening() {
  return new Promise((resolve, reject) => {
    const t0 = performance.now();
    const child = spawn(host, [], { stdio: ["pipe", "pipe", "ignore"] });
    let got = Buffer.alloc(0);
    child.stdout.on("data", (d) => {
      got = Buffer.concat([got, d]);
      if (got.length < 4 || got.length < 4 + got.readUInt32LE(0)) return;
      const elapsed = performance.now() - t0;
      const reply = JSON.parse(got.subarray(4, 4 + got.readUInt32LE(0)).toString());
      child.stdin.end();
      child.on("close", () => (reply.ready ? resolve(elapsed) : reject(new Error(JSON.stringify(reply)))));
    });
    child.stdin.write(frame({ open: { origin: DEMO_ORIGIN } }));
  });
}
const shellRuns = [];
for (let i = 0; i < 21; i++) shellRuns.push(await shellOpening());
figures.shell = { opening: median(shellRuns.slice(1)) };

// --- Chromium and Firefox, the bridge ------------------------------------------------

// Each browser with the card host in its sandbox, then without it
// (KELWEBATM_SANDBOX=off, which the host reads as it starts): its cost.
const withoutSandbox = (kind) => `${kind}, no sandbox`;
for (const [kind, name, env] of [
  ["chromium", "chromium", {}],
  ["firefox", "firefox", {}],
  ["chromium", withoutSandbox("chromium"), { KELWEBATM_SANDBOX: "off" }],
  ["firefox", withoutSandbox("firefox"), { KELWEBATM_SANDBOX: "off" }],
]) {
  const browser = await launchBrowser(kind, { hostPath: host, sites: { [DEMO_ORIGIN]: files }, env });
  try {
    const times = [];
    await withCard(async () => {
      for (let i = 0; i < sessions; i++) {
        const page = await browser.newPage();
        await page.goto(sessionUrl());
        const verdict = await page.verdict();
        const r = await page.evaluate(() => window.demoResult);
        await page.close();
        if (verdict !== "PASS") throw new Error(`${kind}'s session failed: ${verdict}\n${page.console.join("\n")}`);
        times.push(pageTime(r.timing));
      }
    });
    const page = await browser.newPage();
    await page.goto(`${DEMO_ORIGIN}/reads.html`);
    const opening = await page.evaluate((n) => window.opening(n), 11);
    const r = await page.evaluate((n) => window.reads(n), reads);
    await page.close();
    figures[name] = { session: median(times), opening: median(opening.slice(1)), read: r.read, batch20: r.batch20 };
  } finally {
    await browser.close();
  }
}

// --- the table ------------------------------------------------------------------------

let missed = false;
const line = (name, value, unit, anchor, goal) => {
  const ratio = value / anchor;
  let verdict = "";
  if (goal !== undefined) {
    verdict = ratio <= goal ? `  within the goal (<= ${goal})` : `  MISSES the goal (<= ${goal})`;
    if (ratio > goal) missed = true;
  }
  console.log(`${name.padEnd(52)}${value.toFixed(2).padStart(10)} ${unit.padEnd(3)}${ratio.toFixed(3).padStart(10)}x${verdict}`);
};
const q = figures.qtwebkit;
console.log(`\nThe bridge against its anchors (medians; ratio = figure / anchor)`);
console.log(`${"".padEnd(52)}${"figure".padStart(10)}    ${"ratio".padStart(10)}`);
console.log(`card session, page time (${sessions} sessions; windows and waits left out)`);
console.log(`${"  QtWebKit, plug-in object (anchor)".padEnd(52)}${q.session.toFixed(2).padStart(10)} ms`);
for (const kind of ["chromium", "firefox"]) {
  line(`  ${kind}, bridge`, figures[kind].session, "ms", q.session, SESSION_GOAL);
  line(`  ${kind}, bridge, the host without its sandbox`, figures[withoutSandbox(kind)].session, "ms", q.session);
}
console.log("opening: connect() until the host is ready (median of 10)");
console.log(`${"  the host from a shell, open until ready (anchor)".padEnd(52)}${figures.shell.opening.toFixed(2).padStart(10)} ms`);
for (const kind of ["chromium", "firefox"]) {
  line(`  ${kind}, KelWebAtm.connect()`, figures[kind].opening, "ms", figures.shell.opening);
  line(`  ${kind}, KelWebAtm.connect(), the host without its sandbox`, figures[withoutSandbox(kind)].opening, "ms",
    figures.shell.opening);
}
console.log(`one property read (ErrorInfo), median of 5 x ${reads}`);
console.log(`${"  QtWebKit, plug-in object (anchor)".padEnd(52)}${q.read.toFixed(2).padStart(10)} us`);
for (const kind of ["chromium", "firefox"]) {
  line(`  ${kind}, bridge, one read`, figures[kind].read, "us", q.read);
  line(`  ${kind}, bridge, one read, the host without its sandbox`, figures[withoutSandbox(kind)].read, "us", q.read);
  line(`  ${kind}, bridge, 20 reads in one batch, per read`, figures[kind].batch20 / 20, "us", q.read);
}
process.exit(missed ? 1 : 0);
