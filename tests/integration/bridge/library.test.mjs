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
const LIBRARY = fs.readFileSync(path.resolve(here, "../../../web/page-library/kelwebatm-bridge.js"), "utf8");
const CONTENT = fs.readFileSync(path.resolve(here, "../../../web/extension/content.js"), "utf8");
const VERSION = JSON.parse(fs.readFileSync(path.resolve(here, "../../../web/page-library/package.json"), "utf8")).version;

// A frame: postMessage reaches every listener of this window, later, with
// the window as its source (or `source`, for a message of another window).
// Any other event is dispatched at once, to its type's listeners in every world.
function frame() {
  const listeners = new Set();
  const others = new Map();
  const window = {
    addEventListener(type, f) {
      if (type === "message") listeners.add(f);
      else others.set(type, new Set(others.get(type)).add(f));
    },
    removeEventListener: (type, f) => (listeners.delete(f), others.get(type)?.delete(f)),
    dispatchEvent(event) {
      for (const f of [...(others.get(event.type) || [])]) f(event);
      return !event.defaultPrevented;
    },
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
// once (saying hostProtocol) and answers each request from `answers` (a
// request it answers nothing stays waiting). relay.say(m) sends the page a
// message of the relay's own; relay.drop() is the browser dropping the port;
// relay.connects counts the relays opened, and relay.firstWord, when set, is
// what each new relay says in place of ready.
// hooks.tell(message) makes that host tell the page something unasked.
function background(answers, sent, relay = {}, hostProtocol = 1, hooks = {}) {
  return {
    runtime: {
      id: "kelwebatm",
      getManifest: () => ({ version: "9.8.7" }),
      connect() {
        relay.connects = (relay.connects || 0) + 1;
        const on = [];
        const dropped = [];
        relay.say = (m) => on.forEach((f) => f(m));
        relay.drop = () => dropped.forEach((f) => f());
        const port = {
          onMessage: { addListener: (f) => on.push(f), removeListener: (f) => on.splice(on.indexOf(f) >>> 0, 1) },
          onDisconnect: { addListener: (f) => dropped.push(f), removeListener: (f) => dropped.splice(dropped.indexOf(f) >>> 0, 1) },
          disconnect() {},
          postMessage(m) {
            sent.push(m);
            const reply = m.batch ? (m.batch.every(answers) ? { value: m.batch.map(answers) } : null) : answers(m);
            if (reply) setTimeout(() => on.forEach((f) => f({ id: m.id, ...reply })), 0);
          },
        };
        const first = relay.firstWord || { ready: { protocol: hostProtocol, host: "1.2.3", module: "4.5.6" } };
        setTimeout(() => on.forEach((f) => f(first)), 0);
        hooks.tell = (m) => on.forEach((f) => f(m));
        return port;
      },
    },
  };
}

class CustomEvent {
  constructor(type, init = {}) {
    Object.assign(this, { type, cancelable: !!init.cancelable, detail: init.detail ?? null, defaultPrevented: false });
  }
  preventDefault() {
    if (this.cancelable) this.defaultPrevented = true;
  }
}

// A channel whose far end (the content script's) is slower than the
// window's messages, as it can be in a browser.
class SlowChannel {
  constructor() {
    const c = new MessageChannel();
    const later = (f) => setTimeout(f, 15);
    this.port1 = c.port1;
    this.port2 = {
      postMessage: (m) => later(() => c.port2.postMessage(m)),
      close: () => later(() => c.port2.close()),
      set onmessage(f) { c.port2.onmessage = f; },
    };
  }
}

// browser: more of the page's globals (navigator, document), for a browser that lists plug-ins.
function card(answers = () => ({ value: 0 }), { library = LIBRARY, contentLate = 0, hostProtocol = 1, browser = {},
                                               slowChannel = false } = {}) {
  const window = Object.assign(frame(), browser);
  const sent = [];
  const relay = {};
  const page = vm.createContext({ window, MessageChannel: slowChannel ? SlowChannel : MessageChannel, CustomEvent, setTimeout, clearTimeout, console, JSON, Math, Date,
                                  ...browser });
  vm.runInContext(library, page);
  const hooks = {};
  const chrome = background(answers, sent, relay, hostProtocol, hooks);
  const content = vm.createContext({ window, chrome, crypto, setTimeout, clearTimeout, console, JSON });
  // Another run of the content script: in the same world (brought in again
  // by the background), or in a world of its own with its own extension.
  const runContent = (world = content) => vm.runInContext(CONTENT, world);
  const ownWorld = (ext = background(answers, sent, relay, hostProtocol)) =>
    vm.createContext({ window, chrome: ext, crypto, setTimeout, clearTimeout, console, JSON });
  const made = { KelWebAtm: page.window.KelWebAtm, window, sent, relay, chrome, runContent, ownWorld, tell: (m) => hooks.tell(m) };
  if (contentLate === Infinity) return made;
  if (contentLate) setTimeout(runContent, contentLate);
  else runContent();
  return made;
}

const settle = () => new Promise((r) => setTimeout(r, 20));
// A connect() whose hello was answered waits for the relay's word: a lost one is a hang.
const within = (promise, ms = 2000) =>
  Promise.race([promise, new Promise((_, no) => setTimeout(() => no(new Error(`nothing in ${ms} ms`)), ms))]);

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
    const { KelWebAtm, sent, relay } = card(undefined, { library: LIBRARY.replace(/var PROTOCOL = \d+;/, `var PROTOCOL = ${protocol};`) });
    await assert.rejects(KelWebAtm.connect(), (e) => e.code === code && names.test(e.message) && /9\.8\.7/.test(e.message) &&
      e.part === code.slice(7) && e.versions.extension === "9.8.7" && e.protocols.extension === 2);
    assert.deepEqual([sent, relay.connects || 0], [[], 0], "no card host for a library of another protocol");
  }
});

test("a card host of another protocol names the part to update, with the versions as fields", async () => {
  for (const [hostProtocol, code, part] of [[0, "update-host", "host"], [null, "update-host", "host"], [2, "update-library", "library"]]) {
    const { KelWebAtm } = card(undefined, { hostProtocol });
    await assert.rejects(KelWebAtm.connect(), (e) => e.code === code && e.part === part &&
      e.versions.host === "1.2.3" && e.versions.module === "4.5.6" && e.protocols.library === 1, `host protocol ${hostProtocol}`);
    const v = await card(undefined, { hostProtocol }).KelWebAtm.versions();
    assert.deepEqual([v.host, v.extension, v.error.code], ["1.2.3", "9.8.7", code], "versions() still tells them");
  }
  const all = await card().KelWebAtm.versions();
  assert.deepEqual({ ...all }, { library: VERSION, extension: "9.8.7", host: "1.2.3", module: "4.5.6", error: null });
  const none = await card(undefined, { contentLate: Infinity }).KelWebAtm.versions({ timeout: 200 });
  assert.deepEqual([none.library, none.extension, none.host, none.error.code], [VERSION, null, null, "no-extension"]);
});

test("a session that ends from outside says why, once; the page's own close() says nothing", async () => {
  // [what the relay says (or "drop": the browser drops the port), the reason]
  for (const [end, reason] of [
    [{ closed: { name: "closed", message: "The page was left" } }, "page-left"],
    [{ closed: { name: "host-exited", message: "it exited" } }, "host-exited"],
    [{ closed: { name: "timeout", message: "no sign of life" } }, "host-silent"],
    ["drop", "port-dropped"],
  ]) {
    const ending = (relay) => (end === "drop" ? relay.drop() : relay.say(end));
    // Idle: close tells it, to both listener forms, once.
    const idle = card(() => ({ value: "x" }));
    const c = await idle.KelWebAtm.connect();
    const heard = [];
    c.onclose = (e) => heard.push("onclose " + e.reason);
    c.addEventListener("close", (e) => heard.push("listener " + e.reason));
    ending(idle.relay);
    await settle();
    assert.deepEqual(heard, ["onclose " + reason, "listener " + reason], reason);
    assert.equal(c.closed, true);

    // A request waiting: its rejection tells it, and close does not.
    const busy = card(() => null);
    const b = await busy.KelWebAtm.connect();
    const told = [];
    b.onclose = (e) => told.push(e.reason);
    const waiting = b.DoTransferTAC("");
    await settle();
    ending(busy.relay);
    await assert.rejects(waiting, (e) => e.reason === reason);
    await settle();
    assert.deepEqual(told, [], reason + ": told once, by the rejection");
  }
  const own = card();
  const c = await own.KelWebAtm.connect();
  const heard = [];
  c.onclose = () => heard.push("onclose");
  c.addEventListener("close", () => heard.push("listener"));
  c.close();
  await settle();
  assert.deepEqual(heard, []);
  assert.equal(c.closed, true);
  await assert.rejects(c.get("TAC"), { code: "closed" });
});

test("the relay opens on the library's probe and its hello takes it: what the relay said first reaches the page after the hello's answer", async () => {
  // The fake relay speaks at once, before the hello reaches the content
  // script; the hello's answer comes on a channel slower than the window.
  const ready = card(undefined, { slowChannel: true });
  const c = await within(ready.KelWebAtm.connect());
  assert.equal(await c.ConnectCard(), 0);
  assert.equal(ready.relay.connects, 1, "one relay for the probe and its hello");
  // Reconnecting while open: the close goes first, and then one relay again.
  await within(c.reconnect());
  assert.equal(await c.ConnectCard(), 0);
  assert.equal(ready.relay.connects, 2);
  c.close();

  const refused = card(undefined, { slowChannel: true });
  refused.relay.firstWord = { closed: { name: "refused", message: "this page may not use the card" } };
  await assert.rejects(within(refused.KelWebAtm.connect()), { code: "refused" });
  assert.equal(refused.relay.connects, 1);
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
  const fresh = background(() => ({ value: 7 }), updated.sent, {}, 1);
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

test("where the content script answers, the plug-in list is not read; where none does, it is, and a listed plug-in is the card", async () => {
  const MIME = "application/kel-webatm-plugin";
  for (const [what, content, listed, looked, transport] of [
    ["the content script in the page", "here", true, false, "bridge"],
    ["no content script", "none", false, true, null],
    ["one cut off from its extension", "cut off", false, true, null],
    ["no content script and the plug-in listed", "none", true, true, "plugin"],
  ]) {
    let read = 0;
    const navigator = { get mimeTypes() { return read++, listed ? { [MIME]: { type: MIME } } : {}; } };
    // The plug-in's object, on the page already.
    const document = { querySelector: () => ({ GetComVersion: () => "1,0,0,2" }) };
    const made = card(undefined, { contentLate: content === "none" ? Infinity : 0, browser: { navigator, document } });
    if (content === "cut off") made.chrome.runtime.id = undefined;
    const got = await made.KelWebAtm.connect({ timeout: 100 }).then((c) => (c.close(), c.transport), (e) => e.code);
    assert.equal(read > 0, looked, what + ": the plug-in list read");
    assert.equal(got, transport ?? "no-extension", what);
  }
});

test("values the module would not take, cut or drop are refused before they are sent", async () => {
  const { KelWebAtm, sent } = card(() => ({ value: null }));
  const c = await KelWebAtm.connect();
  for (const [name, value] of [
    ["Amount", "12.5"], ["Amount", 1500], ["Amount", ""], ["ReaderType", "2"], ["ReaderType", 1.5],
    ["ReaderName", "R".repeat(250)], ["ReaderName", "R".repeat(200)], ["ReaderName", "讀".repeat(67)],
    ["ReaderName", "\ud800"], ["custId", "A".repeat(17)], ["CTelNo", "02123456789"], ["SessionKey", "0".repeat(200)],
  ])
    await assert.rejects(c.set(name, value), { code: "bad-value" }, `${name} = ${JSON.stringify(value).slice(0, 20)}`);
  // The longest each keeps, and a key index passed on as it is.
  for (const [name, value] of [["Amount", "1500"], ["ReaderName", "R".repeat(199)], ["ReaderName", "讀".repeat(66)],
                               ["custId", "A".repeat(16)], ["CTelNo", "0212345678"], ["nono", "1".repeat(300)]])
    assert.equal(await c.set(name, value), null, name);
  assert.equal(sent.length, 6);
  const results = await c.batch([{ set: "Amount", value: "1.5" }, { get: "CardNo" }, { get: "CardNo", set: "PCode", value: "1" },
                                 { call: "ReadBasicData", get: "TAC" }, {}, null]);
  assert.deepEqual(results.map((r) => r.error && r.error.code), ["bad-value", undefined, "bad-value", "bad-value", "bad-value", "bad-value"]);
  assert.match(results[2].error.message, /get and set/);
  assert.deepEqual(JSON.parse(JSON.stringify(sent.slice(6))), [{ id: 7, batch: [{ get: "CardNo" }] }]);
  // The key index is never held back, nor is a non-text: any write wipes the key the module held.
  assert.equal(await c.set("nono", 5), null);
  assert.equal(await c.set("nono", null), null);
  assert.deepEqual(JSON.parse(JSON.stringify(sent.slice(7))), [{ id: 8, set: "nono", value: 5 }, { id: 9, set: "nono", value: null }]);
  c.close();
});

test("describe() tells the customer about every status and error; statusName() gives a code's one name", () => {
  const { KelWebAtm } = card(undefined, { contentLate: Infinity });
  // [asked, lang, name, action, a piece of the text]
  for (const [asked, lang, name, action, text] of [
    [5013, undefined, "NoCard", "insert-card", /晶片金融卡/],
    [5013, "en", "NoCard", "insert-card", /Insert your chip card/],
    ["SCARD_E_NO_SMARTCARD", "en", "NoCard", "insert-card", /Insert/],
    [KelWebAtm.Status.SCARD_W_REMOVED_CARD, "zh-TW", "CardChanged", "insert-card", /拔出/],
    [5031, "zh-TW", "PinError", "enter-pin", /密碼/],
    [5037, "en", "UserTimeout", "retry", /nothing was done/],
    [-2146435053, "en", "SCARD_F_COMM_ERROR", "check-card", /cannot be read/],
    [-2146435071, "zh-TW", "SCARD_F_INTERNAL_ERROR", "check-reader", /讀卡機/],
    [12345, "en", "unknown", "reload", /call your bank/],
    [{ code: "no-extension" }, "en", "no-extension", "switch-extension-on", /switched off/],
    [new KelWebAtm.Error("host-exited", "x"), "en", "host-exited", "reload", /before doing it again/],
    ["update-host", "zh-TW", "update-host", "update-program", /讀卡程式/],
  ]) {
    const d = KelWebAtm.describe(asked, lang);
    assert.deepEqual([d.name, d.action], [name, action], JSON.stringify(asked));
    assert.match(d.text, text, JSON.stringify(asked));
  }
  assert.deepEqual([5035, 5013, 0, -2146435062, 1].map(KelWebAtm.statusName), ["CardChanged", "NoCard", "Success", "SCARD_E_TIMEOUT", null]);
  // Every code has one own name, and every own name a code.
  const codes = new Set(Object.values(KelWebAtm.Status));
  for (const code of codes) assert.equal(KelWebAtm.Status[KelWebAtm.statusName(code)], code);
});

test("the relay hears only this frame's own messages of its session", async () => {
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
  c.close();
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
