// What a browser learns from the extension's archive, read as the browser
// reads it (node extension-facts.mjs FILE.crx|FILE.xpi): one JSON line with
// the Chromium ID of a CRX's signing key (null for an .xpi) and the
// archive's manifest.json.
import crypto from "node:crypto";
import fs from "node:fs";

const file = process.argv[2];
const bytes = fs.readFileSync(file);

function varint(b, at) {
  let v = 0, shift = 0;
  for (;;) {
    const byte = b[at.i++];
    v += (byte & 0x7f) * 2 ** shift;
    if (!(byte & 0x80)) return v;
    shift += 7;
  }
}
// field number -> [values] of a protobuf message's length-delimited fields
function fields(b) {
  const out = {};
  for (const at = { i: 0 }; at.i < b.length; ) {
    const tag = varint(b, at);
    if ((tag & 7) !== 2) throw new Error("not a CRX3 header");
    const length = varint(b, at);
    (out[Math.floor(tag / 8)] ||= []).push(b.subarray(at.i, at.i + length));
    at.i += length;
  }
  return out;
}

let zip = bytes;
let id = null;
if (bytes.subarray(0, 4).toString("latin1") === "Cr24") {
  if (bytes.readUInt32LE(4) !== 3) throw new Error(file + ": not CRX version 3");
  const headerSize = bytes.readUInt32LE(8);
  const header = fields(bytes.subarray(12, 12 + headerSize));
  const proof = fields(header[2][0]);
  const publicKey = proof[1][0];
  const digest = crypto.createHash("sha256").update(publicKey).digest("hex").slice(0, 32);
  id = [...digest].map((c) => String.fromCharCode(97 + parseInt(c, 16))).join("");
  const signed = Buffer.alloc(4);
  signed.writeUInt32LE(header[10000][0].length);
  const verifier = crypto.createVerify("sha256");
  verifier.update(Buffer.concat([Buffer.from("CRX3 SignedData\0", "latin1"), signed, header[10000][0], bytes.subarray(12 + headerSize)]));
  if (!verifier.verify(crypto.createPublicKey({ key: publicKey, format: "der", type: "spki" }), proof[2][0]))
    throw new Error(file + ": the signature does not verify");
  zip = bytes.subarray(12 + headerSize);
}
// The central directory's entry for manifest.json, then its local header.
const end = zip.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
let at = zip.readUInt32LE(end + 16);
let manifest = null;
for (let n = zip.readUInt16LE(end + 10); n > 0; n--) {
  const nameLength = zip.readUInt16LE(at + 28);
  const name = zip.subarray(at + 46, at + 46 + nameLength).toString("utf8");
  if (name === "manifest.json") {
    if (zip.readUInt16LE(at + 10) !== 0) throw new Error(file + ": manifest.json is compressed");
    const local = zip.readUInt32LE(at + 42);
    const start = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
    manifest = JSON.parse(zip.subarray(start, start + zip.readUInt32LE(at + 24)).toString("utf8"));
  }
  at += 46 + nameLength + zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
}
if (!manifest) throw new Error(file + ": no manifest.json");
console.log(JSON.stringify({ id, manifest }));
