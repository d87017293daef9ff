// The round trip of one property read: through the bridge in headless
// Chromium and Firefox (page -> extension -> card host -> module -> back)
// against the same read of the plug-in object in QtWebKit. No card needed:
// ErrorInfo is read on an allowed page.
//
//   node bench.mjs --build DIR [--reads N]
import fs from "node:fs";
import path from "node:path";

import { DEMO_ORIGIN, demoFiles, launchBrowser, repo, resultIn, runQtWebKit, siteFolder } from "./drivers.mjs";

const argv = process.argv.slice(2);
const build = path.resolve(argv[argv.indexOf("--build") + 1] || path.join(repo, "build/release"));
const reads = Number(argv.includes("--reads") ? argv[argv.indexOf("--reads") + 1] : 1000);
process.env.KELWEBATM_CONFIG ||= path.join(repo, "config/plugin.conf.demo");
const host = path.join(build, "tools/bridge-host/kelwebatm-bridge-host");
const browserHost = path.join(build, "tools/browser-host/browser-host");
const moduleDir = path.join(build, "plugin");

// Per read, in microseconds: the median of five runs of `reads` reads.
const BRIDGE_PAGE = `<!doctype html><script src="/kelwebatm-bridge.js"></script><script>
  window.bench = async (reads) => {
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
</script>`;

const PLUGIN_PAGE = `<!doctype html><embed type="application/kel-webatm-plugin" id="atm" width="0" height="0">
<script src="/kelwebatm-bridge.js"></script><script>
  window.addEventListener("load", function () {
    // The synchronous read is fast: many more of them, for the clock's resolution.
    var atm = document.getElementById("atm"), reads = Number(location.search.slice(1)), loops = reads * 100, runs = [], x;
    for (var i = 0; i < 50; i++) x = atm.ErrorInfo;
    for (var r = 0; r < 5; r++) {
      var t0 = performance.now();
      for (var j = 0; j < loops; j++) x = atm.ErrorInfo;
      runs.push((performance.now() - t0) * 1000 / loops);
    }
    runs.sort(function (a, b) { return a - b; });
    // The same read through the page library's Promise over the plug-in.
    KelWebAtm.connect().then(function (card) {
      var n = 0, t1 = performance.now();
      (function next() {
        if (n++ < reads) return card.get("ErrorInfo").then(next);
        console.log("RESULT " + JSON.stringify({ read: runs[2], library: (performance.now() - t1) * 1000 / reads }));
        document.title = "PASS";
      })();
    });
  });
</script>`;

const rows = [];
const files = { "/kelwebatm-bridge.js": demoFiles()["/kelwebatm-bridge.js"], "/bench.html": { body: BRIDGE_PAGE } };

if (fs.existsSync(browserHost) && process.env.DISPLAY) {
  const folder = siteFolder({ ...files, "/plugin.html": { body: PLUGIN_PAGE } });
  const run = await runQtWebKit({ browserHost, pluginDir: moduleDir, origin: DEMO_ORIGIN, folder, url: `${DEMO_ORIGIN}/plugin.html?${reads}` });
  const r = resultIn(run.output);
  if (r) {
    rows.push(["QtWebKit, plug-in object (synchronous)", r.read, null]);
    rows.push(["QtWebKit, page library over the plug-in", r.library, null]);
  } else {
    console.error("bench: QtWebKit gave no result:\n" + run.output);
    process.exitCode = 1;
  }
  fs.rmSync(folder, { recursive: true, force: true });
} else {
  console.error("bench: no browser-host or no DISPLAY: QtWebKit is left out");
}

for (const kind of ["chromium", "firefox"]) {
  const browser = await launchBrowser(kind, { hostPath: host, sites: { [DEMO_ORIGIN]: files } });
  try {
    const page = await browser.newPage();
    await page.goto(`${DEMO_ORIGIN}/bench.html`);
    const r = await page.evaluate((n) => window.bench(n), reads);
    rows.push([`${kind}, bridge (extension + card host)`, r.read, r.batch20]);
  } finally {
    await browser.close();
  }
}

console.log(`\nProperty read round trip (ErrorInfo), median of 5 x ${reads} reads, in microseconds`);
console.log("".padEnd(44) + "per read".padStart(12) + "  per batch of 20 reads");
for (const [name, read, batch] of rows)
  console.log(name.padEnd(44) + read.toFixed(2).padStart(12) + (batch === null ? "" : batch.toFixed(1).padStart(12)));
