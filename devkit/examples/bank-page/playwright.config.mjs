// The example bank page's tests in the browsers of the machine (Debian's
// chromium and firefox-esr), with the plug-in's extension as its package
// installed it. One card: the tests run one at a time, in one kit.
import { defineConfig } from "@playwright/test";

export default defineConfig({
  testDir: "tests",
  workers: 1,
  fullyParallel: false,
  timeout: 90000,
  reporter: [["list"]],
  projects: [{ name: "chromium" }, { name: "firefox" }],
});
