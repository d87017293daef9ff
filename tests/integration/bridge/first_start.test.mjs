// The package on the customer's machine (./run package-test, after the
// .deb is installed, before any browser started on these profiles since):
// the bank's page is the page Chromium and Firefox start with, on the first
// start after the install, on a profile made before the install and on a
// new one, and in Chromium under the documented managed policy too. The
// browsers run as a customer runs them; the page tells a server of ours
// what connect() gave. No card is needed: "ready" is the card host's
// answer for an allowed page.
// $INSTALLED_PROFILES: the folder profiles-before-install.mjs filled;
// $KELWEBATM_CONFIG: settings with a key pool (the allowed origin is the test's).
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, test } from "node:test";

import { tempDir } from "../../../dev/browser-drivers/drivers.mjs";
import { serveFirstPage, startAsCustomer } from "../../../dev/browser-drivers/start-page.mjs";

const PROFILES = process.env.INSTALLED_PROFILES;
const CHROMIUM_HOSTS = "/etc/chromium/native-messaging-hosts/kel.webatm.bridge.json";
const POLICY = "/etc/chromium/policies/managed/kel-webatm.json";
const UPDATE = "file:///usr/share/kel-webatm/extension/update.xml";
const table = [];

function chromiumId() {
  const origins = JSON.parse(fs.readFileSync(CHROMIUM_HOSTS, "utf8")).allowed_origins;
  return origins[0].replace(/^chrome-extension:\/\//, "").replace(/\/$/, "");
}

// Settings that let the test's page in, with the key pool of $KELWEBATM_CONFIG.
function settingsFor(origin, dir) {
  const pool = fs.readFileSync(process.env.KELWEBATM_CONFIG, "utf8").split("\n")
    .filter((l) => /^\s*(key_pool|session_key_head)\s*=/.test(l));
  const file = path.join(dir, "plugin.conf");
  fs.writeFileSync(file, [`allow_origin = ${origin}`, ...pool].join("\n") + "\n");
  return file;
}

async function firstPage(kind, which, profile, { policy = false } = {}) {
  const row = { browser: kind, profile: which, policy, result: "FAIL" };
  table.push(row);
  const site = await serveFirstPage();
  const dir = tempDir("first-start-");
  const env = { ...process.env, KELWEBATM_CONFIG: settingsFor(site.origin, dir) };
  if (policy) {
    fs.mkdirSync(path.dirname(POLICY), { recursive: true });
    fs.writeFileSync(POLICY, JSON.stringify({
      ExtensionSettings: { [chromiumId()]: { installation_mode: "force_installed", update_url: UPDATE } },
    }));
  }
  const browser = startAsCustomer(kind, { profile, url: site.url, env });
  try {
    const report = await site.report(60000);
    row.result = report.result === "ready" ? "PASS: ready on the first page" : "FAIL: " + report.result;
    assert.equal(report.result, "ready", JSON.stringify(report) + "\n" + browser.output());
    assert.equal(report.versions.extension, report.versions.library.replace(/-.*$/, ""),
      "the installed extension is the package's");
  } finally {
    await browser.stop();
    await site.close();
    if (policy) fs.rmSync(POLICY, { force: true });
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

for (const kind of ["chromium", "firefox"]) {
  test(`${kind}: the first page of the first start after the install, on a profile made before it, gets its session`, async () => {
    const profile = path.join(PROFILES || "", `${kind}-first-start`);
    assert.ok(fs.existsSync(path.join(profile, "made-before-install")), `no ${kind} profile made before the install in ${profile}`);
    await firstPage(kind, "existing (made before the install)", profile);
  });
  test(`${kind}: the first page of a new profile's first start gets its session`, async () => {
    const profile = tempDir(`first-start-${kind}-`);
    try {
      await firstPage(kind, "new", profile);
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  });
}

test("chromium: under the managed policy, the first page of a new profile gets its session", async () => {
  const profile = tempDir("first-start-policy-");
  try {
    await firstPage("chromium", "new", profile, { policy: true });
  } finally {
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

after(() => {
  console.log("\nbrowser  | profile | managed policy | result");
  for (const r of table) console.log(`${r.browser} | ${r.profile} | ${r.policy ? "yes" : "no"} | ${r.result}`);
});
