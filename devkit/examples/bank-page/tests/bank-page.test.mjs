// The example bank page against the developer kit's virtual card, as the
// bank's own tests would run it: `webatm-devkit run --allow
// https://webatm.bank.test -- npx playwright test`. The page is served at
// the bank's test origin by the browser itself (no server, no port); the
// bank's side is the kit's (`bank`), the customer the kit's PIN pad, card
// and hand at the plug-in's own windows (`windows`, on the browser's display).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { chromium, expect, firefox, test as base } from "@playwright/test";
import { bank, card, pinpad, windows } from "kel-webatm-devkit";

const ORIGIN = "https://webatm.bank.test";
const here = path.dirname(fileURLToPath(import.meta.url));
const LIBRARY = process.env.KELWEBATM_PAGE_LIBRARY || "/usr/share/kel-webatm/page-library/kelwebatm-bridge.js";
const SITE = {
  "/": path.join(here, "../index.html"),
  "/bank-page.js": path.join(here, "../bank-page.js"),
  "/kelwebatm-bridge.js": LIBRARY,
};

// The browsers of the machine, where the package put the extension: a
// profile of the test's own. Of Playwright's Chromium defaults, these four
// keep the machine's extensions out (--disable-default-apps too: it stops
// the extensions installed from the machine's folder).
const root = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
async function launch(browserName, profile) {
  if (browserName === "firefox")
    return firefox.launchPersistentContext(profile, {
      channel: "moz-firefox",
      executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr",
      headless: false,
    });
  return chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: false,
    args: root,
    ignoreDefaultArgs: ["--disable-extensions", "--disable-default-apps", "--disable-background-networking",
                        "--disable-component-extensions-with-background-pages"],
  });
}

// One browser and one page for all the tests of a browser, as one customer.
const test = base.extend({
  bankPage: [
    async ({ browserName }, use) => {
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), `bank-page-${browserName}-`));
      const context = await launch(browserName, profile);
      await context.route(`${ORIGIN}/**`, (route) => {
        const file = SITE[new URL(route.request().url()).pathname];
        return file ? route.fulfill({ path: file }) : route.fulfill({ status: 404, body: "not here" });
      });
      const page = context.pages()[0] || (await context.newPage());
      // The browser installs the extension on its first start: until then the library finds none.
      await expect
        .poll(async () => {
          await page.goto(`${ORIGIN}/`);
          return page.evaluate(() => KelWebAtm.connect({ timeout: 2000 }).then((c) => (c.close(), "ready"), (e) => e.code));
        }, { timeout: 60000, intervals: [1000] })
        .toBe("ready");
      await use(page);
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
    { scope: "worker" },
  ],
});
test.describe.configure({ mode: "serial" });

// The bank's records of this card (the default profile).
const CARD_NO = "9A510000001234567890123400000001";
const ACCOUNT = "0050123456789012";
let counter = 0;
// A transfer's inputs, fresh from the bank's server each time.
function transferInputs() {
  counter += 1;
  return {
    PCode: "2500", Amount: "1500", FdId: String(10000000 + counter), FdChkCode: String(20000000 + counter),
    ServerDateTime: "20240501093000", AccountNo: ACCOUNT, InBankNo: "00800000", InAccountNo: "0080444455556666",
  };
}
const opened = (s) => ({ nono: s.nono, SessionKey: s.encryptedSessionKey });
// What the server checks of a transfer the page sent back.
const sealed = (s, t) => ({ sessionKey: s.sessionKey, AccountNo: ACCOUNT, TAC: t.TAC, IccSeqNo: t.IccSeqNo,
                            SessionTAC: t.SessionTAC, EncOutAccountNo: t.EncOutAccountNo });

test("the page reads the card in the kit's reader", async ({ bankPage }) => {
  const read = await bankPage.evaluate(() => bankPage.connect());
  expect(read).toMatchObject({ status: 0, CardNo: CARD_NO, AccountNo0: ACCOUNT });
  expect(read.readers).toEqual(["Virtual PCD 00 00", "Virtual PCD 00 01"]);
});

test("the login TAC is the one the bank computes, and not another card's", async ({ bankPage }) => {
  const s = await bank.sessionKey();
  const login = await bankPage.evaluate((o) => bankPage.login(o), opened(s));
  expect(login.status).toBe(0);
  const sent = { sessionKey: s.sessionKey, cardNo: login.CardNo, SessionTAC: login.SessionTAC,
                 accounts: [0, 1, 2, 3, 4, 5, 6, 7].map((i) => login[`AccountNo${i}`]) };
  expect(await bank.checkLogin(sent)).toEqual({ ok: true, mismatches: [] });
  expect((await bank.checkLogin({ ...sent, cardNo: "9A510000001234567890123400000002" })).ok).toBe(false);
});

test("a transfer on the PIN-pad reader is sealed as the bank checks it", async ({ bankPage }) => {
  const s = await bank.sessionKey();
  await pinpad.type("1234", 500);
  await pinpad.confirm("yes", 500);
  const t = await bankPage.evaluate(([o, i]) => bankPage.transfer(o, i), [opened(s), transferInputs()]);
  expect(t).toMatchObject({ status: 0 });
  expect(await bank.checkTransaction(sealed(s, t))).toEqual({ ok: true, mismatches: [] });
  // A page that swapped the payer's account is caught.
  expect((await bank.checkTransaction({ sessionKey: s.sessionKey, AccountNo: "0050123456789029", TAC: t.TAC,
                                        SessionTAC: t.SessionTAC, EncOutAccountNo: t.EncOutAccountNo })).mismatches)
    .toEqual(["EncOutAccountNo"]);
});

test("the customer cancels on the reader: the page is told, nothing is sealed", async ({ bankPage }) => {
  const s = await bank.sessionKey();
  await pinpad.type("1234", 500);
  await pinpad.confirm("cancel", 500);
  const t = await bankPage.evaluate(([o, i]) => bankPage.transfer(o, i), [opened(s), transferInputs()]);
  expect(t.status).toBe(5036);  // KelWebAtm.Status.UserCancel
  expect(t.TAC).toBeUndefined();
});

// An ordinary reader (reader type 1): the page gives the PIN, and the plug-in's
// own window asks the customer to pull the card out, put it back and confirm.
// A pad set above stays until it is turned off, and a PIN-pad reader asks its
// own confirmation of the TAC whatever reader type the page names: the one
// answered "cancel" above would cancel the transfer confirmed in the window.
const onOrdinaryReader = { readerType: 1, pin: "1234" };

test("the customer cancels in the plug-in's window: the page is told, nothing is sealed", async ({ bankPage }) => {
  await pinpad.off();
  const s = await bank.sessionKey();
  const customer = windows.cancel(300);
  const t = await bankPage.evaluate(([o, i, r]) => bankPage.transfer(o, i, r),
                                    [opened(s), transferInputs(), onOrdinaryReader]);
  expect(await customer).toMatch(/^cancelled: /);
  expect(t.status).toBe(5036);  // KelWebAtm.Status.UserCancel
  expect(t.TAC).toBeUndefined();
});

test("a transfer confirmed in the plug-in's window is sealed as the bank checks it", async ({ bankPage }) => {
  await pinpad.off();
  const s = await bank.sessionKey();
  const customer = windows.pull(300).then(() => windows.confirm());
  const t = await bankPage.evaluate(([o, i, r]) => bankPage.transfer(o, i, r),
                                    [opened(s), transferInputs(), onOrdinaryReader]);
  expect(await customer).toMatch(/^confirmed: /);
  expect(t).toMatchObject({ status: 0 });
  expect(await bank.checkTransaction(sealed(s, t))).toEqual({ ok: true, mismatches: [] });
});

test("a card pulled out is told to the page, and read again once it is back", async ({ bankPage }) => {
  await card.remove();
  try {
    const gone = await bankPage.evaluate(() => bankPage.connect());
    expect(gone).toMatchObject({ step: "ConnectCard", status: 5013 });  // KelWebAtm.Status.NoCard
  } finally {
    await card.insert();
  }
  await expect.poll(async () => (await bankPage.evaluate(() => bankPage.connect())).status, { timeout: 10000 }).toBe(0);
});
