// The JavaScript helper inside a kit: the card and the pad through it, and
// the bank side's checks catching a changed value. Run under webatm-devkit run.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { card, pinpad, bank } from "../../../devkit/js/webatm-devkit.mjs";

const webatm = process.env.WEBATM;
const module = process.env.MODULE;
// One webatm session; the answers to the lines, the closing disconnects left out.
const session = (lines) =>
  execFileSync(webatm, ["--module", module], {
    input: [...lines, "mth DisconnectCard", "mth DisconnectDriver"].join("\n") + "\n",
    encoding: "utf8",
    stdio: ["pipe", "pipe", "ignore"],
  })
    .trim()
    .split("\n")
    .slice(0, -2);

test("the card goes out and back in through the helper", async () => {
  assert.equal(await card.remove(), "removed");
  assert.match(await card.status(), /^removed/);
  assert.equal(await card.insert(), "inserted");
  assert.equal(await pinpad.type("1234", 10), "pinpad set");
  assert.equal(await pinpad.off(), "pinpad off");
});

test("a login TAC from the module passes the bank's check, another card's does not", async () => {
  const s = await bank.sessionKey();
  const got = session(['mth ConnectDriver', 'set ReaderName "Virtual PCD 00 00"', "mth ConnectCard", "mth ReadBasicData",
    `set nono ${s.nono}`, `set SessionKey ${s.encryptedSessionKey}`, "mth DoLoginTAC", "get CardNo",
    ...[0, 1, 2, 3, 4, 5, 6, 7].map((i) => `get AccountNo${i}`), "get SessionTAC"]).slice(-10);
  const login = { sessionKey: s.sessionKey, cardNo: got[0], accounts: got.slice(1, 9), SessionTAC: got[9] };
  assert.deepEqual(await bank.checkLogin(login), { ok: true, mismatches: [] });
  assert.deepEqual(await bank.checkLogin({ ...login, cardNo: "9A510000001234567890123400000002" }),
    { ok: false, mismatches: ["SessionTAC"] });
  await assert.rejects(bank.checkLogin({ ...login, sessionKey: "short" }), /16 characters/);
});
