// The page library with the extension's real content script, in one fake
// frame (node's MessageChannel, a window that delivers postMessage to its
// listeners) and a fake background relay that plays the card host: the
// versions and their errors, a content script that comes after the page's
// connect(), the status with its message, values refused before they are
// sent, and messages from another window ignored.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";
import vm from "node:vm";
// Debian 12's Node.js (18) has no global crypto; the content script takes the browser's.
import { webcrypto as crypto } from "node:crypto";

const here = path.dirname(fileURLToPath(import.meta.url));
const LIBRARY = fs.readFileSync(path.resolve(here, "../../../tools/page-library/kelwebatm-bridge.js"), "utf8");
const CONTENT = fs.readFileSync(path.resolve(here, "../../../tools/extension/content.js"), "utf8");
const VERSION = JSON.parse(fs.readFileSync(path.resolve(here, "../../../tools/page-library/package.json"), "utf8")).version;

// A frame: postMessage reaches every listener of this window, later, with
// the window as its source (or `source`, for a message of another window).
function frame() {
  const listeners = new Set();
  const window = {
    addEventListener: (type, f) => type === "message" && listeners.add(f),
    removeEventListener: (type, f) => listeners.delete(f),
    postMessage(data, origin, ports = [], source = window) {
      const copy = structuredClone(data);
      setTimeout(() => {
        let stopped = false;
        const event = { data: copy, source, ports, stopImmediatePropagation: () => (stopped = true) };
        for (const f of [...listeners]) if (!stopped) f(event);
      }, 0);
    },
  };
  window.window = window;
  return window;
}

// The background as the content script sees it: a host that is ready at
// once and answers each request from `answers`.
function background(answers, sent) {
  return {
    runtime: {
      id: "kelwebatm",
      getManifest: () => ({ version: "9.8.7" }),
      connect() {
        const on = [];
        const port = {
          onMessage: { addListener: (f) => on.push(f) },
          onDisconnect: { addListener() {} },
          disconnect() {},
          postMessage(m) {
            sent.push(m);
            const reply = m.batch ? { value: m.batch.map(answers) } : answers(m);
            if (reply) setTimeout(() => on.forEach((f) => f({ id: m.id, ...reply })), 0);
          },
        };
        setTimeout(() => on.forEach((f) => f({ ready: { protocol: 1, host: "1.2.3", module: "4.5.6" } })), 0);
        return port;
      },
    },
  };
}

function card(answers = () => ({ value: 0 }), { library = LIBRARY, contentLate = 0 } = {}) {
  const window = frame();
  const sent = [];
  const page = vm.createContext({ window, MessageChannel, setTimeout, clearTimeout, console, JSON, Math, Date });
  vm.runInContext(library, page);
  const chrome = background(answers, sent);
  const content = vm.createContext({ window, chrome, crypto, setTimeout, console, JSON });
  // Another run of the content script: in the same world (brought in again
  // by the background), or in a world of its own with its own extension.
  const runContent = (world = content) => vm.runInContext(CONTENT, world);
  const ownWorld = (ext = background(answers, sent)) => vm.createContext({ window, chrome: ext, crypto, setTimeout, console, JSON });
  const made = { KelWebAtm: page.window.KelWebAtm, window, sent, chrome, runContent, ownWorld };
  if (contentLate === Infinity) return made;
  if (contentLate) setTimeout(runContent, contentLate);
  else runContent();
  return made;
}

test("connect() gives every part's version; a method's status comes with its message in one request", async () => {
  const { KelWebAtm, sent } = card((m) => (m.call ? { value: KelWebAtm.Status.PinError } : { value: "PIN Error. (5031)" }));
  const c = await KelWebAtm.connect();
  assert.deepEqual({ ...c.versions }, { library: VERSION, extension: "9.8.7", host: "1.2.3", module: "4.5.6" });
  assert.equal(KelWebAtm.version, VERSION);
  assert.equal(await c.VerifyPIN(1234), 5031);
  assert.deepEqual([c.lastStatus, c.lastMessage], [5031, "PIN Error. (5031)"]);
  assert.deepEqual(JSON.parse(JSON.stringify(sent)), [
    { id: 1, batch: [{ call: "VerifyPIN", args: ["1234"] }, { get: "ErrorInfo" }] },
  ]);
  c.close();
});

test("a library and an extension of other protocols name the part to update", async () => {
  for (const [protocol, code, names] of [
    [3, "update-extension", /update the extension/],
    [0, "update-library", /update the page library/],
  ]) {
    const { KelWebAtm, sent } = card(undefined, { library: LIBRARY.replace(/var PROTOCOL = \d+;/, `var PROTOCOL = ${protocol};`) });
    await assert.rejects(KelWebAtm.connect(), (e) => e.code === code && names.test(e.message) && /9\.8\.7/.test(e.message));
    assert.deepEqual(sent, [], "no card host for a library of another protocol");
  }
});

test("a content script that comes after connect() is waited for; none at all is no-extension after the timeout", async () => {
  const late = card(undefined, { contentLate: 400 });
  const c = await late.KelWebAtm.connect();
  assert.equal(c.transport, "bridge");
  assert.equal(late.sent.length, 0, "one relay: the hellos said again are answered once");
  assert.equal(await c.ConnectCard(), 0);
  c.close();

  const none = card(undefined, { contentLate: Infinity });
  const t0 = Date.now();
  await assert.rejects(none.KelWebAtm.connect({ timeout: 300 }), { code: "no-extension" });
  assert.ok(Date.now() - t0 < 2000);
});

test("a page that gave up on the extension connects once it is brought in; a second run of the content script, or one left from before an update, never answers too", async () => {
  const late = card(undefined, { contentLate: Infinity });
  await assert.rejects(late.KelWebAtm.connect({ timeout: 200 }), { code: "no-extension" });
  late.runContent();
  late.runContent();
  const c = await late.KelWebAtm.connect({ timeout: 200 });
  assert.equal(await c.ConnectCard(), 0);
  assert.equal(late.sent.length, 1, "one relay for the one request");
  c.close();

  // The extension updated: the old script is cut off (no runtime id), the new one runs in a world of its own.
  const updated = card();
  updated.chrome.runtime.id = undefined;
  const fresh = background(() => ({ value: 7 }), updated.sent);
  fresh.runtime.getManifest = () => ({ version: "9.8.8" });
  updated.runContent(updated.ownWorld(fresh));
  const hellos = [];
  updated.window.addEventListener("message", (e) => e.data.type === "kelwebatm-bridge-reply" && hellos.push(e.data.session));
  const d = await updated.KelWebAtm.connect({ timeout: 500 });
  assert.equal(d.versions.extension, "9.8.8");
  assert.equal(await d.ConnectCard(), 7);
  await new Promise((r) => setTimeout(r, 50));
  assert.equal(new Set(hellos).size, 1, "one session answers");
  d.close();
});

test("values the module would not take are refused before they are sent", async () => {
  const { KelWebAtm, sent } = card(() => ({ value: null }));
  const c = await KelWebAtm.connect();
  for (const [name, value] of [["Amount", "12.5"], ["Amount", 1500], ["Amount", ""], ["ReaderType", "2"], ["ReaderType", 1.5]])
    await assert.rejects(c.set(name, value), { code: "bad-value" }, `${name} = ${JSON.stringify(value)}`);
  assert.equal(await c.set("Amount", "1500"), null);
  const results = await c.batch([{ set: "Amount", value: "1.5" }, { get: "CardNo" }]);
  assert.equal(results[0].error.code, "bad-value");
  assert.deepEqual(JSON.parse(JSON.stringify(sent)), [
    { id: 1, set: "Amount", value: "1500" },
    { id: 2, batch: [{ get: "CardNo" }] },
  ]);
  c.close();
});

test("the relay hears only this frame's own messages of its session; close reaches both listener forms", async () => {
  const { KelWebAtm, window, sent } = card(() => ({ value: "x" }));
  let session = null;
  window.addEventListener("message", (e) => e.data.type === "kelwebatm-bridge-reply" && (session = e.data.session));
  const c = await KelWebAtm.connect();
  await c.get("CardNo");
  assert.match(session, /^[0-9a-f-]{36}$/);
  // Another window posts into this one, with and without a session's look.
  const other = {};
  window.postMessage({ type: "kelwebatm-bridge-request", session, text: JSON.stringify({ id: 9, get: "TAC" }) }, "*", [], other);
  window.postMessage({ type: "kelwebatm-bridge-request", session: "guess", text: JSON.stringify({ id: 9, get: "TAC" }) }, "*");
  await new Promise((r) => setTimeout(r, 50));
  assert.equal(sent.length, 1);
  const heard = [];
  c.onclose = (e) => heard.push("onclose " + e.code);
  c.addEventListener("close", (e) => heard.push("listener " + e.code));
  c.close();
  assert.deepEqual(heard, ["onclose closed", "listener closed"]);
});
