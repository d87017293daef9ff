// The bridge in a real browser ($BRIDGE_BROWSER: chromium or firefox),
// headless, with the extension, the real card host, pcscd and the virtual
// card: the demo page's session gives what the plug-in gives in QtWebKit,
// other origins are refused (one host at most per page, none after the
// refusal; a tab's many foreign frames start few), a foreign page framing
// the bank's gets nothing, a page that is left lets its card go, and a card
// host that dies mid-session gives the page a clear error and a reconnect works.
// $BRIDGE_BUILD: the build folder (module, host, vcard, browser-host);
// $KELWEBATM_CONFIG: settings allowing bank.example, with a key pool.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  DEMO_ORIGIN,
  READER,
  bankChecks,
  bankSession,
  demoFiles,
  launchBrowser,
  resultIn,
  runQtWebKit,
  siteFolder,
  startCard,
} from "../../../dev/browser-drivers/drivers.mjs";

const KIND = process.env.BRIDGE_BROWSER;
const BUILD = process.env.BRIDGE_BUILD;
const built = {
  module: path.join(BUILD, "plugin/libkelwebatm.so"),
  host: path.join(BUILD, "hosts/bridge-host/kelwebatm-bridge-host"),
  vcard: path.join(BUILD, "devkit/vcard/vcard"),
  browserHost: path.join(BUILD, "dev/browser-host/browser-host"),
};
const LIBRARY = demoFiles()["/kelwebatm-bridge.js"];

function html(script, body = "") {
  return { body: `<!doctype html><meta charset="utf-8"><script src="/kelwebatm-bridge.js"></script>${body}<script>${script}</script>` };
}

// A foreign frame tries the card: what it got goes to the page that holds it.
const FRAME_SCRIPT = `
  (async () => {
    let r;
    try {
      await KelWebAtm.connect();
      r = "connected";
    } catch (e) { r = e.code + ": " + e.message; }
    parent.postMessage({ frame: r }, "*");
  })();`;

// A foreign page floods the content script with hellos, each on a channel of
// its own, and keeps every message it gets back.
const FLOOD_SCRIPT = `
  window.flood = (count) => Promise.all(Array.from({ length: count }, () => new Promise((resolve) => {
    const channel = new MessageChannel();
    const got = [];
    channel.port1.onmessage = (e) => {
      got.push(e.data);
      const m = JSON.parse(e.data);
      if (m.closed || m.error || m.ready) resolve(got);
    };
    window.postMessage({ type: "kelwebatm-bridge-hello" }, "*", [channel.port2]);
    setTimeout(() => resolve(got.concat("no answer")), 15000);
  })));
  window.library = () => KelWebAtm.connect().then(() => "connected", (e) => e.code + ": " + e.message);`;

// A page that talks to the content script itself and sends the browser's open.
const FORGER_SCRIPT = `
  window.forged = new Promise((resolve) => {
    const channel = new MessageChannel();
    const replies = [];
    channel.port1.onmessage = (e) => {
      const m = JSON.parse(e.data);
      if (m.ready) {
        channel.port1.postMessage(JSON.stringify({ id: 1, open: { origin: "https://other.example" } }));
        channel.port1.postMessage(JSON.stringify({ id: 2, call: "ConnectDriver", args: [] }));
      }
      if (m.id !== undefined) replies.push(m);
      if (replies.length === 2) resolve(replies);
    };
    window.postMessage({ type: "kelwebatm-bridge-hello" }, "*", [channel.port2]);
  });`;

// A refusal as the page reads it: the name and what to do, nothing more.
const REFUSED = "KEL WebATM: this page may not use the card. If it should, fix the allowed domain in the card " +
  "program's settings, then reload the page (after a minute: this answer is kept that long).";

// A page of the bank that opens the card at once; window.card and its closing word.
const CARD_PAGE = `
  window.session = KelWebAtm.connect().then((c) => {
    window.card = c;
    window.closedWith = new Promise((r) => (c.onclose = (e) => r(e.code)));
    return "connected";
  }, (e) => e.code);
  addEventListener("pageshow", (e) => { if (e.persisted) window.restored = true; });`;

// A foreign page with 50 frames, each of a sub-domain of its own.
const SUBDOMAIN_FRAMES = 50;
const COLLECT = `window.frameResults = [];
  addEventListener("message", (e) => e.data.frame && window.frameResults.push(e.data.frame));`;

const sites = {
  [DEMO_ORIGIN]: {
    "/a.html": html(CARD_PAGE),
    "/b.html": html(CARD_PAGE),
    "/frame.html": html(FRAME_SCRIPT),
    "/framed-own.html": html(COLLECT, `<iframe src="https://login.bank.example/frame.html"></iframe>`),
    ...demoFiles(),
    "/session.html": html(""),
    "/forger.html": html(FORGER_SCRIPT),
    "/framed.html": html(
      `window.frameResult = new Promise((r) => addEventListener("message", (e) => e.data.frame && r(e.data.frame)));`,
      `<iframe src="https://framing.example/frame.html"></iframe>`,
    ),
    "/framed-evil.html": html(
      `window.frameResult = new Promise((r) => addEventListener("message", (e) => e.data.frame && r(e.data.frame)));`,
      `<iframe src="https://evil.example/frame.html"></iframe>`,
    ),
  },
  "https://evil.example": {
    "/kelwebatm-bridge.js": LIBRARY,
    "/flood.html": html(FLOOD_SCRIPT),
    "/frame.html": html(FRAME_SCRIPT),
  },
  "https://login.bank.example": { "/kelwebatm-bridge.js": LIBRARY, "/frame.html": html(FRAME_SCRIPT) },
  "https://framing.example": { "/kelwebatm-bridge.js": LIBRARY, "/frame.html": html(FRAME_SCRIPT) },
  "https://www.evil.example": {
    "/kelwebatm-bridge.js": LIBRARY,
    "/frames.html": html(COLLECT, Array.from({ length: SUBDOMAIN_FRAMES }, (_, i) => `<iframe src="https://s${i}.evil.example/frame.html"></iframe>`).join("")),
    "/bank-framed.html": html(COLLECT, `<iframe src="${DEMO_ORIGIN}/frame.html"></iframe>`),
  },
  "http://plain.example": { "/kelwebatm-bridge.js": LIBRARY, "/page.html": html("") },
};

for (let i = 0; i < SUBDOMAIN_FRAMES; i++)
  sites[`https://s${i}.evil.example`] = { "/kelwebatm-bridge.js": LIBRARY, "/frame.html": html(FRAME_SCRIPT) };

// Top-level pages of a flood, each of an origin of its own: 70 sub-domains of
// one foreign site, and 70 foreign sites. Each tries the card once.
const FLOOD_PAGES = 70;
const FLOOD_PAGE = html(`window.result = KelWebAtm.connect().then(() => "connected", (e) => e.code);`);
const floods = {
  subdomains: Array.from({ length: FLOOD_PAGES }, (_, i) => `https://p${i}.popups.example`),
  sites: Array.from({ length: FLOOD_PAGES }, (_, i) => `https://popup${i}.example`),
};
sites["https://opener.example"] = { "/opener.html": html(`window.openAll = (urls) => urls.forEach((u) => open(u, "_blank"));`) };
for (const origin of [...floods.subdomains, ...floods.sites])
  sites[origin] = { "/kelwebatm-bridge.js": LIBRARY, "/page.html": FLOOD_PAGE };

let browser;
const env = { KELWEBATM_CONFIG: process.env.KELWEBATM_CONFIG };

before(async () => {
  for (const f of [built.module, built.host, built.vcard]) assert.ok(fs.existsSync(f), f + " is not built");
  browser = await launchBrowser(KIND, { hostPath: built.host, sites, env });
});

after(async () => {
  if (browser) await browser.close();
});

// The statuses of a session without the reader's own hiccups: a card just put
// in may be missing or answer "not ready" to a first ConnectCard, which the
// page retries.
function settled(steps) {
  const out = [];
  for (let i = 0; i < steps.length; i++) {
    const [name, status] = steps[i];
    if (name === "ConnectCard" && status !== 0 && steps[i + 1] && steps[i + 1][0] === "DisconnectCard") {
      i++;
      continue;
    }
    if (name === "CheckCardInsert" && out.length && out[out.length - 1][0] === name) out.pop();
    out.push(steps[i]);
  }
  return out;
}

// In the page: connects the card of the reader, retrying while it settles
// (pcscd may take many seconds to see a card that was just put back).
const CONNECT = `async (c, reader) => {
  await c.ConnectDriver();
  await c.set("ReaderName", reader);
  let status;
  for (let i = 0; i < 120; i++) {
    status = await c.ConnectCard();
    if (status === 0) break;
    await c.DisconnectCard();
    await new Promise((r) => setTimeout(r, 250));
  }
  return status;
}`;

// The card in its reader; with the PIN pad, the pad types the PIN and the
// customer confirms on the reader.
async function withCard(body, { pinpad = true } = {}) {
  const card = await startCard({ vcard: built.vcard });
  try {
    if (pinpad) {
      await card.send("pinpad 1234 300");
      await card.send("pinpad-confirm yes 300");
    }
    return await body(card);
  } finally {
    await card.stop();
  }
}

test(`${KIND}: the demo session gives what the plug-in gives in QtWebKit`, async (t) => {
  const session = bankSession(process.env.KELWEBATM_CONFIG);
  assert.ok(session, "the settings need a key pool and a session key head");
  const url = `${DEMO_ORIGIN}/?auto=1&nono=${session.nono}&SessionKey=${session.SessionKey}`;

  const bridged = await withCard(async () => {
    const page = await browser.newPage();
    await page.goto(url);
    const verdict = await page.verdict();
    const result = await page.evaluate(() => window.demoResult);
    await page.close();
    assert.equal(verdict, "PASS", page.console.join("\n"));
    return result;
  });
  assert.equal(bridged.transport, "bridge");
  assert.equal(bridged.values.ReaderName, READER);
  assert.equal(bridged.values.TransferStatus, 0);
  assert.match(bridged.values.TAC, /^[0-9A-F]{16}$/);
  assert.equal(bridged.values.IccSeqNo, "00000001");
  assert.deepEqual(bankChecks(session, bridged.values), [["EncOutAccountNo", true], ["SessionTAC", true]]);
  // Only the slots the card holds.
  const slots = Object.keys(bridged.values).filter((k) => /^(AccountNo|AuthInBankNo|AuthInAccountNo)\d$/.test(k));
  assert.equal(slots.filter((k) => k.startsWith("AccountNo")).length, Number(bridged.values.AccountCount));
  assert.equal(slots.filter((k) => k.startsWith("AuthInAccountNo")).length, Number(bridged.values.AuthInCount));

  if (!fs.existsSync(built.browserHost)) return t.skip("no browser-host in this build: no QtWebKit to compare with");
  if (!process.env.DISPLAY) return t.skip("no X display for QtWebKit");
  const plugged = await withCard(async () => {
    const folder = siteFolder(demoFiles());
    try {
      const run = await runQtWebKit({ browserHost: built.browserHost, pluginDir: path.dirname(built.module), origin: DEMO_ORIGIN, folder, url, env });
      const result = resultIn(run.output);
      assert.ok(result, "QtWebKit gave no result:\n" + run.output);
      return result;
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
  assert.equal(plugged.transport, "plugin");
  assert.equal(plugged.verdict, "PASS");
  assert.deepEqual(settled(bridged.steps), settled(plugged.steps));
  assert.deepEqual(bridged.values, plugged.values);
});

test(`${KIND}: a foreign page flooding hellos gets one card host at most and refused, and none after; the bank's page beside it works`, async () => {
  const bank = await browser.newPage();
  await bank.goto(`${DEMO_ORIGIN}/session.html`);
  const own = await bank.evaluate(async () => {
    window.card = await KelWebAtm.connect();
    // The same page asking again gets no second host while it holds one.
    const again = await KelWebAtm.connect().then(() => "connected", (e) => e.code);
    return { driver: await window.card.ConnectDriver(), again };
  });
  assert.deepEqual(own, { driver: 0, again: "busy" });
  const before = browser.hostStarts().length;

  const evil = await browser.newPage();
  await evil.goto("https://evil.example/flood.html");
  const answers = await evil.evaluate(() => window.flood(40));
  const refusal = JSON.stringify({ closed: { name: "refused", message: REFUSED } });
  for (const got of answers) assert.deepEqual(got.slice(1), [refusal], JSON.stringify(got));
  assert.equal(browser.hostStarts().length - before, 1, "one host for the whole flood");

  // Refused for a minute: another flood, the library, a new tab and a frame
  // of the bank's page start no host.
  const second = await evil.evaluate(() => window.flood(20));
  for (const got of second) assert.deepEqual(got.slice(1), [refusal]);
  assert.equal(await evil.evaluate(() => window.library()), "refused: " + REFUSED);
  const other = await browser.newPage();
  await other.goto("https://evil.example/frame.html");
  await other.close();
  const framed = await browser.newPage();
  await framed.goto(`${DEMO_ORIGIN}/framed-evil.html`);
  assert.equal(await framed.evaluate(() => window.frameResult), "refused: " + REFUSED);
  await framed.close();
  await evil.close();
  assert.equal(browser.hostStarts().length - before, 1, "no host after the refusal");

  const stillThere = await bank.evaluate(async () => ({
    driver: await window.card.ConnectDriver(),
    error: await window.card.get("ErrorInfo"),
  }));
  assert.deepEqual(stillThere, { driver: 0, error: "Command successful. (0)" });
  await bank.close();
});

test(`${KIND}: a foreign frame is refused, and a page cannot send the browser's open`, async () => {
  const page = await browser.newPage();
  await page.goto(`${DEMO_ORIGIN}/framed.html`);
  const framed = await page.evaluate(() => window.frameResult);
  assert.equal(framed, "refused: " + REFUSED);
  const own = await page.evaluate(async () => {
    const card = await KelWebAtm.connect();
    const driver = await card.ConnectDriver();
    card.close();
    return driver;
  });
  assert.equal(own, 0, "the bank's own page may use the card once its frame is refused");
  await page.close();

  const forger = await browser.newPage();
  await forger.goto(`${DEMO_ORIGIN}/forger.html`);
  const [openReply, driverReply] = await forger.evaluate(() => window.forged);
  assert.equal(openReply.error.name, "bad-request", "a page cannot send the browser's open");
  assert.deepEqual(driverReply, { id: 2, value: 0 });
  await forger.close();
});

const SETTLING = -2146435050;  // 0x80100016: a card just put in is not ready yet
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The page's card, with every card event it was told kept in window.events.
const LISTENING = `async (reader) => {
  const c = await KelWebAtm.connect();
  window.card = c;
  window.events = [];
  for (const type of ["cardinserted", "cardremoved", "readerschanged"])
    c.addEventListener(type, (e) => window.events.push(e.type + " " + e.reader));
  // Whether line is told after the events seen so far (pcscd may take many
  // seconds to see a card put back); the next wait starts after it.
  window.seenUpTo = 0;
  window.told = async (line) => {
    const since = window.seenUpTo;
    const found = () => window.events.indexOf(line, since);
    for (let i = 0; i < 600 && found() < 0; i++) await new Promise((r) => setTimeout(r, 50));
    window.seenUpTo = found() < 0 ? window.events.length : found() + 1;
    return found() >= 0;
  };
  // ConnectCard alone, again while a card just put in settles (and while
  // the statuses of alsoWhile come).
  window.connectCard = async (alsoWhile = []) => {
    let status;
    for (let i = 0; i < 40; i++) {
      status = await c.ConnectCard();
      if (status !== ${SETTLING} && !alsoWhile.includes(status)) break;
      await new Promise((r) => setTimeout(r, 250));
    }
    return status;
  };
  const early = [await c.ConnectCard(), c.lastMessage];
  // The card the test just put in (pcscd may take many seconds to see it).
  return { early, connected: await (${CONNECT})(c, reader) };
}`;

// Closes the page and waits until the card hosts started since `earlier` have
// ended, so that none still holds the card when the next test puts its own in.
async function closeAndWaitForHosts(page, earlier) {
  await page.close();
  for (let i = 0; i < 100 && browser.hostPids().some((p) => !earlier.has(p) && !gone(p)); i++) await sleep(100);
}

// A second virtual card, in the other reader, while the returned stop() is not called.
async function cardInTheOtherReader() {
  const child = spawn(built.vcard, ["--profile", new URL("../../../devkit/vcard/profiles/default.conf", import.meta.url).pathname, "--port", "35964"],
    { stdio: ["pipe", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  for (let i = 0; i < 100 && !/^inserted/m.test(output); i++) await sleep(50);
  return { inserted: /^inserted/m.test(output), stop: () => new Promise((r) => { child.once("exit", r); child.stdin.end(); }) };
}

test(`${KIND}: the card pulled in the middle of a read: the page is told, and ConnectCard alone connects it once it is back`, async () => {
  await withCard(async (card) => {
    // A refused page beside it hears nothing of the bank page's card.
    const evil = await browser.newPage();
    await evil.goto("https://evil.example/flood.html");
    await evil.evaluate(() => {
      window.seen = [];
      addEventListener("message", (e) => window.seen.push(JSON.stringify(e.data)));
    });
    assert.equal(await evil.evaluate(() => window.library()), "refused: " + REFUSED);

    const earlier = new Set(browser.hostPids());
    const page = await browser.newPage();
    await page.goto(`${DEMO_ORIGIN}/session.html`);
    const started = await page.evaluate(async ([reader, listening]) => eval(listening)(reader), [READER, LISTENING]);
    assert.deepEqual(started, { early: [5011, "Other Error! (1393)"], connected: 0 }, "ConnectCard before ConnectDriver");

    // The watch does not wait for the module's calls: a card goes into the
    // other reader while a slow read is still in the host, and the page is told before it ends.
    await card.send("slow 2500");
    await page.evaluate(() => {
      window.inFlight = window.card.ReadBasicData().then((s) => ({ status: s, events: window.events.slice() }));
    });
    await sleep(300);
    const other = await cardInTheOtherReader();
    assert.ok(other.inserted, "no card in the other reader");
    const slowRead = await page.evaluate(() => window.inFlight);
    await card.send("slow 0");
    await other.stop();
    assert.equal(slowRead.status, 0);
    assert.ok(slowRead.events.includes("cardinserted Virtual PCD 00 01"), JSON.stringify(slowRead.events));

    // Pulled as the read's second command arrives: that command is never answered.
    await page.evaluate(() => (window.seenUpTo = window.events.length));
    await card.send("leave-at 2");
    const read = await page.evaluate(async () => [await window.card.ReadBasicData(), window.card.lastMessage]);
    assert.notEqual(read[0], 0, JSON.stringify(read));
    assert.ok(await page.evaluate((r) => window.told("cardremoved " + r), READER), await page.evaluate(() => window.events.join("\n")));
    const out = await page.evaluate(async () => [await window.card.ConnectCard(), await window.card.ConnectCard()]);
    assert.deepEqual(out, [5013, 5013], "ConnectCard while the card is out");

    await card.send("insert");
    assert.ok(await page.evaluate((r) => window.told("cardinserted " + r), READER));
    const back = await page.evaluate(async () => ({
      connect: await window.connectCard(),
      read: await window.card.ReadBasicData(),
      again: await window.card.ConnectCard(),
      message: window.card.lastMessage,
    }));
    assert.deepEqual(back, { connect: 0, read: 0, again: 5014, message: " Card is already connect and locked. (5014)" });

    // A new card program: ConnectCard works as it did, with no ConnectDriver of the page's
    // (while the old program is still on its way out, it holds the card: 5014).
    const reconnected = await page.evaluate(async () => {
      const c = window.card;
      await c.reconnect();
      return { driver: c.lastStatus, connect: await window.connectCard([5014]), read: await c.ReadBasicData() };
    });
    assert.deepEqual(reconnected, { driver: 0, connect: 0, read: 0 });
    await closeAndWaitForHosts(page, earlier);

    const heard = await evil.evaluate(() => window.seen.filter((m) => /card(inserted|removed)|readerschanged/.test(m)));
    assert.deepEqual(heard, []);
    await evil.close();
  }, { pinpad: false });
});

test(`${KIND}: a PIN pad that gives up waiting for the PIN or the confirmation answers 5037`, async () => {
  const session = bankSession(process.env.KELWEBATM_CONFIG);
  await withCard(async (card) => {
    const earlier = new Set(browser.hostPids());
    const page = await browser.newPage();
    await page.goto(`${DEMO_ORIGIN}/session.html`);
    const inputs = { nono: session.nono, SessionKey: session.SessionKey, Amount: "1500", FdId: "00000001",
                     FdChkCode: "12345678", ServerDateTime: "20261224093000", InBankNo: "00700000",
                     InAccountNo: "0000123456789012" };
    assert.equal(await page.evaluate(async ([reader, connect, inputs]) => {
      const c = await KelWebAtm.connect();
      window.card = c;
      const status = await eval(connect)(c, reader);
      await c.ReadBasicData();
      await c.SetReaderType("2");
      for (const [name, value] of Object.entries(inputs)) await c.set(name, value);
      await c.set("AccountNo", await c.get("AccountNo0"));
      return status;
    }, [READER, CONNECT, inputs]), 0);
    // The detailed window asks for the PIN on the pad; the short one (2521) only confirms.
    for (const [pad, pcode] of [[["pinpad-timeout 300"], "2500"], [["pinpad 1234 300", "pinpad-confirm timeout 300"], "2521"]]) {
      for (const line of pad) await card.send(line);
      const got = await page.evaluate(async (pcode) => {
        const c = window.card;
        await c.set("PCode", pcode);
        const status = await c.DoTransferTAC("");
        return [status, c.lastMessage, status === KelWebAtm.Status.UserTimeout, await c.get("TAC")];
      }, pcode);
      assert.deepEqual(got, [5037, "User confirm time out (2nd gen reader input pin). (5037)", true, ""], pad.join("; "));
    }
    await closeAndWaitForHosts(page, earlier);
  });
});

test(`${KIND}: a card host killed mid-session gives a clear error, and a reconnect works`, async () => {
  await withCard(async (card) => {
    // Hosts of pages closed a moment ago may still be on their way out.
    const earlier = new Set(browser.hostPids());
    const page = await browser.newPage();
    await page.goto(`${DEMO_ORIGIN}/session.html`);
    const started = await page.evaluate(async ([reader, connect]) => {
      const c = await KelWebAtm.connect();
      window.card = c;
      window.connectCard = eval(connect);
      window.closedWith = null;
      c.onclose = (e) => (window.closedWith = e.code);
      return window.connectCard(c, reader);
    }, [READER, CONNECT]);
    assert.equal(started, 0);
    const ours = browser.hostPids().filter((p) => !earlier.has(p));
    assert.equal(ours.length, 1, "the page's card host runs");
    const pid = ours[0];

    // The card answers slowly: the read is still in the host when it dies.
    await card.send("slow 3000");
    await page.evaluate(() => {
      window.inFlight = window.card.ReadBasicData().then(
        (s) => ({ status: s }),
        (e) => ({ code: e.code, reason: e.reason, message: e.message }),
      );
    });
    await new Promise((r) => setTimeout(r, 800));
    process.kill(pid, "SIGKILL");
    const lost = await page.evaluate(() => window.inFlight);
    assert.equal(lost.code, "host-exited", JSON.stringify(lost) + card.log());
    assert.match(lost.message, /^The KEL WebATM card program stopped: ./);
    if (KIND === "chromium") assert.match(lost.message, /Native host has exited\./);
    assert.equal(lost.reason, "host-exited");
    assert.equal(await page.evaluate(() => window.closedWith), null, "told once: by the read's rejection, not by close too");
    const afterwards = await page.evaluate(() => window.card.ConnectDriver().then(String, (e) => e.code));
    assert.equal(afterwards, "closed");

    await card.send("slow 0");
    const again = await page.evaluate(async (reader) => {
      const c = window.card;
      await c.reconnect();
      const r = { closed: c.closed, connect: await window.connectCard(c, reader) };
      r.read = await c.ReadBasicData();
      r.cardNo = await c.get("CardNo");
      return r;
    }, READER);
    assert.deepEqual({ ...again, cardNo: typeof again.cardNo }, { closed: false, connect: 0, read: 0, cardNo: "string" });
    assert.match(again.cardNo, /^[0-9A-F]{32}$/);
    const now = browser.hostPids().filter((p) => !earlier.has(p));
    assert.equal(now.length, 1);
    assert.notEqual(now[0], pid);
    await page.close();
  }, { pinpad: false });
});

test(`${KIND}: without the card host or the extension the page is told which is missing`, async () => {
  const page = await browser.newPage();
  await page.goto(`${DEMO_ORIGIN}/session.html`);
  browser.hideHost();
  let missingHost;
  try {
    missingHost = await page.evaluate(() => KelWebAtm.connect().then(() => "connected", (e) => [e.code, e.message]));
  } finally {
    browser.showHost();
  }
  assert.equal(missingHost[0], "no-host");
  assert.match(missingHost[1], /card program is not installed or could not start/);
  await page.close();

  // Plain http away from loopback: no content script, as with no extension.
  const plain = await browser.newPage();
  await plain.goto("http://plain.example/page.html");
  const missingExtension = await plain.evaluate(() =>
    KelWebAtm.connect({ timeout: 300 }).then(() => "connected", (e) => [e.code, e.message]),
  );
  assert.deepEqual(missingExtension, [
    "no-extension",
    "The KEL WebATM extension is not installed or switched off in this browser (to switch it on: chrome://extensions, or in Firefox about:addons, Extensions), and the browser has no KEL WebATM plug-in.",
  ]);
  await plain.close();
});

// The host of the page opened last: the one new since `earlier`.
async function newHost(earlier) {
  for (let i = 0; i < 50; i++) {
    const ours = browser.hostPids().filter((p) => !earlier.has(p));
    if (ours.length === 1) return ours[0];
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("no single new card host");
}

function gone(pid) {
  try {
    process.kill(pid, 0);
    return false;
  } catch {
    return true;
  }
}

test(`${KIND}: a card session idle for 45 s goes on`, async () => {
  await withCard(async () => {
    const page = await browser.newPage();
    await page.goto(`${DEMO_ORIGIN}/session.html`);
    const before = await page.evaluate(async ([reader, connect]) => {
      window.card = await KelWebAtm.connect();
      const connected = await eval(connect)(window.card, reader);
      return [connected, await window.card.ReadBasicData(), await window.card.get("CardNo")];
    }, [READER, CONNECT]);
    assert.equal(before[0], 0);
    assert.equal(before[1], 0);
    // Past the time an idle extension worker may be stopped.
    await new Promise((r) => setTimeout(r, 45000));
    const after = await page.evaluate(async () => {
      try {
        const read = [await window.card.ReadBasicData(), await window.card.get("CardNo")];
        await window.card.DisconnectCard();
        await window.card.DisconnectDriver();
        return read;
      } catch (e) {
        return e.code;
      }
    });
    assert.deepEqual(after, [0, before[2]]);
    await page.close();
  }, { pinpad: false });
});

test(`${KIND}: a host killed or stopped in a PIN-pad window gives host-exited or timeout, and a long window is no hang`, async () => {
  await withCard(async (card) => {
    const earlier = new Set(browser.hostPids());
    const page = await browser.newPage();
    await page.goto(`${DEMO_ORIGIN}/session.html`);
    // In the page: a new session on the PIN-pad reader, and a PIN entry left running.
    await page.evaluate(([reader, connect]) => {
      window.connectCard = eval(connect);
      window.padSession = async (fresh) => {
        if (fresh) await window.card.reconnect();
        else window.card = await KelWebAtm.connect();
        const connected = await window.connectCard(window.card, reader);
        return [connected, await window.card.SetReaderType("2")];
      };
      window.enterPin = () => {
        window.inFlight = window.card.VerifyPIN("").then((s) => ({ status: s }), (e) => ({ code: e.code, message: e.message }));
      };
    }, [READER, CONNECT]);

    // The customer takes 24 s at the pad: longer than the relay waits for a
    // silent host, so the host's signs of life keep the session.
    assert.deepEqual(await page.evaluate(() => window.padSession(false)), [0, 0]);
    await card.send("pinpad 1234 24000");
    await page.evaluate(() => window.enterPin());
    assert.deepEqual(await page.evaluate(() => window.inFlight), { status: 0 }, card.log());
    const first = await newHost(earlier);

    // Killed while the window waits for the PIN (the pad answers the reader
    // a moment later, so that the reader is free again).
    await card.send("pinpad 1234 3000");
    await page.evaluate(() => window.enterPin());
    await new Promise((r) => setTimeout(r, 1500));
    process.kill(first, "SIGKILL");
    const killed = await page.evaluate(() => window.inFlight);
    assert.equal(killed.code, "host-exited", JSON.stringify(killed));

    // Stopped while the window waits: the relay ends the session.
    earlier.add(first);
    assert.deepEqual(await page.evaluate(() => window.padSession(true)), [0, 0]);
    const stopped = await newHost(earlier);
    await card.send("pinpad 1234 3000");
    await page.evaluate(() => window.enterPin());
    await new Promise((r) => setTimeout(r, 1500));
    process.kill(stopped, "SIGSTOP");
    const started = Date.now();
    try {
      const hung = await page.evaluate(() => window.inFlight);
      assert.equal(hung.code, "timeout", JSON.stringify(hung));
      assert.match(hung.message, /no sign of life for 20 s/);
      assert.ok(Date.now() - started < 30000, "the page is told within the relay's limit");
      assert.equal(await page.evaluate(() => window.card.closed), true);
      // The browser ends the stopped host once the relay lets it go.
      for (let i = 0; i < 100 && !gone(stopped); i++) await new Promise((r) => setTimeout(r, 100));
      assert.ok(gone(stopped), "the stopped host is ended");
    } finally {
      if (!gone(stopped)) process.kill(stopped, "SIGKILL");
    }

    // And the page goes on in a new session.
    await card.send("pinpad-off");
    const again = await page.evaluate(async (reader) => {
      await window.card.reconnect();
      const read = [await window.connectCard(window.card, reader), await window.card.ReadBasicData()];
      await window.card.DisconnectCard();
      await window.card.DisconnectDriver();
      return read;
    }, READER);
    assert.deepEqual(again, [0, 0]);
    await page.close();
  }, { pinpad: false });
});

// What the page's frames reported, once count of them have.
async function frameResults(page, count) {
  for (let i = 0; i < 300; i++) {
    const got = await page.evaluate(() => window.frameResults);
    if (got.length >= count) return got;
    await new Promise((r) => setTimeout(r, 100));
  }
  return page.evaluate(() => window.frameResults);
}

test(`${KIND}: a foreign page with ${SUBDOMAIN_FRAMES} frames of distinct sub-domains starts one host at most; the bank's page beside it is not held up`, async (t) => {
  const before = browser.hostStarts().length;
  const page = await browser.newPage();
  await page.goto("https://www.evil.example/frames.html");
  const results = await frameResults(page, SUBDOMAIN_FRAMES);
  assert.equal(results.length, SUBDOMAIN_FRAMES);
  assert.deepEqual([...new Set(results)], ["refused: " + REFUSED]);
  const started = browser.hostStarts().length - before;
  assert.ok(started <= 1, `${started} hosts for ${SUBDOMAIN_FRAMES} frames`);
  t.diagnostic(`${started} hosts for ${SUBDOMAIN_FRAMES} frames`);

  const bank = await browser.newPage();
  await bank.goto(`${DEMO_ORIGIN}/session.html`);
  const driver = await bank.evaluate(async () => {
    const card = await KelWebAtm.connect();
    const status = await card.ConnectDriver();
    card.close();
    return status;
  });
  assert.equal(driver, 0);
  await bank.close();
  await page.close();
});

test(`${KIND}: a frame gets a card session only when its top-level page is allowed too: not in a foreign page framing the bank's`, async () => {
  const before = browser.hostStarts().length;
  const page = await browser.newPage();
  await page.goto("https://www.evil.example/bank-framed.html");
  assert.deepEqual(await frameResults(page, 1), ["refused: " + REFUSED]);
  assert.ok(browser.hostStarts().length - before <= 1);
  await page.close();

  // The bank's own sub-domain framed by the bank's page: its top-level origin is known and allowed.
  const own = await browser.newPage();
  await own.goto(`${DEMO_ORIGIN}/framed-own.html`);
  assert.deepEqual(await frameResults(own, 1), ["connected"]);
  await own.close();
});

test(`${KIND}: a page that is left lets its card go: the next page of the tab gets a session at once, and the first, shown again, finds its card closed`, async (t) => {
  await withCard(async () => {
    const earlier = new Set(browser.hostPids());
    const page = await browser.newPage();
    const open = ([reader, connect]) =>
      window.session.then(async (word) => (word === "connected" ? eval(connect)(window.card, reader) : word));
    await page.goto(`${DEMO_ORIGIN}/a.html`);
    assert.equal(await page.evaluate(open, [READER, CONNECT]), 0);
    const hostA = await newHost(earlier);

    await page.goto(`${DEMO_ORIGIN}/b.html`);
    const started = Date.now();
    const b = await page.evaluate(async ([reader, connect]) => {
      const word = await window.session;
      if (word !== "connected") return [word];
      const status = await eval(connect)(window.card, reader);
      const read = await window.card.ReadBasicData();
      window.card.close();
      return [word, status, read];
    }, [READER, CONNECT]);
    assert.deepEqual(b, ["connected", 0, 0]);
    t.diagnostic(`page B connected its card ${Date.now() - started} ms after it loaded`);
    for (let i = 0; i < 50 && !gone(hostA); i++) await new Promise((r) => setTimeout(r, 100));
    assert.ok(gone(hostA), "page A's card host ended when A was left");

    // Back by the page's own history (a page shown from the cache fires no load to wait for).
    await page.evaluate(() => setTimeout(() => history.back(), 0));
    for (let i = 0; i < 100; i++) {
      await new Promise((r) => setTimeout(r, 100));
      const where = await page.evaluate(() => document.readyState === "complete" && location.pathname).catch(() => null);
      if (where === "/a.html") break;
    }
    const back = await page.evaluate(async ([reader, connect]) => {
      if (!window.restored) return "loaded again";
      const card = window.card;
      const r = { closed: card.closed, onclose: await window.closedWith };
      r.call = await card.ConnectDriver().then(String, (e) => e.code);
      await card.reconnect();
      r.again = await eval(connect)(card, reader);
      card.close();
      return r;
    }, [READER, CONNECT]);
    if (back === "loaded again") t.diagnostic("page A was loaded again, not shown from the back-forward cache");
    else assert.deepEqual(back, { closed: true, onclose: "closed", call: "closed", again: 0 });
    await page.close();
  }, { pinpad: false });
});

// What each page of a flood got, and the most card hosts of this browser
// running at once meanwhile. Chromium: popups a foreign page opens. Firefox:
// tabs the test opens (its driver serves the sites to pages it made only).
async function flood(origins) {
  const earlier = new Set(browser.hostPids());
  let most = 0;
  let watching = true;
  const watch = (async () => {
    while (watching) {
      most = Math.max(most, browser.hostPids().filter((p) => !earlier.has(p)).length);
      await new Promise((r) => setTimeout(r, 5));
    }
  })();
  const urls = origins.map((o) => o + "/page.html");
  let results;
  if (KIND === "chromium") {
    const opener = await browser.newPage();
    await opener.goto("https://opener.example/opener.html");
    await opener.evaluate((u) => window.openAll(u), urls);
    const context = opener.page.context();
    let popups = [];
    for (let i = 0; i < 600 && popups.length < urls.length; i++) {
      await new Promise((r) => setTimeout(r, 100));
      popups = context.pages().filter((p) => urls.includes(p.url()));
    }
    const answer = (p) => p.waitForFunction(() => window.result).then(() => p.evaluate(() => window.result));
    results = await Promise.all(popups.map(answer));
    await Promise.all(popups.map((p) => p.close()));
    await opener.close();
  } else {
    const pages = await Promise.all(urls.map(async (u) => {
      const page = await browser.newPage();
      await page.goto(u);
      return page;
    }));
    results = await Promise.all(pages.map((p) => p.evaluate(() => window.result)));
    await Promise.all(pages.map((p) => p.close()));
  }
  watching = false;
  await watch;
  return { results, most };
}

// Last in this file: the second flood fills the relay's verdicts for a minute.
test(`${KIND}: ${FLOOD_PAGES} top-level pages of one site's sub-domains start one host, of ${FLOOD_PAGES} sites few at once; the bank's page is not held up`, async (t) => {
  // The bank's page in a tab of its own: its card session opens.
  const bankConnects = async () => {
    const bank = await browser.newPage();
    await bank.goto(`${DEMO_ORIGIN}/session.html`);
    const word = await bank.evaluate(() => KelWebAtm.connect().then((c) => (c.close(), "connected"), (e) => e.code));
    await bank.close();
    return word;
  };
  assert.equal(await bankConnects(), "connected");

  // Seen from outside, a host that has said its refusal may still be ending
  // when the next one starts: of the sites, at most 4 are being answered
  // (the relay's own test counts exactly that), and 2 more may be on their way out.
  for (const [name, origins, most] of [["subdomains", floods.subdomains, 1], ["sites", floods.sites, 6]]) {
    const before = browser.hostStarts().length;
    const got = await flood(origins);
    const started = browser.hostStarts().length - before;
    t.diagnostic(`${name}: ${started} hosts started, at most ${got.most} running at once`);
    assert.equal(got.results.length, FLOOD_PAGES, name);
    assert.deepEqual([...new Set(got.results)], ["refused"], name);
    if (name === "subdomains") assert.equal(started, 1, name);
    else assert.ok(started <= 64, `${name}: ${started} hosts`);
    assert.ok(got.most <= most, `${name}: ${got.most} hosts at once`);
    assert.equal(await bankConnects(), "connected", `the bank's page after the ${name}`);
  }
});
