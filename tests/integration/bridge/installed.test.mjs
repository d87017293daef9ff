// The package on the customer's machine (./run package-test, after the
// .deb is installed): the real Chromium and Firefox with a window, each on a
// profile made before the install and on a new one, with the extension only
// as the package installed it; the bank's demo page connects and runs a card
// session (reads, login TAC, a transfer on the PIN-pad reader) against the
// virtual card, and the bank side's checks of its seals hold. The page is
// opened once the browser is up (Chromium: once the extension's worker
// runs); a page that still gets `no-extension` is reloaded once, and the
// table below says so.
// $INSTALLED_PROFILES: the folder profiles-before-install.mjs filled;
// $BRIDGE_BUILD: the build folder (for the virtual card); $KELWEBATM_CONFIG.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, test } from "node:test";

import { launchCustomerBrowser } from "../../../dev/browser-drivers/customer.mjs";
import { DEMO_ORIGIN, bankChecks, bankSession, demoFiles, startCard, tempDir } from "../../../dev/browser-drivers/drivers.mjs";

const PROFILES = process.env.INSTALLED_PROFILES;
const VCARD = path.join(process.env.BRIDGE_BUILD || "", "devkit/vcard/vcard");
const CHROMIUM_HOSTS = "/etc/chromium/native-messaging-hosts/kel.webatm.bridge.json";
const routes = {
  chromium: "external file /usr/lib/chromium/extensions/<id>.json -> the package's CRX",
  firefox: "system add-on /usr/share/mozilla/extensions/{ec8030f7-...}/<id>.xpi",
};
const table = [];

// The ID the installed host manifest allows: the one the CRX must have.
function chromiumId() {
  const origins = JSON.parse(fs.readFileSync(CHROMIUM_HOSTS, "utf8")).allowed_origins;
  return origins[0].replace(/^chrome-extension:\/\//, "").replace(/\/$/, "");
}

// What the browser's profile says of the extension, for a failure's message.
function profileSays(kind, profile) {
  try {
    if (kind === "firefox") {
      const addons = JSON.parse(fs.readFileSync(path.join(profile, "extensions.json"), "utf8")).addons;
      const a = addons.find((x) => x.id === "webatm-bridge@kel-webatm.invalid");
      return a ? JSON.stringify({ active: a.active, location: a.location, origins: a.userPermissions.origins }) : "no such add-on";
    }
    const prefs = JSON.parse(fs.readFileSync(path.join(profile, "Default/Preferences"), "utf8"));
    const e = prefs.extensions && prefs.extensions.settings && prefs.extensions.settings[chromiumId()];
    return e ? JSON.stringify({ location: e.location, disable_reasons: e.disable_reasons }) : "no such extension";
  } catch (e) {
    return "unreadable: " + e.message;
  }
}

async function session(kind, which, profile) {
  const settings = bankSession(process.env.KELWEBATM_CONFIG);
  assert.ok(settings, "the settings need a key pool and a session key head");
  const url = `${DEMO_ORIGIN}/?auto=1&nono=${settings.nono}&SessionKey=${settings.SessionKey}`;
  const card = await startCard({ vcard: VCARD });
  const browser = await launchCustomerBrowser(kind, { profile, sites: { [DEMO_ORIGIN]: demoFiles() } });
  const row = { browser: kind, route: routes[kind], profile: which, result: "FAIL" };
  table.push(row);
  try {
    await card.send("pinpad 1234 300");
    await card.send("pinpad-confirm yes 300");
    if (kind === "chromium") {
      const worker = await browser.extensionStarted(chromiumId());
      assert.ok(worker, `Chromium did not install the extension ${chromiumId()} from the package`);
    } else {
      await new Promise((r) => setTimeout(r, 2000));
    }
    const page = await browser.newPage();
    await page.goto(url);
    let verdict = await page.verdict();
    let reloaded = false;
    if (/no-extension/.test(verdict)) {
      reloaded = true;
      await page.goto(url);
      verdict = await page.verdict();
    }
    const result = await page.evaluate(() => window.demoResult);
    assert.equal(verdict, "PASS", page.console.join("\n") + "\nthe profile says: " + profileSays(kind, profile));
    assert.equal(result.transport, "bridge");
    assert.equal(result.values.TransferStatus, 0);
    assert.deepEqual(bankChecks(settings, result.values), [["EncOutAccountNo", true], ["SessionTAC", true]]);
    row.result = "PASS: card session" + (reloaded ? " after one reload (the first page got no-extension)" : " on the first page");
  } catch (e) {
    row.result = "FAIL: " + String(e.message).split("\n")[0];
    throw e;
  } finally {
    await browser.close();
    await card.stop();
  }
}

for (const kind of ["chromium", "firefox"]) {
  test(`${kind}: a profile made before the install runs a card session after a restart`, async () => {
    const profile = path.join(PROFILES || "", kind);
    assert.ok(fs.existsSync(path.join(profile, "made-before-install")), `no ${kind} profile made before the install in ${profile}`);
    await session(kind, "existing (made before the install)", profile);
  });
  test(`${kind}: a new profile runs a card session`, async () => {
    const profile = tempDir(`installed-${kind}-`);
    try {
      await session(kind, "new", profile);
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  });
}

after(() => {
  console.log("\nbrowser  | route | profile | result");
  for (const r of table) console.log(`${r.browser} | ${r.route} | ${r.profile} | ${r.result}`);
});
