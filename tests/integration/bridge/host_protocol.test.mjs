// The card host as the browsers drive it, without a browser: frames in and
// out over its pipes, the module loaded and run unchanged, the origin the
// "open" message names as the page's address. Needs only the built host and
// module (no card): $BRIDGE_HOST, $KELWEBATM_CONFIG.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import test from "node:test";
import vm from "node:vm";

const HOST = process.env.BRIDGE_HOST;
const SETTINGS = process.env.KELWEBATM_CONFIG;
const LIBRARY = process.env.BRIDGE_LIBRARY;
const REFERENCE = process.env.PAGE_REFERENCE;
// The product's one version, which the host and the module it loaded say at "ready".
const VERSION = JSON.parse(fs.readFileSync(path.join(path.dirname(LIBRARY), "package.json"), "utf8")).version;
const READY = { protocol: 1, host: VERSION, module: VERSION };

function frame(body) {
  const bytes = Buffer.isBuffer(body) ? body : Buffer.from(typeof body === "string" ? body : JSON.stringify(body));
  const head = Buffer.alloc(4);
  head.writeUInt32LE(bytes.length);
  return Buffer.concat([head, bytes]);
}

// One host process; send() writes frames, next() reads the next reply.
function startHost(env = {}) {
  const child = spawn(HOST, ["chrome-extension://test/"], {
    env: { ...process.env, KELWEBATM_CONFIG: SETTINGS, ...env },
    stdio: ["pipe", "pipe", "pipe"],
  });
  let buffer = Buffer.alloc(0);
  let waiting = [];
  const replies = [];
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  // A host that has ended takes no more: what is written then is lost, not a failure.
  child.stdin.on("error", () => {});
  child.stdout.on("data", (d) => {
    buffer = Buffer.concat([buffer, d]);
    while (buffer.length >= 4 && buffer.length >= 4 + buffer.readUInt32LE(0)) {
      const n = buffer.readUInt32LE(0);
      replies.push(JSON.parse(buffer.subarray(4, 4 + n).toString("utf8")));
      buffer = buffer.subarray(4 + n);
    }
    while (waiting.length && replies.length) waiting.shift()(replies.shift());
  });
  // A sanitizer's report fails the test whatever the exit status says.
  const exited = new Promise((resolve) => child.on("close", (code, signal) => resolve({ code, signal }))).then((r) => {
    assert.doesNotMatch(stderr, /Sanitizer|runtime error:/, "the host under the sanitizers:\n" + stderr);
    return r;
  });
  return {
    send: (...bodies) => child.stdin.write(Buffer.concat(bodies.map(frame))),
    raw: (bytes) => child.stdin.write(bytes),
    next: () => (replies.length ? Promise.resolve(replies.shift()) : new Promise((r) => waiting.push(r))),
    async ask(body) {
      this.send(body);
      return this.next();
    },
    end() {
      child.stdin.end();
      return exited;
    },
    exited,
    running: () => child.exitCode === null && child.signalCode === null,
    unread: () => replies.length,
    stderr: () => stderr,
    rest: () => buffer,
  };
}

async function openPage(origin) {
  const host = startHost();
  assert.deepEqual(await host.ask({ open: { origin } }), { ready: READY });
  return host;
}

// What a page may learn of a host that cannot serve it: a name and a word,
// no path, file name or setting (those go to the host's standard error). A
// settings file that lets no page in is no set-up either; the module is
// loaded only for an allowed page.
test("a host that cannot start tells the page why by name, and the operator the details", async () => {
  const dir = path.dirname(SETTINGS);
  const own = fs.mkdtempSync(path.join(os.tmpdir(), "bridge-settings-"));
  const file = (name, text) => {
    fs.writeFileSync(path.join(own, name), text);
    return path.join(own, name);
  };
  const pool = fs.readFileSync(SETTINGS, "utf8").split("\n").filter((l) => /^\s*(key_pool|session_key_head)\s*=/.test(l));
  const bank = { open: { origin: "https://webatm.bank.example" } };
  const cases = [
    [{ KELWEBATM_CONFIG: path.join(dir, "no-such-settings.conf") }, null, "no-settings", /no-such-settings\.conf/],
    [{ KELWEBATM_CONFIG: dir }, null, "no-settings", /is a folder/],
    [{ KELWEBATM_CONFIG: file("unknown.conf", "colour = blue\n") }, null, "no-settings", /allow no page/],
    [{ KELWEBATM_CONFIG: file("no-domain.conf", pool.join("\n") + "\n") }, null, "no-settings", /allow no page/],
    [{ KELWEBATM_CONFIG: file("bad-domain.conf", "allow_domain = https://bank.example/\n") }, null, "no-settings", /allow no page/],
    [{ KELWEBATM_MODULE: path.join(dir, "no-such-module.so") }, bank, "no-module", /no-such-module\.so: not found/],
  ];
  try {
    for (const [env, open, name, detail] of cases) {
      const host = startHost(env);
      if (open) host.send(open);
      const reply = await host.next();
      assert.equal(reply.error.name, name, JSON.stringify(env));
      assert.doesNotMatch(reply.error.message, /\/|\.conf|\.so|allow_domain|HOME/, JSON.stringify(reply));
      if (name === "no-settings") assert.match(reply.error.message, /reload the page/);
      // The browser writes the page's open and reads the answer: the host
      // waits for it to close the pipe, else the answer may be lost with the pipe.
      host.send(bank);
      await new Promise((r) => setTimeout(r, 300));
      assert.ok(host.running(), "the host stays until the browser has read its answer: " + JSON.stringify(env));
      assert.equal((await host.end()).code, 1);
      assert.match(host.stderr(), detail);
    }
    // A refused page is answered without the module, so it learns nothing of it either.
    const foreign = startHost({ KELWEBATM_MODULE: path.join(dir, "no-such-module.so") });
    assert.equal((await foreign.ask({ open: { origin: "https://evil.example" } })).error.name, "refused");
    assert.equal((await foreign.end()).code, 0);
  } finally {
    fs.rmSync(own, { recursive: true, force: true });
  }
});

test("an allowed page's session: calls, reads, writes and a batch by name", async () => {
  const host = await openPage("https://webatm.bank.example");
  const cases = [
    [{ id: 1, call: "GetComVersion" }, { id: 1, value: "1,0,0,2" }],
    [{ id: 2, set: "ReaderName", value: "Virtual PCD 00 01" }, { id: 2, value: null }],
    [{ id: "s", get: "ReaderName" }, { id: "s", value: "Virtual PCD 00 01" }],
    [{ id: 3, call: "SetReaderType", args: ["2"] }, { id: 3, value: 0 }],
    [{ id: 4, get: "ReaderType" }, { id: 4, value: 2 }],
    [{ id: 5, set: "ReaderType", value: 3 }, { id: 5, value: null }],
    [{ id: 6, call: "SetReaderType", args: ["9"] }, { id: 6, value: 5042 }],
    [{ id: 7, get: "ErrorInfo" }, { id: 7, value: "ReaderType is not valid. (5042)" }],
    [{ id: 8, has: "TAC" }, { id: 8, value: { method: false, property: true } }],
    [{ id: 9, has: "DoTransferTAC" }, { id: 9, value: { method: true, property: false } }],
    [
      { id: 10, batch: [{ get: "ReaderType" }, { set: "Amount", value: "1500" }, { get: "AccountNo3" }, { get: "Nope" }] },
      {
        id: 10,
        value: [
          { value: 3 },
          { value: null },
          { value: "0000000000000000" },
          { error: { name: "unknown-property", message: "no property named Nope" } },
        ],
      },
    ],
  ];
  for (const [request, reply] of cases) assert.deepEqual(await host.ask(request), reply, JSON.stringify(request));
  assert.deepEqual(await host.end(), { code: 0, signal: null });
  assert.equal(host.rest().length, 0, "nothing but frames on the host's output");
});

test("refusals name what was refused, and the module's own words come through", async () => {
  const host = await openPage("https://webatm.bank.example");
  const cases = [
    [{ id: 1, get: "PCode" }, "refused", "KEL WebATM: this property can only be written"],
    [{ id: 2, set: "CardNo", value: "1" }, "refused", "KEL WebATM: this property can only be read"],
    [{ id: 3, call: "connectcard" }, "unknown-method", "no method named connectcard"],
    [{ id: 4, call: "TAC" }, "unknown-method", "no method named TAC"],
    [{ id: 5, get: "DoTransferTAC" }, "unknown-property", "no property named DoTransferTAC"],
    [{ id: 6, call: "VerifyPIN", args: [{ pin: "1234" }] }, "bad-request", /argument 0 of VerifyPIN/],
    [{ id: 7, call: "ConnectCard", args: "x" }, "bad-request", /args must be a list/],
    [{ id: 8, get: "../ErrorInfo" }, "bad-request", /get needs a property name/],
    [{ id: 9, set: "Amount" }, "bad-request", /set needs a value/],
    [{ id: 10, batch: [{ batch: [] }] }, null, null],
    [{ id: 11, open: { origin: "https://bank.example" } }, "already-open", /one page/],
    [{ id: 12, frobnicate: 1 }, "bad-request", /one of call, get, set, has, batch/],
  ];
  for (const [request, name, message] of cases) {
    const reply = await host.ask(request);
    if (name === null) {
      assert.equal(reply.value[0].error.name, "bad-request", "a batch inside a batch");
      continue;
    }
    assert.equal(reply.error && reply.error.name, name, JSON.stringify(request) + " -> " + JSON.stringify(reply));
    if (message instanceof RegExp) assert.match(reply.error.message, message);
    else assert.equal(reply.error.message, message);
  }
  // A method's status is a value, not a refusal: the page reads it as in the browser.
  assert.deepEqual(await host.ask({ id: 13, call: "VerifyPIN", args: [] }), { id: 13, value: 0x80100004 | 0 });
  await host.end();
});

test("a page of another origin, or framed by one, is refused at open, and the host ends", async () => {
  const bank = "https://webatm.bank.example";
  const opens = [
    { origin: "https://evil.example" },
    { origin: "http://webatm.bank.example" },
    { origin: "https://bank.example.evil.example" },
    { origin: "https://evilbank.example" },
    { origin: "null" },
    { origin: bank, top: "https://evil.example" },
    { origin: bank, top: "null" },
    { origin: "https://evil.example", top: bank },
  ];
  for (const open of opens) {
    const host = startHost();
    const reply = await host.ask({ open });
    assert.equal(reply.error && reply.error.name, "refused", JSON.stringify(open));
    assert.match(reply.error.message, /^KEL WebATM: this page may not use the card\. .*reload the page/);
    // Nothing more is served; the host ends once the browser closes the pipe.
    host.send({ id: 1, call: "ConnectDriver" });
    await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(await host.end(), { code: 0, signal: null }, JSON.stringify(open));
    assert.equal(host.unread() + host.rest().length, 0, "no answer after the refusal: " + JSON.stringify(open));
    assert.match(host.stderr(), /not the allowed domain/);
  }
  // The extension learns whether the refused page's site has allowed pages
  // (then it holds back that origin alone); a site the origin is not under is no answer.
  const sites = [
    [{ origin: "http://webatm.bank.example", site: "bank.example" }, true],
    [{ origin: "https://evil.example", site: "evil.example" }, false],
    [{ origin: "https://bank.example.evil.example", site: "evil.example" }, false],
    [{ origin: "https://evil.example", site: "bank.example" }, false],
    [{ origin: "https://evilbank.example", site: "bank.example" }, false],
    [{ origin: "https://evil.example", site: 7 }, undefined],
  ];
  for (const [open, siteAllowed] of sites) {
    const host = startHost();
    const reply = await host.ask({ open });
    assert.equal(reply.error.name, "refused", JSON.stringify(open));
    assert.equal(reply.error.siteAllowed, siteAllowed, JSON.stringify(open));
    await host.end();
  }
  const sub = await openPage("https://login.bank.example");
  assert.deepEqual(await sub.ask({ id: 1, call: "GetComVersion" }), { id: 1, value: "1,0,0,2" });
  await sub.end();
  const framed = startHost();
  assert.deepEqual(await framed.ask({ open: { origin: "https://login.bank.example", top: bank } }), { ready: READY });
  assert.deepEqual(await framed.ask({ id: 1, call: "GetComVersion" }), { id: 1, value: "1,0,0,2" });
  await framed.end();
  const bad = startHost();
  assert.equal((await bad.ask({ open: { origin: bank, top: 7 } })).error.name, "bad-request");
  await bad.end();
});

test("bad and oversized messages get an answer, and the stream goes on", async () => {
  const host = startHost();
  assert.equal((await host.ask({ id: 1, get: "ErrorInfo" })).error.name, "not-open");
  assert.deepEqual(await host.ask({ open: { origin: "https://bank.example/\n" } }), {
    error: { name: "bad-request", message: "open needs the page's origin" },
  });
  assert.deepEqual((await host.ask({ open: { origin: "https://bank.example" } })).ready, READY);
  for (const body of ["{not json", "[1,2]", "\"text\"", ""]) {
    host.send(body);
    const reply = await host.next();
    assert.equal(reply.error.name, "bad-request", JSON.stringify(body));
    assert.equal(reply.id, null);
  }
  host.send({ id: 2, set: "ReaderName", value: "x".repeat(70 * 1024) });
  assert.equal((await host.next()).error.name, "too-large");
  host.send(Buffer.from([0xff, 0xfe, 0x7b]));
  assert.equal((await host.next()).error.name, "bad-request");
  assert.deepEqual(await host.ask({ id: 3, call: "GetComVersion" }), { id: 3, value: "1,0,0,2" });
  // A frame cut short: the host ends, with an error status, without a crash.
  const head = Buffer.alloc(4);
  head.writeUInt32LE(100);
  host.raw(Buffer.concat([head, Buffer.from("{\"id\":")]));
  assert.deepEqual(await host.end(), { code: 1, signal: null });
});

// The methods the reference, made from the module's method table, lists.
function referenceMethods() {
  const text = fs.readFileSync(REFERENCE, "utf8");
  const section = text.slice(text.indexOf("\n## Methods\n"), text.indexOf("\n## Properties\n"));
  return [...section.matchAll(/^\| `(\w+)` \|/gm)].map((m) => m[1]);
}

test("the page library's methods are the module's methods", async () => {
  const window = {};
  vm.runInNewContext(fs.readFileSync(LIBRARY, "utf8"), { window, console });
  const names = window.KelWebAtm.methods;
  const listed = referenceMethods();
  assert.ok(listed.length > 0, "no methods in the reference");
  assert.deepEqual([...names].sort(), [...listed].sort());
  const host = await openPage("https://bank.example");
  host.send(...names.map((name, i) => ({ id: i, has: name })));
  for (let i = 0; i < names.length; i++)
    assert.deepEqual(await host.next(), { id: i, value: { method: true, property: false } }, names[i]);
  await host.end();
});
