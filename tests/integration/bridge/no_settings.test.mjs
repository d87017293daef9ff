// A computer with the card host but no settings file, in a real browser
// ($BRIDGE_BROWSER), headless, with the extension: the page is told
// no-settings, each time, never that the card program exited. The host's
// answer and its end come close together, so the case runs in fresh
// browsers again and again (the relay keeps the verdict for a minute, and
// a browser of its own starts a host each time).
// $BRIDGE_BUILD: the build folder; $NO_SETTINGS_RUNS: how many runs.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { DEMO_ORIGIN, demoFiles, launchBrowser, tempDir } from "../../../dev/browser-drivers/drivers.mjs";

const KIND = process.env.BRIDGE_BROWSER;
const HOST = path.join(process.env.BRIDGE_BUILD, "hosts/bridge-host/kelwebatm-bridge-host");
const RUNS = Number(process.env.NO_SETTINGS_RUNS || 20);
const LIBRARY = demoFiles()["/kelwebatm-bridge.js"];
const sites = {
  [DEMO_ORIGIN]: {
    "/kelwebatm-bridge.js": LIBRARY,
    "/session.html": { body: '<!doctype html><meta charset="utf-8"><script src="/kelwebatm-bridge.js"></script>' },
  },
};

test(`${KIND}: without a settings file the page is told no-settings, ${RUNS} times of ${RUNS}`, async () => {
  const dir = tempDir("no-settings-");
  const answers = [];
  try {
    for (let i = 0; i < RUNS; i++) {
      const browser = await launchBrowser(KIND, { hostPath: HOST, sites, noteStarts: false, env: { KELWEBATM_CONFIG: path.join(dir, "none.conf") } });
      try {
        const page = await browser.newPage();
        await page.goto(`${DEMO_ORIGIN}/session.html`);
        answers.push(await page.evaluate(() => KelWebAtm.connect().then(() => "connected", (e) => e.code + ": " + e.message)));
      } finally {
        await browser.close();
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  const counts = {};
  for (const a of answers) counts[a] = (counts[a] || 0) + 1;
  assert.deepEqual(Object.keys(counts).map((a) => a.split(":")[0]), ["no-settings"], JSON.stringify(counts, null, 1));
});
