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
// hooks.tell(message) makes that host tell the page something unasked.
function background(answers, sent, hooks = {}) {
  return {
    runtime: {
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
        hooks.tell = (m) => on.forEach((f) => f(m));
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
  const hooks = {};
  const content = vm.createContext({ window, chrome: background(answers, sent, hooks), crypto, setTimeout, console, JSON });
  const startContent = () => vm.runInContext(CONTENT, content);
  if (contentLate === Infinity) return { KelWebAtm: page.window.KelWebAtm, window, sent };
  if (contentLate) setTimeout(startContent, contentLate);
  else startContent();
  return { KelWebAtm: page.window.KelWebAtm, window, sent, tell: (m) => hooks.tell(m) };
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

test("card events reach the listeners of their type with the reader; reconnect() connects the driver and names the reader again", async () => {
  const { KelWebAtm, sent, tell } = card(() => ({ value: 0 }));
  const c = await KelWebAtm.connect();
  const got = [];
  const dropped = (e) => got.push("dropped " + e.type);
  c.addEventListener("cardremoved", (e) => got.push(e.type + " " + e.reader));
  c.addEventListener("readerschanged", (e) => got.push(e.type + " " + e.reader + " " + e.readers.join(",")));
  c.addEventListener("cardremoved", dropped);
  c.removeEventListener("cardremoved", dropped);
  for (const event of [
    { name: "cardremoved", reader: "R0" },
    { name: "readerschanged", reader: "R2", readers: ["R0", "R2"] },
    { name: "cardinserted", reader: "R0" }, // nobody listens
    { name: "cardeaten", reader: "R0" },
  ])
    tell({ event });
  await new Promise((r) => setTimeout(r, 50));
  assert.deepEqual(got, ["cardremoved R0", "readerschanged R2 R0,R2"]);

  await c.set("ReaderName", "R0");
  const before = sent.length;
  assert.equal(await c.reconnect(), c);
  assert.deepEqual(JSON.parse(JSON.stringify(sent.slice(before))), [
    { id: 1, batch: [{ call: "ConnectDriver", args: [] }, { get: "ErrorInfo" }, { set: "ReaderName", value: "R0" }] },
  ]);
  assert.equal(c.lastStatus, 0);
  c.close();
});
