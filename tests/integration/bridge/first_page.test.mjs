// The first page: the bank's page is open before the extension is there (as
// a page given at the browser's start is, the browser installing the
// extension just after), in a real browser ($BRIDGE_BROWSER), headless,
// with the extension as the build packs it for that browser. The page that
// waits gets its answer once the extension comes, one that gave up gets it
// when it connects again, and after an update the page gets one answer.
// The card host is left out: its absence (no-host) is the relay's answer.
// $BRIDGE_BUILD: the build folder.
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";

import { DEMO_ORIGIN, demoFiles, launchBrowser } from "../../../dev/browser-drivers/drivers.mjs";

const KIND = process.env.BRIDGE_BROWSER;
const BUILD = process.env.BRIDGE_BUILD;
const sites = {
  [DEMO_ORIGIN]: {
    "/kelwebatm-bridge.js": demoFiles()["/kelwebatm-bridge.js"],
    "/session.html": { body: '<!doctype html><meta charset="utf-8"><script src="/kelwebatm-bridge.js"></script>' },
  },
};

// What connect() gets: its error's code (no-host: the relay answered).
const connect = (page, timeout) =>
  page.evaluate((t) => KelWebAtm.connect({ timeout: t }).then(() => "connected", (e) => e.code), timeout);

// The answers of the frame's content scripts to one hello, within a while.
const hellosAnswered = (page) =>
  page.evaluate(() => new Promise((resolve) => {
    const got = [];
    const channel = new MessageChannel();
    channel.port1.onmessage = (e) => got.push(JSON.parse(e.data));
    window.postMessage({ type: "kelwebatm-bridge-hello", attempt: "one", protocol: 2 }, "*", [channel.port2]);
    setTimeout(() => resolve(got.filter((m) => m.hello).length), 1500);
  }));

test(`${KIND}: a page open before the extension came gets its answer without a reload, and one answer after an update`, async () => {
  const browser = await launchBrowser(KIND, {
    hostPath: "/nonexistent/kelwebatm-bridge-host",
    sites,
    installLater: true,
    extension: path.join(BUILD, "web/extension", KIND),
  });
  try {
    const gaveUp = await browser.newPage();
    await gaveUp.goto(`${DEMO_ORIGIN}/session.html`);
    assert.equal(await connect(gaveUp, 300), "no-extension");
    const waiting = await browser.newPage();
    await waiting.goto(`${DEMO_ORIGIN}/session.html`);
    const waited = connect(waiting, 10000);
    await new Promise((r) => setTimeout(r, 300));
    await browser.install();
    assert.equal(await waited, "no-host", "the waiting page is answered");
    assert.equal(await connect(gaveUp, 3000), "no-host", "the page that gave up connects again");
    assert.equal(await hellosAnswered(gaveUp), 1);

    await browser.install();
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(await hellosAnswered(gaveUp), 1, "after the update: one answer, never two");
    assert.equal(await connect(gaveUp, 3000), "no-host");
  } finally {
    await browser.close();
  }
});
