/// <reference path="../kelwebatm-bridge.d.ts" />
// A bank's transfer page in TypeScript, with the classic script
// (kelwebatm-bridge.js) loaded before it: a PIN-pad reader, every input in
// one batch, the customer told what happened in their words, and the seals
// sent to the bank's server. `tsc --strict` compiles it as it stands.

// What the bank's page around it gives.
declare const keyIndexFromServer: string;
declare const sessionKeyFromServer: string;
declare const pinTypedByTheCustomer: string;
declare function sendToServer(values: { [name: string]: string }): void;
declare function showToCustomer(text: string): void;

// A status the page cannot go on from, with the customer's text.
class Stopped extends Error {
  constructor(readonly status: number) {
    super(status + ": " + KelWebAtm.describe(status, "zh-TW").text);
  }
}

function check(status: number): void {
  if (status !== KelWebAtm.Status.Success) throw new Stopped(status);
}

async function transfer(): Promise<void> {
  const card: KelWebAtm.Card = await KelWebAtm.connect();
  // Told only when the session ends while nothing waits; a waiting call's rejection tells it otherwise.
  card.addEventListener("close", (e) => showToCustomer(e.reason + ": " + KelWebAtm.describe(e, "zh-TW").text));

  check(await card.ConnectDriver());
  check(await card.ListReadersName());
  await card.set("ReaderName", await card.get("Reader0"));
  const [readerType, connected] = await card.batch([{ call: "SetReaderType", args: ["2"] }, { call: "ConnectCard" }]);
  for (const slot of [readerType, connected]) {
    if ("error" in slot) throw slot.error;
    check(slot.value);
  }
  check(await card.ReadBasicData());
  const { AccountNo0 } = await card.getAll(["AccountNo0"]);

  const written = await card.batch([
    { set: "nono", value: keyIndexFromServer }, { set: "SessionKey", value: sessionKeyFromServer },
    { set: "PCode", value: "2525" }, { set: "Amount", value: "1500" },
    { set: "FdId", value: "00000001" }, { set: "FdChkCode", value: "12345678" },
    { set: "ServerDateTime", value: "20261224093000" }, { set: "AccountNo", value: AccountNo0 },
    { set: "InBankNo", value: "00700000" }, { set: "InAccountNo", value: "0000123456789012" },
  ]);
  for (const slot of written) if ("error" in slot) throw slot.error;

  // On the reader's PIN pad the customer types the PIN: the page's is not used.
  const status = await card.DoTransferTAC(pinTypedByTheCustomer);
  if (status === KelWebAtm.Status.UserCancel || status === KelWebAtm.Status.UserTimeout) {
    card.close();
    return showToCustomer(KelWebAtm.describe(status, "zh-TW").text);
  }
  check(status);
  const sealed = await card.getAll(["TAC", "IccSeqNo", "EncOutAccountNo", "SessionTAC"]);
  card.close();
  sendToServer({ AccountNo: AccountNo0, ...sealed });
}

transfer().catch((e: unknown) => {
  if (e instanceof KelWebAtm.Error) showToCustomer(e.code + ": " + KelWebAtm.describe(e, "zh-TW").text);
  else showToCustomer(e instanceof Error ? e.message : String(e));
});
