// A bank page's script typed against kelwebatm-bridge.d.ts: it must compile,
// and each line marked @ts-expect-error must be refused (tsc fails on a
// marked line that compiles).
/// <reference path="../../../web/page-library/kelwebatm-bridge.d.ts" />

async function transfer(pin: string): Promise<{ TAC: string; IccSeqNo: string }> {
  const card: KelWebAtm.Card = await KelWebAtm.connect({ timeout: 3000 });
  card.onclose = (e: KelWebAtm.Error) => console.log(e.code === "host-exited", e.message);
  const version: string = await card.GetComVersion();
  const status: number = await card.ConnectDriver();
  await card.SetReaderType("1");
  await card.ChangePIN("1234", "5678");
  await card.DoApplyTAC("a", "b", "c", "d");
  const count: number = await card.get("ReaderCount");
  const text: string = await card.get("ErrorInfo");
  await card.set("Amount", "1500");
  await card.set("ReaderType", 3);
  const { TAC, IccSeqNo } = await card.getAll(["TAC", "IccSeqNo"]);
  const results = await card.batch([{ call: "ReadBasicData" }, { get: "CardNo" }, { set: "PCode", value: "2525" }]);
  for (const r of results) if ("error" in r) console.log(r.error.code);
  const has: { method: boolean; property: boolean } = await card.has("TAC");
  if (card.transport === "bridge" && !card.closed) await card.reconnect();
  console.log(version, status, count, text, has, KelWebAtm.methods.length);

  // @ts-expect-error a PIN is needed
  await card.VerifyPIN();
  // @ts-expect-error two PINs, not one
  await card.ChangePIN("1234");
  // @ts-expect-error CardNo is read only
  await card.set("CardNo", "1");
  // @ts-expect-error PCode is write only
  await card.get("PCode");
  // @ts-expect-error no such method
  await card.ConnectCardd();
  // @ts-expect-error ReaderCount is a number
  const wrong: string = await card.get("ReaderCount");
  // @ts-expect-error not a code the library gives
  const code: KelWebAtm.ErrorCode = "no-such-code";
  // @ts-expect-error a batch holds no batch
  await card.batch([{ batch: [] }]);
  console.log(wrong, code, pin);
  return { TAC, IccSeqNo };
}
transfer("1234");
