// An extension and a card host one release apart, both ways, in Chromium
// (headless, the extension loaded as a folder): the previous release's
// extension, with its page library, against this tree's card host, and
// this tree's extension and library against the previous release's host.
// Each page connects and runs a method of the module (no card needed).
// $PREVIOUS: the previous release's tree, with its bridge host built in
// $PREVIOUS/build (previous-release.sh makes both); $BRIDGE_BUILD: this tree's build.
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { DEMO_ORIGIN, demoFiles, launchBrowser } from "../../../dev/browser-drivers/drivers.mjs";

const PREVIOUS = process.env.PREVIOUS;
const BUILD = process.env.BRIDGE_BUILD;
// A path of a tree, in this tree's folders or in those a previous release had.
function inTree(tree, ...candidates) {
  for (const p of candidates) if (fs.existsSync(path.join(tree, p))) return path.join(tree, p);
  throw new Error(`none of ${candidates.join(", ")} in ${tree}`);
}
const host = (tree) => inTree(tree, "hosts/bridge-host/kelwebatm-bridge-host", "tools/bridge-host/kelwebatm-bridge-host");

// The Chromium ID of a manifest's key: the first 128 bits of its SHA-256, 0-f as a-p.
function idOf(extensionFolder) {
  const key = JSON.parse(fs.readFileSync(path.join(extensionFolder, "manifest.json"), "utf8")).key;
  const digest = crypto.createHash("sha256").update(Buffer.from(key, "base64")).digest("hex").slice(0, 32);
  return [...digest].map((c) => String.fromCharCode(97 + parseInt(c, 16))).join("");
}

// The library of a tree: where that release kept it.
function libraryOf(tree) {
  return inTree(tree, "web/page-library/kelwebatm-bridge.js", "tools/page-library/kelwebatm-bridge.js",
    "tools/extension/kelwebatm-bridge.js");
}

const pairs = [
  { name: "the previous extension and library against this card host", extension: inTree(PREVIOUS || "", "web/extension", "tools/extension"),
    library: libraryOf(PREVIOUS || "."), host: host(BUILD), module: path.join(BUILD, "plugin/libkelwebatm.so") },
  { name: "this extension and library against the previous card host", extension: path.join(BUILD, "web/extension/chromium"),
    library: demoFiles()["/kelwebatm-bridge.js"], host: host(path.join(PREVIOUS || "", "build")),
    module: path.join(PREVIOUS || "", "build/plugin/libkelwebatm.so") },
];

for (const pair of pairs) {
  test(`chromium: ${pair.name}`, async () => {
    const sites = {
      [DEMO_ORIGIN]: {
        "/kelwebatm-bridge.js": pair.library,
        "/session.html": { body: '<!doctype html><meta charset="utf-8"><script src="/kelwebatm-bridge.js"></script>' },
      },
    };
    const browser = await launchBrowser("chromium", {
      hostPath: pair.host, sites, extension: pair.extension, chromiumIds: [idOf(pair.extension)],
      env: { KELWEBATM_MODULE: pair.module },
    });
    try {
      const page = await browser.newPage();
      await page.goto(`${DEMO_ORIGIN}/session.html`);
      const got = await page.evaluate(() => KelWebAtm.connect().then(
        (card) => card.GetComVersion().then((v) => ({ version: v, versions: card.versions || null })),
        (e) => ({ error: e.code + ": " + e.message })));
      assert.equal(got.version, "1,0,0,2", JSON.stringify(got) + "\n" + page.console.join("\n"));
    } finally {
      await browser.close();
    }
  });
}
