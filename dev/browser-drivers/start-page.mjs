// The bank's page as the page a browser starts with, the browser run as a
// customer runs it: its own program, the page's address on its command
// line, no debugging port and no driver writing into its profile. The page
// says what connect() gave to a server of ours on loopback, which serves it
// and the page library at http://127.0.0.1:PORT.
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";

import { CHROMIUM_PROGRAM, FIREFOX_PROGRAM, stopBrowserGroup } from "./customer.mjs";
import { pageLibrary } from "./drivers.mjs";


// connect() as a bank's page calls it (the library's own wait), then the
// page's report: the error's code, or "ready" with the versions.
const PAGE = `<!doctype html><meta charset="utf-8"><title>first page</title>
<script src="/kelwebatm-bridge.js"></script>
<script>
  KelWebAtm.connect().then(
    (card) => ({ result: "ready", versions: card.versions }),
    (e) => ({ result: e.code, message: e.message }),
  ).then((report) => fetch("/report", { method: "POST", body: JSON.stringify(report) }));
</script>`;

// Resolves with {origin, url, report(ms): the page's first report, close()}.
export function serveFirstPage() {
  const reports = [];
  let waiting = null;
  const server = http.createServer((request, response) => {
    if (request.method === "POST" && request.url === "/report") {
      let body = "";
      request.on("data", (d) => (body += d));
      request.on("end", () => {
        response.end("thanks");
        try {
          reports.push(JSON.parse(body));
        } catch {
          reports.push({ result: "unreadable report: " + body.slice(0, 200) });
        }
        if (waiting) waiting();
      });
      return;
    }
    const path = request.url.split("?")[0];
    if (path === "/kelwebatm-bridge.js") {
      response.writeHead(200, { "content-type": "text/javascript" });
      return response.end(fs.readFileSync(pageLibrary));
    }
    if (path === "/" || path === "/index.html") {
      response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
      return response.end(PAGE);
    }
    response.writeHead(404);
    response.end();
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const origin = `http://127.0.0.1:${server.address().port}`;
      resolve({
        origin,
        url: origin + "/",
        async report(ms) {
          const deadline = Date.now() + ms;
          while (!reports.length && Date.now() < deadline)
            await new Promise((r) => {
              waiting = r;
              setTimeout(r, 200);
            });
          return reports.shift() || { result: `no report within ${ms} ms` };
        },
        close: () => new Promise((r) => server.close(r)),
      });
    });
  });
}

// kind: "chromium" or "firefox", started on profile with url as its start
// page. Only what this machine needs is added: no network to reach, and
// root needs Chromium's --no-sandbox. Resolves with {stop(), output()}.
export function startAsCustomer(kind, { profile, url, env = process.env }) {
  fs.mkdirSync(profile, { recursive: true });
  let program, args;
  if (kind === "chromium") {
    program = CHROMIUM_PROGRAM;
    // No --disable-background-networking: it stops the extension updater too,
    // which installs what the admin's policy forces in.
    args = [`--user-data-dir=${profile}`, "--no-first-run", "--disable-sync"];
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  } else {
    program = FIREFOX_PROGRAM;
    args = ["--no-remote", "--profile", profile];
  }
  const child = spawn(program, [...args, url], { env, stdio: ["ignore", "ignore", "pipe"], detached: true });
  let output = "";
  child.stderr.on("data", (d) => (output = (output + d).slice(-4000)));
  return {
    output: () => output,
    stop: () => stopBrowserGroup(child),
  };
}
