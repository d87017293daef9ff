// The example bank's web-ATM page. Each step is a function its buttons call
// and its tests call too; each answers what the page would send its server:
// {status, message, ...values}. The server's side (the key index, the
// session key, the checks) is not here: it is the bank's.
"use strict";

const bankPage = (() => {
  let card = null;

  // A method's status and the message that came with it, then the values asked for.
  async function call(name, args, reads = []) {
    const status = await card[name](...args);
    const answer = { step: name, status, message: card.lastMessage };
    if (status === 0 && reads.length) Object.assign(answer, await card.getAll(reads));
    return answer;
  }

  const accounts = ["AccountNo0", "AccountNo1", "AccountNo2", "AccountNo3", "AccountNo4", "AccountNo5", "AccountNo6",
                    "AccountNo7"];

  // The extension and its card program, the readers, the card and its data.
  async function connect(reader = "Virtual PCD 00 00") {
    if (card) card.close();
    card = await KelWebAtm.connect();
    const driver = await call("ConnectDriver", []);
    if (driver.status !== 0) return driver;
    const listed = await call("ListReadersName", [], ["ReaderCount", "Reader0", "Reader1"]);
    if (listed.status !== 0) return listed;
    await card.set("ReaderName", reader);
    const connected = await call("ConnectCard", []);
    if (connected.status !== 0) return connected;
    const readers = [listed.Reader0, listed.Reader1].slice(0, listed.ReaderCount);
    return { ...(await call("ReadBasicData", [], ["CardNo", "IssuerBankNo", ...accounts])), readers };
  }

  // The session the server opened: its key index and its encrypted session key.
  async function session({ nono, SessionKey }) {
    await card.set("nono", nono);
    await card.set("SessionKey", SessionKey);
  }

  async function login(opened) {
    await session(opened);
    return call("DoLoginTAC", [], ["SessionTAC", "CardNo", ...accounts]);
  }

  // A transfer the server gave the inputs of; the PIN "" on a PIN-pad reader (the customer types it there).
  async function transfer(opened, inputs, { readerType = 2, pin = "" } = {}) {
    await session(opened);
    const typed = await call("SetReaderType", [readerType]);
    if (typed.status !== 0) return typed;
    for (const [name, value] of Object.entries(inputs)) await card.set(name, value);
    return call("DoTransferTAC", [pin], ["TAC", "IccSeqNo", "EncOutAccountNo", "SessionTAC"]);
  }

  // The page's buttons, for a person trying it by hand: the server's values come in the query.
  addEventListener("DOMContentLoaded", () => {
    const q = Object.fromEntries(new URLSearchParams(location.search));
    const show = (p) => p.then((a) => (document.getElementById("answer").textContent = JSON.stringify(a, null, 2)),
                               (e) => (document.getElementById("answer").textContent = String(e)));
    document.getElementById("connect").onclick = () => show(connect(q.reader));
    document.getElementById("login").onclick = () => show(login(q));
    document.getElementById("transfer").onclick = () =>
      show(transfer(q, { PCode: "2500", Amount: "1500", FdId: q.FdId, FdChkCode: q.FdChkCode,
                         ServerDateTime: q.ServerDateTime, AccountNo: q.AccountNo, InBankNo: q.InBankNo,
                         InAccountNo: q.InAccountNo }));
  });

  return { connect, login, transfer };
})();
