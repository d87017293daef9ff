// The page library's declarations as a page author's compiler reads them
// (tsc --strict): each right form compiles, each wrong form is refused.
// All cases are compiled in one program, one file each, against the module
// form of kelwebatm-bridge.d.ts; page_with_declarations.ts checks the
// global (classic script) form.
// $TYPESCRIPT: the typescript package's folder.
import assert from "node:assert/strict";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";
import { test } from "node:test";

const here = path.dirname(fileURLToPath(import.meta.url));
const ts = createRequire(import.meta.url)(process.env.TYPESCRIPT);
const declarations = path.resolve(here, "../../../web/page-library/kelwebatm-bridge.d.ts");

// [what, code in an async function with `card: Card`, whether it compiles]
const CASES = [
  ["a method with its argument", `const s: number = await card.VerifyPIN("1234");`, true],
  ["GetComVersion answers text", `const v: string = await card.GetComVersion();`, true],
  ["a PIN is needed", `await card.DoTransferTAC();`, false],
  ["two PINs, not one", `await card.ChangePIN("1234");`, false],
  ["GetAtmCode takes three", `await card.GetAtmCode("a");`, false],
  ["no such method", `await card.ConnectCardd();`, false],
  ["a reader type read back goes to SetReaderType", `await card.SetReaderType(await card.get("ReaderType") as ReaderType);`, true],
  ["SetReaderType takes the reader type's text", `await card.SetReaderType("2");`, true],
  ["no reader type 4", `await card.SetReaderType("4");`, false],
  ["ReaderType reads as a number", `const n: number = await card.get("ReaderType");`, true],
  ["ReaderCount is no text", `const t: string = await card.get("ReaderCount");`, false],
  ["Amount is a text", `await card.set("Amount", "1500");`, true],
  ["Amount is not a number", `await card.set("Amount", 1500);`, false],
  ["CardNo is read only", `await card.set("CardNo", "1");`, false],
  ["PCode is write only", `await card.get("PCode");`, false],
  ["EncTAC is not on the page", `await card.get("EncTAC");`, false],
  ["getAll's names keep their types",
   `const r = await card.getAll(["TAC", "AccountCount"]); const t: string = r.TAC; const n: number = r.AccountCount;`, true],
  ["getAll gives only what was asked", `const r = await card.getAll(["TAC"]); r.IccSeqNo;`, false],
  ["a batch's results have their requests' types",
   `const [a, b, c] = await card.batch([{ call: "ReadBasicData" }, { get: "CardNo" }, { set: "PCode", value: "2525" }]);
    if ("value" in a) { const s: number = a.value; } if ("value" in b) { const t: string = b.value; }
    if ("value" in c) { const nothing: null = c.value; } if ("error" in b) { const code: ErrorCode = b.error.code; }`, true],
  ["a batch slot's value is not another type",
   `const [b] = await card.batch([{ get: "CardNo" }]); if ("value" in b) { const n: number = b.value; }`, false],
  ["a batch's value must be read after its check", `const [b] = await card.batch([{ get: "CardNo" }]); b.value;`, false],
  ["a batch's set of a number to Amount", `await card.batch([{ set: "Amount", value: 1500 }]);`, false],
  ["a batch's transfer without its PIN", `await card.batch([{ call: "DoTransferTAC" }]);`, false],
  ["a batch's GetAtmCode with one of three", `await card.batch([{ call: "GetAtmCode", args: ["a"] }]);`, false],
  ["a batch's GetAtmCode with its three", `await card.batch([{ call: "GetAtmCode", args: ["a", "b", "c"] }]);`, true],
  ["a batch holds no batch", `await card.batch([{ batch: [] }]);`, false],
  ["a batch built beforehand", `const list: Request[] = [{ get: "TAC" }]; const r = await card.batch(list);`, true],
  ["statuses by name", `const s = await card.VerifyPIN("1"); if (s === Status.PinError) card.lastMessage?.length;`, true],
  ["the PC/SC codes by their names", `const n: -2146435068 = Status.SCARD_E_INVALID_PARAMETER;`, true],
  ["no such status", `Status.PinErr;`, false],
  ["the close event", `card.addEventListener("close", (e) => console.log(e.code));`, true],
  ["only the close event", `card.addEventListener("open", () => {});`, false],
  ["a card event names its reader", `card.addEventListener("cardremoved", (e) => console.log(e.reader.length));`, true],
  ["a card event is no error", `card.addEventListener("cardinserted", (e) => console.log(e.code));`, false],
  ["the versions", `const v: string = version; const e: string | null = card.versions.extension;`, true],
  ["an error code the library does not give", `const c: ErrorCode = "no-such-code";`, false],
  ["the update errors are codes", `const c: ErrorCode[] = ["update-library", "update-extension", "update-host", "bad-value"];`, true],
  ["a batch slot with a get and a set", `await card.batch([{ get: "CardNo", set: "PCode", value: "1" }]);`, false],
  ["a batch slot with a call and a get", `await card.batch([{ call: "ReadBasicData", get: "CardNo" }]);`, false],
  ["a close carries its reason", `card.onclose = (e) => { const r: CloseReason | undefined = e.reason; };`, true],
  ["an update error names its part and versions",
   `try { await connect(); } catch (e) { if (e instanceof KelWebAtmError && e.part) { const p: "library" | "extension" | "host" = e.part; e.versions?.host; } }`, true],
  ["what to tell the customer", `const d = describe(await card.VerifyPIN("1"), "en"); const t: string = d.text; const a: CustomerAction = d.action;`, true],
  ["describe takes an error", `try { await connect(); } catch (e) { if (e instanceof KelWebAtmError) describe(e).text; }`, true],
  ["a code's one name", `const n: StatusName | null = statusName(5035);`, true],
  ["an alias is no code's own name", `const n: StatusName = "SCARD_W_REMOVED_CARD";`, false],
  ["every version without a card", `const v = await versions(); const m: string | null = v.module; v.error?.code;`, true],
];

const PRELUDE = `import { connect, describe, statusName, versions, Status, version, Error as KelWebAtmError, type Card,
  type CloseReason, type CustomerAction, type ErrorCode, type ReaderType, type Request, type StatusName } from "kelwebatm-bridge";
export async function page(): Promise<void> {
  const card: Card = await connect({ timeout: 3000 });
`;

test("the declarations take the right forms and refuse the wrong ones", () => {
  const files = new Map(CASES.map(([, code], i) => [path.join(here, `case${i}.ts`), `${PRELUDE}${code}\n}\n`]));
  const options = {
    strict: true,
    noEmit: true,
    target: ts.ScriptTarget.ES2020,
    module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.Bundler,
    lib: ["lib.es2020.d.ts", "lib.dom.d.ts"],
    noUnusedLocals: false,
    paths: { "kelwebatm-bridge": [declarations] },
    types: [],
  };
  const host = ts.createCompilerHost(options);
  const readFile = host.readFile.bind(host);
  const fileExists = host.fileExists.bind(host);
  host.readFile = (f) => files.get(path.resolve(f)) ?? readFile(f);
  host.fileExists = (f) => files.has(path.resolve(f)) || fileExists(f);
  const getSourceFile = host.getSourceFile.bind(host);
  host.getSourceFile = (f, version) =>
    files.has(path.resolve(f)) ? ts.createSourceFile(f, files.get(path.resolve(f)), version) : getSourceFile(f, version);
  const program = ts.createProgram([...files.keys()], options, host);
  const global = ts.getPreEmitDiagnostics(program).filter((d) => !d.file || !files.has(path.resolve(d.file.fileName)));
  assert.deepEqual(global.map((d) => ts.flattenDiagnosticMessageText(d.messageText, "\n")), [], "the declarations themselves");
  const wrong = [];
  [...files.keys()].forEach((file, i) => {
    const [what, code, compiles] = CASES[i];
    const found = ts.getPreEmitDiagnostics(program, program.getSourceFile(file));
    if (compiles && found.length)
      wrong.push(`${what}: refused (${code}): ${ts.flattenDiagnosticMessageText(found[0].messageText, " ")}`);
    if (!compiles && !found.length) wrong.push(`${what}: compiles (${code})`);
  });
  assert.deepEqual(wrong, []);
});
