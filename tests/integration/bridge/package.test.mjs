// The page library as a bank's web project takes it: `npm pack` of
// web/page-library, the packed file installed into a scratch project (no
// registry: the tarball is ours and has no dependencies), a transfer page
// importing it as an ES module compiled with tsc --strict through the
// package's exports, and the module itself loaded by its package name.
// $TYPESCRIPT: the typescript package's folder; $NPM: npm.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";

const here = path.dirname(fileURLToPath(import.meta.url));
const library = path.resolve(here, "../../../web/page-library");
const packageJson = JSON.parse(fs.readFileSync(path.join(library, "package.json"), "utf8"));

const TRANSFER_PAGE = `import { connect, Status, version, Error as CardError } from "kelwebatm-bridge";

export async function transfer(pin: string, server: { nono: string; SessionKey: string }): Promise<string> {
  let card;
  try {
    card = await connect();
  } catch (e) {
    if (e instanceof CardError && e.code === "no-extension") return "install the KEL WebATM extension";
    throw e;
  }
  card.addEventListener("close", (e) => console.log("card session closed:", e.code));
  const check = (status: number) => {
    if (status !== Status.Success) throw new globalThis.Error(status + ": " + card.lastMessage);
  };
  check(await card.ConnectDriver());
  check(await card.ListReadersName());
  await card.set("ReaderName", await card.get("Reader0"));
  check(await card.SetReaderType("1"));
  check(await card.ConnectCard());
  check(await card.ReadBasicData());
  const { AccountNo0 } = await card.getAll(["AccountNo0"]);
  await card.batch([
    { set: "nono", value: server.nono }, { set: "SessionKey", value: server.SessionKey },
    { set: "PCode", value: "2525" }, { set: "Amount", value: "1500" }, { set: "AccountNo", value: AccountNo0 },
  ]);
  const status = await card.DoTransferTAC(pin);
  if (status === Status.PinError) return "PIN error: " + card.lastMessage;
  check(status);
  const { TAC, IccSeqNo } = await card.getAll(["TAC", "IccSeqNo"]);
  return version + " " + card.versions.module + " " + TAC + IccSeqNo;
}
`;

test("npm pack, install into a scratch project, compile an ES-module transfer page with tsc --strict", () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "page-library-package-"));
  try {
    const run = (cmd, args, cwd) => execFileSync(cmd, args, { cwd, encoding: "utf8", env: { ...process.env, npm_config_cache: path.join(work, "npm-cache") } });
    const packed = JSON.parse(run(process.env.NPM, ["pack", library, "--json", "--pack-destination", work], work));
    const tarball = path.join(work, packed[0].filename);
    assert.equal(packed[0].version, packageJson.version);
    const files = packed[0].files.map((f) => f.path).sort();
    assert.deepEqual(files, ["CHANGELOG.md", "LICENSE", "README.md", "kelwebatm-bridge.d.ts", "kelwebatm-bridge.js",
                             "kelwebatm-bridge.mjs", "package.json"]);
    // The product's terms, as packaging/copyright says them; the module alone may be dropped by a bundler.
    const copyright = fs.readFileSync(path.resolve(here, "../../../packaging/copyright"), "utf8");
    assert.equal(packageJson.license, "UNLICENSED");
    assert.match(copyright, /^License: all-rights-reserved$/m);
    assert.match(fs.readFileSync(path.join(library, "LICENSE"), "utf8"), /All rights are reserved/);
    assert.deepEqual(packageJson.sideEffects, ["./kelwebatm-bridge.js"]);
    assert.ok(packageJson.engines.node);

    const project = path.join(work, "bank-site");
    fs.mkdirSync(project);
    fs.writeFileSync(path.join(project, "package.json"), JSON.stringify({ name: "bank-site", private: true, type: "module" }));
    run(process.env.NPM, ["install", "--offline", "--no-audit", "--no-fund", "--loglevel=error", tarball], project);
    fs.writeFileSync(path.join(project, "transfer.ts"), TRANSFER_PAGE);
    fs.writeFileSync(path.join(project, "tsconfig.json"), JSON.stringify({
      compilerOptions: { strict: true, target: "es2020", module: "nodenext", moduleResolution: "nodenext",
                         lib: ["es2020", "dom"], outDir: "out", types: [] },
      files: ["transfer.ts"],
    }));
    run(process.execPath, [path.join(process.env.TYPESCRIPT, "bin/tsc"), "-p", project], project);
    assert.ok(fs.existsSync(path.join(project, "out/transfer.js")));

    // The installed module loads by its name and says its version and statuses.
    const said = run(process.execPath, ["--input-type=module", "-e",
      `import * as K from "kelwebatm-bridge"; console.log(JSON.stringify([K.version, K.Status.PinError, K.methods.length,
        K.statusName(5035), K.describe(5013, "en").action]));`], project);
    assert.deepEqual(JSON.parse(said), [packageJson.version, 5031, 28, "CardChanged", "insert-card"]);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});
