// The bridge against its floors, each figure beside its anchor in the same run:
// - one round trip (a property read) through the library, the extension and
//   the card host, against the floor: a minimal extension (bench/floor: page
//   -> window.postMessage -> content script -> runtime port -> native port)
//   and a host that answers each frame with the same frame in one write.
//   Both extensions are in one browser, the two arms by turns on fresh
//   pages, over several launches; the pages are cross-origin isolated, so
//   that the clock is fine enough to time each trip. Median and p90 of the
//   ratio (goal: at most 1.10), per browser;
// - the first connect() of a fresh page against the floor's first answer
//   on a fresh page, host start included (goal: at most 1.25), per browser;
// - the first ten round trips on a fresh page, per browser (a figure);
// - the demo's whole card session (connect, read, login TAC, a transfer on
//   the PIN-pad reader) against the same session on the plug-in object in
//   QtWebKit, the time in windows and the page's own waits left out, and
//   what the bridge adds per round trip of that session (figures: the
//   virtual card is much faster than a real one, so the ratio mostly
//   measures the card);
// - opening the bridge, KelWebAtm.connect() until the card host is ready,
//   against starting the same host from a shell and opening its page;
// - one property read and 20 reads in one batch, against the plug-in's read;
// the card session, the opening and the read also with the card host out of
// its sandbox (KELWEBATM_SANDBOX=off), for what the sandbox costs.
//
//   node bridge_bench.mjs --build DIR [--sessions N] [--reads N] [--launches N]
//                         [--floor-only] [--browser chromium|firefox]
//
// --floor-only measures the bridge against the floor and nothing else;
// --browser measures in that browser only.
// Needs pcscd listing "Virtual PCD 00 00" (./run bench starts it) and an X
// display for QtWebKit and the windows. Exits 1 when a figure misses its
// goal, 3 when it misses only within the noise (./run measures again).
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
} from "../dev/browser-drivers/drivers.mjs";

const argv = process.argv.slice(2);
const option = (name, fallback) => (argv.includes(name) ? argv[argv.indexOf(name) + 1] : fallback);
const build = path.resolve(option("--build", path.join(repo, "build/release")));
const sessions = Number(option("--sessions", 5));
const reads = Number(option("--reads", 1000));
const launches = Number(option("--launches", 5));
const floorOnly = argv.includes("--floor-only");
const ROUND_TRIP_GOAL = 1.1;
const FIRST_GOAL = 1.25;
// How far past its goal a figure may be and still be the machine's noise (bench/goal.h).
const NOISE = 0.05;
const BROWSERS = argv.includes("--browser") ? [option("--browser")] : ["chromium", "firefox"];
process.env.KELWEBATM_CONFIG ||= path.join(repo, "config/plugin.conf.demo");
const host = path.join(build, "hosts/bridge-host/kelwebatm-bridge-host");
const browserHost = path.join(build, "dev/browser-host/browser-host");
const vcard = path.join(build, "devkit/vcard/vcard");
const floorHost = path.join(build, "bench/floor_host");
const floorExtension = { folder: path.join(repo, "bench/floor"), hostName: "kel.webatm.bench_floor", hostPath: floorHost };
const moduleDir = path.join(build, "plugin");

const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const median = (xs) => quantile(xs, 0.5);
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

// Both arms on fresh, cross-origin isolated pages (the clock's grain is
// then a few microseconds in both browsers): the first answer, host start
// included, the first ten trips, then each trip timed alone.
const ARMS_PAGE = `<!doctype html><script src="/kelwebatm-bridge.js"></script><script>
  const timed = async (first, ask, count) => {
    if (!crossOriginIsolated) throw new Error("the page is not cross-origin isolated: the clock is too coarse");
    const t0 = performance.now();
    await first();
    const out = { first: performance.now() - t0, firstTrips: [], trips: [] };
    for (let i = 0; i < 10; i++) {
      const t = performance.now();
      await ask();
      out.firstTrips.push(performance.now() - t);
    }
    for (let i = 0; i < 50; i++) await ask();
    for (let i = 0; i < count; i++) {
      const t = performance.now();
      await ask();
      out.trips.push(performance.now() - t);
    }
    return out;
  };
  window.bridgeArm = async (count) => {
    let card;
    const out = await timed(async () => (card = await KelWebAtm.connect()), () => card.get("ErrorInfo"), count);
    card.close();
    return out;
  };
  // The page speaks the floor extension's protocol; the first request
  // starts its host, and its answer is the floor's first answer.
  window.floorArm = (count) => {
    let waiting = null, id = 0;
    addEventListener("message", (e) => {
      if (e.source !== window || !e.data || e.data.type !== "floor-reply" || !waiting) return;
      const w = waiting;
      waiting = null;
      w(e.data.body);
    });
    const ask = () => new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("no answer from the floor extension")), 10000);
      waiting = (body) => { clearTimeout(timer); resolve(body); };
      window.postMessage({ type: "floor-request", body: { id: ++id, get: "ErrorInfo" } }, "*");
    });
    return timed(ask, ask, count);
  };
</script>`;
const ISOLATED = { "Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp" };

// The demo's page, counting the round trips it makes (the requests it posts).
// (The content script keeps the requests to itself: the answers are counted.)
const COUNTER = `<script>window.roundTrips = 0; addEventListener("message", function (e) {
  var d = e.data;
  if (e.source === window && d && d.type === "kelwebatm-bridge-reply" && typeof d.text === "string" &&
      JSON.parse(d.text).id !== undefined) window.roundTrips++; });</script>`;
const countingDemo = { body: fs.readFileSync(demoFiles()["/index.html"], "utf8").replace("<head>", "<head>" + COUNTER) };
const files = { ...demoFiles(), "/": countingDemo, "/index.html": countingDemo, "/reads.html": { body: READS_PAGE },
                "/arms.html": { body: ARMS_PAGE, headers: ISOLATED } };
// Per launch: one round of both arms to warm the browser, not counted, then these.
const ROUNDS = 4;
const TRIPS_PER_PAGE = 250;

// --- QtWebKit, the plug-in ---------------------------------------------------------

const figures = {};
async function qtWebKitFigures() {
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
}

// --- the host from a shell: the opening's anchor ------------------------------------

function frame(body) {
  const bytes = Buffer.from(JSON.stringify(body));
  const head = Buffer.alloc(4);
  head.writeUInt32LE(bytes.length);
  return Buffer.concat([head, bytes]);
}

// Start a host, open the demo's page, until its first answer ("ready" from the card host).
function shellOpening(binary = host) {
  return new Promise((resolve, reject) => {
    const t0 = performance.now();
    const child = spawn(binary, [], { stdio: ["pipe", "pipe", "ignore"] });
    let got = Buffer.alloc(0);
    child.stdout.on("data", (d) => {
      got = Buffer.concat([got, d]);
      if (got.length < 4 || got.length < 4 + got.readUInt32LE(0)) return;
      const elapsed = performance.now() - t0;
      const reply = JSON.parse(got.subarray(4, 4 + got.readUInt32LE(0)).toString());
      child.stdin.end();
      const good = binary === host ? reply.ready : reply.open;
      child.on("close", () => (good ? resolve(elapsed) : reject(new Error(JSON.stringify(reply)))));
    });
    child.stdin.write(frame({ open: { origin: DEMO_ORIGIN } }));
  });
}
async function shellFigures() {
  const shellRuns = [];
  const floorRuns = [];
  for (let i = 0; i < 21; i++) {
    shellRuns.push(await shellOpening());
    floorRuns.push(await shellOpening(floorHost));
  }
  figures.shell = { opening: median(shellRuns.slice(1)), floor: median(floorRuns.slice(1)) };
}

// --- Chromium and Firefox, the bridge ------------------------------------------------

// Each browser with the card host as it runs (in its sandbox), or as env says
// (KELWEBATM_SANDBOX=off, which the host reads as it starts: without it).
async function inBrowser(kind, hostPath, body, env = {}, extra = []) {
  // The host started as an installed manifest starts it, as the floor's is:
  // no script before it that notes its starts.
  const browser = await launchBrowser(kind, { hostPath, sites: { [DEMO_ORIGIN]: files }, env, extra, noteStarts: false });
  try {
    return await body(browser);
  } finally {
    await browser.close();
  }
}

async function onPage(browser, url, fn, arg) {
  const page = await browser.newPage();
  try {
    await page.goto(url);
    return await page.evaluate(fn, arg);
  } finally {
    await page.close();
  }
}

// The demo's sessions, the opening and the reads, in one browser.
async function sessionAndReads(kind, browser) {
  const times = [];
  const trips = [];
  await withCard(async () => {
    for (let i = 0; i < sessions; i++) {
      const page = await browser.newPage();
      await page.goto(sessionUrl());
      const verdict = await page.verdict();
      const r = await page.evaluate(() => window.demoResult);
      trips.push(await page.evaluate(() => window.roundTrips));
      await page.close();
      if (verdict !== "PASS") throw new Error(`${kind}'s session failed: ${verdict}\n${page.console.join("\n")}`);
      times.push(pageTime(r.timing));
    }
  });
  const opening = await onPage(browser, `${DEMO_ORIGIN}/reads.html`, (n) => window.opening(n), 11);
  const r = await onPage(browser, `${DEMO_ORIGIN}/reads.html`, (n) => window.reads(n), reads);
  return { session: median(times), sessionTrips: median(trips), opening: median(opening.slice(1)), read: r.read,
           batch20: r.batch20 };
}

// The bridge and the floor in one browser by turns, each on a fresh page,
// the order swapped each round, so that the machine's load and the
// browser's drift fall on both alike.
async function againstFloor(kind) {
  const f = { bridge: { first: [], trips: [], firstTrips: [] }, floor: { first: [], trips: [], firstTrips: [] } };
  for (let launch = 0; launch < launches; launch++) {
    await inBrowser(kind, host, async (browser) => {
      for (let round = 0; round <= ROUNDS; round++) {
        const order = (round + launch) % 2 ? ["floor", "bridge"] : ["bridge", "floor"];
        for (const arm of order) {
          const r = await onPage(browser, `${DEMO_ORIGIN}/arms.html`,
                                 arm === "bridge" ? (n) => window.bridgeArm(n) : (n) => window.floorArm(n), TRIPS_PER_PAGE);
          if (round === 0) continue;
          f[arm].first.push(r.first);
          f[arm].trips.push(...r.trips);
          f[arm].firstTrips.push(r.firstTrips);
        }
      }
    }, {}, [floorExtension]);
  }
  return f;
}

const withoutSandbox = (kind) => `${kind}, no sandbox`;
if (!floorOnly) await qtWebKitFigures();
await shellFigures();
for (const kind of BROWSERS) {
  figures[kind] = { arms: await againstFloor(kind) };
  if (floorOnly) continue;
  Object.assign(figures[kind], await inBrowser(kind, host, (browser) => sessionAndReads(kind, browser)));
  figures[withoutSandbox(kind)] = await inBrowser(kind, host, (browser) => sessionAndReads(kind, browser),
                                                  { KELWEBATM_SANDBOX: "off" });
}

// --- the table ------------------------------------------------------------------------

let worst = 0;
const colour = process.stdout.isTTY;
const VERDICTS = { 0: ["met", "\x1b[32m"], 1: ["MISSED", "\x1b[31m"], 3: ["missed, within noise", "\x1b[33m"] };
const fixed = (x, n = 3) => x.toFixed(n);
const line = (name, value, unit, anchor, goal) => {
  const ratio = value / anchor;
  let verdict = "";
  if (goal !== undefined) {
    let v = 0;
    if (ratio > goal) v = ratio < goal * (1 + NOISE) ? 3 : 1;
    if (v === 1 || (v === 3 && worst === 0)) worst = v;
    const [text, code] = VERDICTS[v];
    verdict = `  goal: ${name.trim()} ${fixed(ratio)}x (goal: at most ${goal}x): ${colour ? code : ""}${text}${colour ? "\x1b[0m" : ""}`;
  }
  console.log(`${name.padEnd(52)}${value.toFixed(3).padStart(10)} ${unit.padEnd(3)}${ratio.toFixed(3).padStart(10)}x${verdict}`);
};
const anchorLine = (name, value, unit) => console.log(`${name.padEnd(52)}${value.toFixed(3).padStart(10)} ${unit}`);
const q = figures.qtwebkit;
console.log(`\nThe bridge against its anchors (ratio = figure / anchor)`);
console.log(`${"".padEnd(52)}${"figure".padStart(10)}    ${"ratio".padStart(10)}`);
const pages = launches * ROUNDS;
console.log(`against the floor, one browser, ${launches} launches of ${ROUNDS} pages per arm, by turns`);
console.log(`one round trip (a read), each timed alone, ${pages * TRIPS_PER_PAGE} per arm`);
for (const kind of BROWSERS) {
  const { bridge, floor } = figures[kind].arms;
  for (const [what, at] of [["median", 0.5], ["p90", 0.9]]) {
    anchorLine(`  ${kind}, floor, ${what} (anchor)`, quantile(floor.trips, at), "ms");
    line(`  ${kind}, bridge, ${what}`, quantile(bridge.trips, at), "ms", quantile(floor.trips, at), ROUND_TRIP_GOAL);
  }
}
console.log(`first connect() of a fresh page against the floor's first answer, host start included, ${pages} per arm`);
for (const kind of BROWSERS) {
  const { bridge, floor } = figures[kind].arms;
  anchorLine(`  ${kind}, floor's first answer, median (anchor)`, median(floor.first), "ms");
  line(`  ${kind}, first connect(), median`, median(bridge.first), "ms", median(floor.first), FIRST_GOAL);
  anchorLine(`  ${kind}, floor's first answer, p90 (anchor)`, quantile(floor.first, 0.9), "ms");
  line(`  ${kind}, first connect(), p90`, quantile(bridge.first, 0.9), "ms", quantile(floor.first, 0.9));
}
console.log("  of which the hosts' own start, from a shell, until the first answer (figures, median of 20)");
anchorLine("    the floor host", figures.shell.floor, "ms");
anchorLine("    the card host, open until ready", figures.shell.opening, "ms");
console.log("the first ten round trips on a fresh page (ms, after its first answer; median of the pages)");
for (const kind of BROWSERS) {
  for (const arm of ["bridge", "floor"]) {
    const firstTrips = figures[kind].arms[arm].firstTrips;
    const at = firstTrips[0].map((_, i) => median(firstTrips.map((t) => t[i])));
    console.log(`  ${`${kind}, ${arm}`.padEnd(18)} ${at.map((t) => fixed(t, 2)).join(" ")}`);
  }
}
if (floorOnly) process.exit(worst);
console.log(`card session, page time (${sessions} sessions; windows and waits left out)`);
anchorLine("  QtWebKit, plug-in object (anchor)", q.session, "ms");
for (const kind of BROWSERS) {
  line(`  ${kind}, bridge`, figures[kind].session, "ms", q.session);
  line(`  ${kind}, bridge, the host without its sandbox`, figures[withoutSandbox(kind)].session, "ms", q.session);
}
for (const kind of BROWSERS) {
  const f = figures[kind];
  console.log(`${`  ${kind}, added per round trip (${f.sessionTrips} trips)`.padEnd(52)}` +
              `${((f.session - q.session) / f.sessionTrips).toFixed(3).padStart(10)} ms`);
}
console.log("opening: connect() until the host is ready (median of 10)");
anchorLine("  the host from a shell, open until ready (anchor)", figures.shell.opening, "ms");
for (const kind of BROWSERS) {
  line(`  ${kind}, KelWebAtm.connect()`, figures[kind].opening, "ms", figures.shell.opening);
  line(`  ${kind}, KelWebAtm.connect(), the host without its sandbox`, figures[withoutSandbox(kind)].opening, "ms",
    figures.shell.opening);
}
console.log(`one property read (ErrorInfo), median of 5 x ${reads}`);
anchorLine("  QtWebKit, plug-in object (anchor)", q.read, "us");
for (const kind of BROWSERS) {
  line(`  ${kind}, bridge, one read`, figures[kind].read, "us", q.read);
  line(`  ${kind}, bridge, one read, the host without its sandbox`, figures[withoutSandbox(kind)].read, "us", q.read);
  line(`  ${kind}, bridge, 20 reads in one batch, per read`, figures[kind].batch20 / 20, "us", q.read);
}
process.exit(worst);
