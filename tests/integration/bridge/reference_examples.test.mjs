// The page reference's two worked examples (docs/page-interface.md), each
// run as it stands against the virtual card on the PIN-pad reader: the
// plug-in object's in QtWebKit, the page library's in Chromium and Firefox
// through the extension and the card host; and the library's TypeScript
// example page (web/page-library/example), compiled with tsc --strict,
// in both browsers too. The page around them plays the
// bank's page (the server's key index and session key, the customer's PIN,
// the server's end); the test then checks the seals as the bank would.
// $BRIDGE_BUILD: the build folder; $KELWEBATM_CONFIG: the demo settings;
// $TYPESCRIPT: the typescript package's folder.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";

import {
  DEMO_ORIGIN,
  bankChecks,
  bankSession,
  demoFiles,
  launchBrowser,
  resultIn,
  runQtWebKit,
  repo,
  siteFolder,
  startCard,
} from "../../../dev/browser-drivers/drivers.mjs";

const BUILD = process.env.BRIDGE_BUILD;
const built = {
  module: path.join(BUILD, "plugin/libkelwebatm.so"),
  host: path.join(BUILD, "hosts/bridge-host/kelwebatm-bridge-host"),
  vcard: path.join(BUILD, "devkit/vcard/vcard"),
  browserHost: path.join(BUILD, "dev/browser-host/browser-host"),
};
const session = bankSession(process.env.KELWEBATM_CONFIG);

// The reference's html blocks, under each example's heading.
const reference = fs.readFileSync(path.join(repo, "docs/page-interface.md"), "utf8");
function example(heading) {
  const at = reference.indexOf(heading);
  assert.ok(at >= 0, "the reference has no section " + heading);
  const block = reference.slice(at).match(/```html\n([\s\S]*?)```/);
  return block[1];
}
const PLUGIN_EXAMPLE = example("## Example: the road of one transfer, on the plug-in object");
const LIBRARY_EXAMPLE = example("## Example: the same transfer through the page library");

// What the bank's page gives the example, and how it hears the end.
const BANK_PAGE = `<script>
  var keyIndexFromServer = ${JSON.stringify(session.nono)};
  var sessionKeyFromServer = ${JSON.stringify(session.SessionKey)};
  var pinTypedByTheCustomer = "";
  function report(verdict, values) {
    console.log("RESULT " + JSON.stringify({ verdict: verdict, values: values || null }));
    window.result = { verdict: verdict, values: values || null };
    document.title = verdict;
  }
  function sendToServer(values) { report("PASS", values); }
  function showToCustomer(text) { report("FAIL: " + text); }
  window.onerror = function (message) { report("FAIL: " + message); };
</script>`;
const page = (body) => `<!doctype html><meta charset="utf-8">${BANK_PAGE}${body}`;

// The card on the PIN-pad reader, which types the PIN and confirms. The
// card service may see a card just put in only some seconds later: while the
// page finds no card (5013), the customer is still putting it in, and the
// page runs again.
async function withCard(run) {
  const card = await startCard({ vcard: built.vcard });
  try {
    await card.send("pinpad 1234 0");
    await card.send("pinpad-confirm yes 0");
    for (let attempt = 1; ; attempt++) {
      const result = await run();
      if (!/^FAIL: (Error: )?5013:/.test(result.verdict) || attempt === 20) return result;
      await new Promise((r) => setTimeout(r, 1000));
    }
  } finally {
    await card.stop();
  }
}

function checkAsTheBank(result, where) {
  assert.equal(result.verdict, "PASS", where);
  const v = result.values;
  assert.match(v.TAC, /^[0-9A-F]{16}$/, where);
  assert.match(v.IccSeqNo, /^[0-9]{8}$/, where);
  for (const [name, ok] of bankChecks(session, v)) assert.ok(ok, `${where}: the bank's check of ${name}`);
}

test("the plug-in object's example, in QtWebKit", async () => {
  const folder = siteFolder({ "/example.html": { body: page(PLUGIN_EXAMPLE) } });
  try {
    const result = await withCard(async () => {
      const run = await runQtWebKit({ browserHost: built.browserHost, pluginDir: path.dirname(built.module),
                                      origin: DEMO_ORIGIN, folder, url: `${DEMO_ORIGIN}/example.html` });
      return resultIn(run.output) || { verdict: "FAIL: no result\n" + run.output };
    });
    checkAsTheBank(result, "QtWebKit");
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

// The TypeScript example page, as tsc --strict writes it.
function compiledExample() {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), "transfer-ts-"));
  try {
    execFileSync(process.execPath, [path.join(process.env.TYPESCRIPT, "bin/tsc"), "--strict", "--noEmitOnError",
      "--target", "es2017", "--lib", "es2017,dom", "--outDir", out, path.join(repo, "web/page-library/example/transfer.ts")]);
    return fs.readFileSync(path.join(out, "transfer.js"), "utf8");
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
}
const TS_EXAMPLE = `<script src="kelwebatm-bridge.js"></script>\n<script>${compiledExample()}</script>`;

for (const [kind, name, body] of [
  ["chromium", "the page library's example", LIBRARY_EXAMPLE], ["firefox", "the page library's example", LIBRARY_EXAMPLE],
  ["chromium", "the TypeScript example page", TS_EXAMPLE], ["firefox", "the TypeScript example page", TS_EXAMPLE],
]) {
  test(`${name}, in ${kind} through the extension`, async () => {
    const sites = { [DEMO_ORIGIN]: { "/kelwebatm-bridge.js": demoFiles()["/kelwebatm-bridge.js"],
                                     "/example.html": { body: page(body) } } };
    const browser = await launchBrowser(kind, { hostPath: built.host, sites });
    try {
      const result = await withCard(async () => {
        const p = await browser.newPage();
        await p.goto(`${DEMO_ORIGIN}/example.html`);
        const verdict = await p.verdict();
        const r = await p.evaluate(() => window.result);
        await p.close();
        return r || { verdict };
      });
      checkAsTheBank(result, kind);
    } finally {
      await browser.close();
    }
  });
}
