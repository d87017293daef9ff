// The extension's relay (background.js) on a browser of its own making: page
// ports from tabs and frames, card hosts that answer as the real host does
// for the settings the test gives, and a clock the test moves. What it
// checks: how many hosts start, what each page is told, what is kept and
// for how long.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import test from "node:test";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const here = path.dirname(fileURLToPath(import.meta.url));
const EXTENSION = path.join(here, "../../../web/extension");
const SOURCE = fs.readFileSync(path.join(EXTENSION, "background.js"), "utf8");
const SUFFIXES = fs.readFileSync(path.join(EXTENSION, "public-suffixes.js"), "utf8");
const BANK = "https://webatm.bank.example";

function listeners() {
  const all = [];
  return { addListener: (f) => all.push(f), fire: (...a) => all.forEach((f) => f(...a)) };
}

function port(name, sender) {
  const p = { name, sender, got: [], onMessage: listeners(), onDisconnect: listeners(), gone: false };
  p.postMessage = (m) => p.got.push(JSON.parse(JSON.stringify(m)));
  p.disconnect = () => (p.gone = true);
  return p;
}

// A browser: tabs with their top-level origin, a clock, the hosts started
// (answering after answerMs, if given; the most ever unanswered at once).
// hostMissing: no host manifest, as the browser says it; installType: how the extension came.
function browser({
  allowed = (o) => o === BANK || o.endsWith(".bank.example"),
  siteAllowed = (site) => site === "bank.example",
  settings = () => true,
  answerMs,
  hostMissing = null,
  installType = "normal",
} = {}) {
  const b = { now: 1_000_000, hosts: [], tops: new Map(), stored: {}, unanswered: 0, mostUnanswered: 0 };
  const later = (f) => (answerMs === undefined ? queueMicrotask(f) : setTimeout(f, answerMs));
  const onConnect = listeners();
  const api = {
    management: { getSelf: async () => ({ installType }) },
    runtime: {
      onConnect,
      lastError: undefined,
      connectNative() {
        const host = port("host", null);
        b.hosts.push(host);
        if (hostMissing) {
          queueMicrotask(() => host.onDisconnect.fire({ error: { message: hostMissing } }));
          host.postMessage = () => {};
          return host;
        }
        b.mostUnanswered = Math.max(b.mostUnanswered, ++b.unanswered);
        const answer = (m) => {
          b.unanswered--;
          host.onMessage.fire(m);
        };
        // The real host: no usable settings is said at once; else the open is answered.
        if (!settings()) later(() => answer({ error: { name: "no-settings", message: "x" } }));
        host.postMessage = (m) => {
          host.got.push(JSON.parse(JSON.stringify(m)));
          if (!m.open) return;
          const ok = allowed(m.open.origin) && allowed(m.open.top);
          const refused = { name: "refused", message: "x", siteAllowed: siteAllowed(m.open.site) };
          later(() => answer(ok ? { ready: { protocol: 1 } } : { error: refused }));
        };
        return host;
      },
    },
    tabs: {
      async sendMessage(tab, message, options) {
        assert.equal(JSON.stringify([message.type, options]), JSON.stringify(["kelwebatm-top-origin", { frameId: 0 }]));
        if (!b.tops.has(tab)) throw new Error("Could not establish connection. Receiving end does not exist.");
        return { origin: b.tops.get(tab) };
      },
    },
    storage: {
      session: {
        get: async (key) => ({ [key]: b.stored[key] }),
        set: async (items) => Object.assign(b.stored, JSON.parse(JSON.stringify(items))),
      },
    },
  };
  const FakeDate = class extends Date {
    static now() {
      return b.now;
    }
  };
  const timers = {
    setTimeout: (f, ms) => setTimeout(f, ms).unref(),
    clearTimeout: (t) => clearTimeout(t),
  };
  const context = vm.createContext({ chrome: api, Date: FakeDate, URL, console, queueMicrotask, ...timers });
  vm.runInContext(SUFFIXES, context);
  vm.runInContext(SOURCE, context);
  // A hello from a frame (frameId 0: the top-level page) of a tab; resolves
  // with the port once the relay has said its first word.
  b.hello = async (origin, tab, frameId = 0) => {
    if (frameId === 0) b.tops.set(tab, origin);
    const page = port("kelwebatm-page", { origin, url: origin + "/", tab: { id: tab }, frameId });
    onConnect.fire(page);
    for (let i = 0; i < 3000 && !page.got.length; i++)
      await new Promise((r) => (answerMs === undefined ? setImmediate(r) : setTimeout(r, 1)));
    return page;
  };
  b.word = (page) => (page.got[0].ready ? "ready" : page.got[0].closed.name);
  b.minutes = (m) => (b.now += m * 60000);
  b.site = (host) => vm.runInContext(`registrableDomain(${JSON.stringify(host)})`, context);
  return b;
}

test("a tab's frames of foreign sub-domains start one host, then one a minute; the allowed pages are not held up", async () => {
  const b = browser();
  b.tops.set(1, "https://www.evil.example");
  const frames = Array.from({ length: 50 }, (_, i) => `https://s${i}.evil.example`);
  const pages = await Promise.all(frames.map((origin) => b.hello(origin, 1, 7)));
  assert.deepEqual([...new Set(pages.map(b.word))], ["refused"]);
  assert.equal(b.hosts.length, 1, "one for the site, whose refusal holds the others back");
  assert.match(pages[0].got[0].closed.message, /^KEL WebATM: this page may not use the card\. .*reload the page/);
  for (const p of pages) assert.deepEqual(p.got, [pages[0].got[0]], "nothing more than refused");
  // The opens named the frame and its tab's top-level page.
  assert.deepEqual(b.hosts[0].got[0], { open: { origin: frames[0], top: "https://www.evil.example", site: "evil.example" } });

  // The bank's page in another tab, and the bank's page as the top-level page of this tab.
  const other = await b.hello(BANK, 2);
  assert.equal(b.word(other), "ready");
  other.onDisconnect.fire();
  const top = await b.hello(BANK, 1);
  assert.equal(b.word(top), "ready");
  top.onDisconnect.fire();
  assert.equal(b.hosts.length, 3);

  // A minute on, the tab's frames may start one more host.
  b.tops.set(1, "https://www.evil.example");
  b.minutes(1);
  const later = await Promise.all(["https://t1.evil.example", "https://t2.evil.example"].map((o) => b.hello(o, 1, 3)));
  assert.deepEqual(later.map(b.word), ["refused", "refused"]);
  assert.equal(b.hosts.length, 4);
});

test("a frame gets a session only when its top-level page is allowed too, and one whose top is unknown gets none", async () => {
  const b = browser();
  b.tops.set(1, "https://evil.example");
  const framedByEvil = await b.hello(BANK, 1, 5);
  assert.equal(b.word(framedByEvil), "refused");
  assert.deepEqual(b.hosts[0].got[0], { open: { origin: BANK, top: "https://evil.example", site: "bank.example" } });

  b.tops.set(2, BANK);
  const ownFrame = await b.hello("https://login.bank.example", 2, 5);
  assert.equal(b.word(ownFrame), "ready");

  // The top frame has no content script (plain http, a blank page): no host.
  const unknown = await b.hello(BANK, 3, 5);
  assert.equal(b.word(unknown), "refused");
  assert.equal(b.hosts.length, 2);

  // A top-level page refused a moment ago: its frames start no host.
  assert.equal(b.word(await b.hello("https://evil.example", 4)), "refused");
  const before = b.hosts.length;
  assert.equal(b.word(await b.hello("https://login.bank.example", 4, 9)), "refused");
  assert.equal(b.hosts.length, before);

  // The bank's page with a foreign frame refused: its own frame, found
  // allowed before, starts a host each time it asks.
  b.tops.set(5, BANK);
  assert.equal(b.word(await b.hello("https://ads.example", 5, 3)), "refused");
  for (let i = 0; i < 3; i++) {
    const again = await b.hello("https://login.bank.example", 5, 4);
    assert.equal(b.word(again), "ready", "time " + i);
    again.onDisconnect.fire();
  }
});

test("refusals and a missing set-up are kept for a minute, then the host is asked again", async () => {
  let settingsThere = false;
  let allowEvil = false;
  const b = browser({ settings: () => settingsThere, allowed: (o) => o === BANK || (allowEvil && o === "https://evil.example") });
  const cases = [
    // [when (minutes on), origin, tab, word, hosts started by then]
    [0, BANK, 1, "no-settings", 1],
    [0, BANK, 2, "no-settings", 1],
    [0, "https://evil.example", 3, "no-settings", 1],
    [0.9, BANK, 4, "no-settings", 1],
    ["mend", BANK, 5, "ready", 2],
    [0, "https://evil.example", 6, "refused", 3],
    [0.5, "https://evil.example", 7, "refused", 3],
    ["allow", "https://evil.example", 8, "ready", 4],
  ];
  for (const [when, origin, tab, word, hosts] of cases) {
    if (when === "mend") {
      settingsThere = true;
      b.minutes(0.2);
    } else if (when === "allow") {
      allowEvil = true;
      b.minutes(0.6);
    } else {
      b.minutes(when);
    }
    const page = await b.hello(origin, tab);
    assert.equal(b.word(page), word, JSON.stringify([when, origin, tab]));
    if (word === "no-settings") assert.match(page.got[0].closed.message, /not set up on this computer.*reload the page/);
    assert.equal(b.hosts.length, hosts, JSON.stringify([when, origin, tab]));
  }
});

test("a flood of distinct sites keeps what the relay keeps at a fixed size, pushes no kept refusal out, and runs few hosts at once", async () => {
  const b = browser({ answerMs: 3 });
  const flood = await Promise.all(Array.from({ length: 300 }, (_, i) => b.hello(`https://s${i}.evil${i}.example`, 100 + i)));
  assert.deepEqual([...new Set(flood.map(b.word))], ["refused"]);
  assert.equal(b.hosts.length, 64, "as many as there is room to keep what they say");
  assert.equal(b.mostUnanswered, 4);
  const kept = b.stored.relayState;
  assert.ok(kept.verdicts.length <= 64 && kept.tabs.length <= 64, JSON.stringify(kept).length + " characters kept");
  // The first refusal is still kept: no host for it, nor for a new site while the room is full.
  assert.equal(b.word(await b.hello(b.hosts[0].got[0].open.origin, 999)), "refused");
  assert.equal(b.word(await b.hello("https://new.example", 998)), "refused");
  assert.equal(b.hosts.length, 64);
  // A minute on the expired ones go first: the bank, a new site, the first again.
  b.minutes(1);
  assert.equal(b.word(await b.hello(BANK, 997)), "ready");
  assert.equal(b.word(await b.hello("https://new.example", 996)), "refused");
  assert.equal(b.word(await b.hello(b.hosts[0].got[0].open.origin, 995)), "refused");
  assert.equal(b.hosts.length, 67);
});

test("top-level pages of one site's sub-domains start one host a minute together; an origin found allowed is never held back", async () => {
  const b = browser({ allowed: (o) => o === BANK || o === "https://pay.bank.example" });
  // 70 popups of distinct sub-domains, each a tab of its own.
  const popups = await Promise.all(Array.from({ length: 70 }, (_, i) => b.hello(`https://p${i}.evil.example`, 10 + i)));
  assert.deepEqual([...new Set(popups.map(b.word))], ["refused"]);
  assert.equal(b.hosts.length, 1);

  // The bank: its www refused; the host said the site has allowed pages, so
  // the refusal holds back www alone: the allowed pages start at once, one
  // never asked before too, and another refused sub-domain is asked itself.
  const cases = [
    // [minutes on, origin, word, hosts started by then]
    [0, "https://www.bank.example", "refused", 2],
    [0, BANK, "ready", 3],
    [0, "https://pay.bank.example", "ready", 4],
    [0, "https://www.bank.example", "refused", 4],
    [0.5, "https://login.bank.example", "refused", 5],
    [0, "https://login.bank.example", "refused", 5],
    [0, "https://q1.evil.example", "refused", 5],
    [0.6, "https://www.bank.example", "refused", 6],
    [0.6, "https://q1.evil.example", "refused", 7],
  ];
  let tab = 100;
  for (const [minutes, origin, word, hosts] of cases) {
    b.minutes(minutes);
    const page = await b.hello(origin, tab++);
    assert.equal(b.word(page), word, JSON.stringify([minutes, origin]));
    page.onDisconnect.fire();
    assert.equal(b.hosts.length, hosts, JSON.stringify([minutes, origin]));
  }
});

test("a site is the registrable domain by the suffixes kept in the tree", () => {
  const b = browser();
  const cases = [
    ["webatm.bank.example", "bank.example"],
    ["a.b.bank.com.tw", "bank.com.tw"],
    ["bank.co.uk", "bank.co.uk"],
    ["com.tw", "com.tw"],
    ["someone.github.io", "someone.github.io"],
    ["x.someone.github.io", "someone.github.io"],
    ["example", "example"],
    ["localhost", "localhost"],
    ["127.0.0.1", "127.0.0.1"],
    ["[::1]", "[::1]"],
  ];
  for (const [host, site] of cases) assert.equal(b.site(host), site, host);
});

test("a host manifest gone while a policy still installs the extension: the page is told the card program was removed and how to finish", async () => {
  for (const [installType, hostMissing, removed] of [
    ["admin", "Specified native messaging host not found.", true],
    ["admin", "No such native application kel.webatm.bridge", true],
    ["normal", "Specified native messaging host not found.", false],
    ["admin", "Native host has exited.", false],
  ]) {
    const b = browser({ installType, hostMissing });
    const page = await b.hello(BANK, 1);
    const closed = page.got[0].closed;
    assert.equal(closed.name, removed ? "host-removed" : "no-host");
    assert.ok(closed.message.startsWith(hostMissing.replace(/\.$/, "")), closed.message);
    assert.equal(/was removed from this computer.*policy files/.test(closed.message), removed, `${installType}: ${closed.message}`);
  }
});

test("a host's card events reach its page as they are named, and settle no request", async () => {
  const b = browser();
  const page = await b.hello(BANK, 1);
  assert.equal(b.word(page), "ready");
  const host = b.hosts[0];
  page.onMessage.fire({ id: 1, call: "ReadBasicData", args: [] });
  for (const event of [
    { name: "cardremoved", reader: "R0", extra: "dropped" },
    { name: "readerschanged", reader: "R2", readers: ["R0", "R2", 7] },
    { name: "cardeaten", reader: "R0" },
    { name: "cardinserted" },
  ])
    host.onMessage.fire({ event });
  assert.deepEqual(page.got.slice(1), [
    { event: { name: "cardremoved", reader: "R0" } },
    { event: { name: "readerschanged", reader: "R2", readers: ["R0", "R2"] } },
  ]);
  host.onMessage.fire({ id: 1, value: 0 });
  assert.deepEqual(page.got.at(-1), { id: 1, value: 0 }, "the request is still owed its answer");
  page.onDisconnect.fire();
});
