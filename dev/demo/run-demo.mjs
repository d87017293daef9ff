// Runs the bridge demo page against the virtual card and prints what the
// page did:
//
//   node run-demo.mjs --build DIR --browser chromium|firefox|qtwebkit [--headed] [--profile NAME]
//
// DIR holds kelwebatm, kelwebatm-bridge-host, vcard (and browser-host for
// qtwebkit). pcscd must list "Virtual PCD 00 00" (./run demo starts it).
// The page is served as https://webatm.bank.example/; the card is put in
// that reader with a PIN pad that confirms the transfer. Settings:
// $KELWEBATM_CONFIG, else config/plugin.conf.demo; with a key pool and a
// session key head there, this script plays the bank's server for the
// login TAC and the transfer, and checks the transfer's seals.
import path from "node:path";
import fs from "node:fs";

import {
  DEMO_ORIGIN,
  bankChecks,
  bankSession,
  demoFiles,
  launchBrowser,
  repo,
  resultIn,
  runQtWebKit,
  siteFolder,
  startCard,
} from "../browser-drivers/drivers.mjs";

function usage(problem) {
  if (problem) console.error("run-demo: " + problem);
  console.error("usage: node run-demo.mjs --build DIR --browser chromium|firefox|qtwebkit [--headed] [--profile NAME]");
  process.exit(problem ? 3 : 0);
}

const options = { browser: "chromium", headed: false, profile: "default", build: null };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i++) {
  const a = argv[i];
  if (a === "--help" || a === "-h") usage();
  else if (a === "--headed") options.headed = true;
  else if (["--build", "--browser", "--profile"].includes(a) && i + 1 < argv.length) options[a.slice(2)] = argv[++i];
  else usage("unknown argument " + a);
}
if (!options.build) usage("--build DIR is needed");
if (!["chromium", "firefox", "qtwebkit"].includes(options.browser)) usage("no such browser " + options.browser);

const build = path.resolve(options.build);
const files = {
  module: path.join(build, "plugin/libkelwebatm.so"),
  host: path.join(build, "hosts/bridge-host/kelwebatm-bridge-host"),
  vcard: path.join(build, "devkit/vcard/vcard"),
};
if (options.browser === "qtwebkit") files.browserHost = path.join(build, "dev/browser-host/browser-host");
for (const f of Object.values(files)) if (!fs.existsSync(f)) usage(f + " is missing: build it first");

process.env.KELWEBATM_CONFIG ||= path.join(repo, "config/plugin.conf.demo");
const session = bankSession(process.env.KELWEBATM_CONFIG);
if (!session) console.error("run-demo: the settings have no key pool or session key head: no login TAC, no transfer");
const query = "?auto=1" + (session ? `&nono=${session.nono}&SessionKey=${session.SessionKey}` : "");
const url = DEMO_ORIGIN + "/" + query;

const card = await startCard({ vcard: files.vcard, profile: options.profile });
let verdict = "FAIL: did not run";
let values = null;
try {
  // The PIN pad types the card's PIN and the customer confirms on the reader.
  await card.send("pinpad 1234 300");
  await card.send("pinpad-confirm yes 300");
  console.log(`run-demo: ${DEMO_ORIGIN}/ in ${options.browser} (settings ${process.env.KELWEBATM_CONFIG}, card ${options.profile})`);
  if (options.browser === "qtwebkit") {
    const folder = siteFolder(demoFiles());
    const run = await runQtWebKit({ browserHost: files.browserHost, pluginDir: path.dirname(files.module), origin: DEMO_ORIGIN, folder, url });
    for (const line of run.output.split("\n")) if (line && !line.includes("RESULT {")) console.log(line.replace(/^console: /, ""));
    const result = resultIn(run.output);
    verdict = result ? result.verdict : "FAIL: browser-host exited with " + run.code;
    values = result && result.values;
    fs.rmSync(folder, { recursive: true, force: true });
  } else {
    const browser = await launchBrowser(options.browser, {
      hostPath: files.host,
      sites: { [DEMO_ORIGIN]: demoFiles() },
      headless: !options.headed,
    });
    try {
      const page = await browser.newPage();
      page.page.on("console", (m) => {
        const text = typeof m.text === "function" ? m.text() : String(m.text);
        if (!text.startsWith("RESULT ")) console.log(text);
      });
      await page.goto(url);
      verdict = await page.verdict();
      values = (await page.evaluate(() => window.demoResult)).values;
    } finally {
      await browser.close();
    }
  }
} finally {
  await card.stop();
}
// The bank's side of the transfer, as the plug-in's demo checks it.
if (verdict === "PASS" && session && values && values.TAC) {
  console.log(`\nrun-demo: the transfer's TAC ${values.TAC}, card sequence number ${values.IccSeqNo}`);
  for (const [name, ok] of bankChecks(session, values)) {
    console.log(`run-demo: bank side: ${name} ${ok ? "checks" : "does NOT check"}`);
    if (!ok) verdict = "FAIL: the bank side's check of " + name;
  }
}
console.log("run-demo: " + verdict);
process.exit(verdict === "PASS" ? 0 : 1);
