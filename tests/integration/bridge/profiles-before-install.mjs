// The customer's profiles of before the install (./run package-test runs
// this before it installs the package): Chromium and Firefox each started
// once on two profiles of their own in DIR and closed again, headless (there is
// no display yet; a profile is the same either way), with nothing of the
// package on the machine.
//   node profiles-before-install.mjs DIR
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { launchCustomerBrowser } from "../../../dev/browser-drivers/customer.mjs";

const dir = process.argv[2];
if (!dir) {
  console.error("usage: node profiles-before-install.mjs DIR");
  process.exit(2);
}
let status = "";
try {
  status = execFileSync("dpkg-query", ["-W", "-f=${Status}", "kel-webatm"], { stdio: ["ignore", "pipe", "ignore"] }).toString();
} catch {
  // not known to dpkg: not installed
}
if (status.includes("installed") && !status.includes("not-installed")) {
  console.error("profiles-before-install: kel-webatm is installed already: purge it first");
  process.exit(1);
}
// Each browser's second profile is first started again after the install
// with the bank's page as its start page (first_start.test.mjs).
for (const name of ["chromium", "firefox", "chromium-first-start", "firefox-first-start"]) {
  const kind = name.replace(/-first-start$/, "");
  const profile = path.join(dir, name);
  fs.rmSync(profile, { recursive: true, force: true });
  const browser = await launchCustomerBrowser(kind, { profile, headless: true });
  const page = await browser.newPage();
  await page.goto("about:blank");
  await new Promise((r) => setTimeout(r, 3000));
  await browser.close();
  fs.writeFileSync(path.join(profile, "made-before-install"), new Date().toISOString() + "\n");
  console.log(`profiles-before-install: ${name} profile in ${profile}`);
}
