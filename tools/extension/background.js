// The relay between a page and its card host: one native-messaging port per
// page connection, so each page keeps its own card session in its own host
// process. The host learns the page's origin from the browser (the sender of
// the content script's port), never from the page; the card module's own
// origin check decides what that origin may do.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const HOST = "kel.webatm.bridge";
const PAGE_PORT = "kelwebatm-page";
const VERBS = ["call", "get", "set", "has", "batch"];

// The sender's origin as the browser gives it; Firefox before 126 has only the URL.
function senderOrigin(sender) {
  if (typeof sender.origin === "string" && sender.origin) return sender.origin;
  try {
    return new URL(sender.url).origin;
  } catch (e) {
    return null;
  }
}

// Only what a request may hold goes to the host: the page cannot open a
// second page or name an origin.
function request(message) {
  if (!message || typeof message !== "object") return null;
  if (typeof message.id !== "number" && typeof message.id !== "string") return null;
  const verb = VERBS.find((v) => Object.prototype.hasOwnProperty.call(message, v));
  if (!verb) return null;
  const out = { id: message.id, [verb]: message[verb] };
  if (verb === "call") out.args = message.args;
  if (verb === "set") out.value = message.value;
  return JSON.parse(JSON.stringify(out));
}

function closed(name, message) {
  return { closed: { name, message } };
}

api.runtime.onConnect.addListener((page) => {
  if (page.name !== PAGE_PORT) return;
  const origin = page.sender ? senderOrigin(page.sender) : null;
  if (!origin) {
    page.postMessage(closed("no-origin", "the browser did not say where this page comes from"));
    page.disconnect();
    return;
  }

  let host;
  try {
    host = api.runtime.connectNative(HOST);
  } catch (e) {
    page.postMessage(closed("no-host", "the card host cannot be started: " + e.message));
    page.disconnect();
    return;
  }
  let ready = false;
  let open = true;

  host.onMessage.addListener((message) => {
    if (message && message.ready) ready = true;
    if (open) page.postMessage(message);
  });
  host.onDisconnect.addListener((port) => {
    const lastError = api.runtime.lastError;
    const why = (port.error && port.error.message) || (lastError && lastError.message) || "it exited";
    if (!open) return;
    open = false;
    page.postMessage(closed(ready ? "host-exited" : "no-host", why));
    page.disconnect();
  });
  page.onMessage.addListener((message) => {
    if (!open) return;
    const forwarded = request(message);
    if (forwarded) {
      host.postMessage(forwarded);
    } else {
      page.postMessage({
        id: message && (typeof message.id === "number" || typeof message.id === "string") ? message.id : null,
        error: { name: "bad-request", message: "a request is {id, call|get|set|has|batch}" },
      });
    }
  });
  page.onDisconnect.addListener(() => {
    open = false;
    host.disconnect();
  });

  host.postMessage({ open: { origin } });
});
