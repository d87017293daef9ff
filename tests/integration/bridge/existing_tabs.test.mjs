// The background's bringing of the content script into tabs open before the
// extension came up, on a browser of the test's making: which tabs get it,
// in every frame, once each time the extension comes up, with the API each
// browser has.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import test from "node:test";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const here = path.dirname(fileURLToPath(import.meta.url));
const SOURCE = fs.readFileSync(path.join(here, "../../../web/extension/existing-tabs.js"), "utf8");
const MATCHES = JSON.parse(fs.readFileSync(path.join(here, "../../../web/extension/manifest.json"), "utf8")).content_scripts[0].matches;

// The browser's match of a pattern against a URL, as far as these need (any port).
const matches = (pattern, url) =>
  new RegExp("^" + pattern.replace(/[.]/g, "\\.").replace(/\*/g, "[^/]*").replace(/\/\[\^\/\]\*$/, "/.*") + "$").test(
    url.replace(/^(https?:\/\/[^/:]+):\d+/, "$1"));

// The extension comes up with tabs {id: url} open; `gone`: tabs that close meanwhile.
async function comeUp({ tabs, stored = {}, scripting = true, gone = [] }) {
  const injected = [];
  const inject = (tabId, how) => {
    if (gone.includes(tabId)) return Promise.reject(new Error("No tab with id: " + tabId));
    injected.push([tabId, JSON.parse(JSON.stringify(how))]);
    return Promise.resolve([]);
  };
  const listen = { addListener() {} };
  const api = {
    runtime: { getManifest: () => ({ content_scripts: [{ matches: MATCHES }] }), onInstalled: listen, onStartup: listen },
    tabs: {
      async query({ url }) {
        return Object.entries(tabs)
          .filter(([, u]) => url.some((p) => matches(p, u)))
          .map(([id, u]) => ({ id: Number(id), url: u }));
      },
      executeScript: scripting ? undefined : (tabId, details) => inject(tabId, details),
    },
    scripting: scripting ? { executeScript: (details) => inject(details.target.tabId, details) } : undefined,
    storage: {
      session: {
        get: async (key) => ({ [key]: stored[key] }),
        set: async (items) => Object.assign(stored, items),
      },
    },
  };
  const world = { chrome: api };
  vm.runInNewContext(SOURCE, world);
  await world.kelwebatmExistingTabs;
  return { injected, stored };
}

test("the content script goes into every frame of the open tabs it covers, once each time the extension comes up", async () => {
  const tabs = {
    1: "https://webatm.bank.example/?auto=1",
    2: "http://localhost:8123/bank.html",
    3: "http://bank.example/",
    4: "about:blank",
    5: "https://closing.example/",
    6: "http://127.0.0.1/",
  };
  for (const scripting of [true, false]) {
    const first = await comeUp({ tabs, scripting, gone: [5] });
    assert.deepEqual(first.injected.map(([id]) => id).sort(), [1, 2, 6], "the covered tabs, whichever closes meanwhile");
    for (const [, how] of first.injected) {
      if (scripting)
        assert.deepEqual(how, { target: { tabId: how.target.tabId, allFrames: true }, files: ["content.js"], injectImmediately: true });
      else assert.deepEqual(how, { file: "/content.js", allFrames: true, runAt: "document_start" });
    }
    // The worker started again in the same run of the extension: nothing again.
    const again = await comeUp({ tabs, scripting, stored: first.stored });
    assert.deepEqual(again.injected, []);
  }
});
