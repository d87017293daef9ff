// The relay between a page and its card host: one native-messaging port per
// page connection, so each page keeps its own card session in its own host
// process. The host learns the page's origin from the browser (the sender of
// the content script's port), never from the page; the card module's own
// origin check decides what that origin may do.
//
// A page (a tab, with all its frames) holds at most one card host at a time.
// An origin the host refused is remembered for the rest of the browser's
// session (in session storage, which outlives a stopped service worker) and
// starts no host again; the host and the module still check every page.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const HOST = "kel.webatm.bridge";
const PAGE_PORT = "kelwebatm-page";
const VERBS = ["call", "get", "set", "has", "batch"];
const REFUSED_KEY = "refusedOrigins";
const REFUSED_TEXT = "KEL WebATM: this page may not use the card";
// While the host owes an answer it says it is alive every 5 s, even with a
// window open; this long without a word, it hangs or was stopped.
const SILENCE_MS = 20000;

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

// --- the verdicts of this browser session ------------------------------------

const refused = new Set();
const sessionStore = api.storage && api.storage.session;
const verdictsLoaded = (async () => {
  try {
    const stored = sessionStore ? await sessionStore.get(REFUSED_KEY) : {};
    for (const origin of stored[REFUSED_KEY] || []) refused.add(origin);
  } catch (e) {
    // No session storage: the verdicts live as long as this worker.
  }
})();

function rememberRefused(origin) {
  if (refused.has(origin)) return;
  refused.add(origin);
  if (sessionStore) sessionStore.set({ [REFUSED_KEY]: [...refused] }).catch(() => {});
}

// The page a port belongs to: its tab, whichever frame it came from.
function pageKey(sender) {
  return sender.tab && sender.tab.id !== undefined ? "tab " + sender.tab.id : null;
}

// pageKey -> {origin, settled, opening: a Promise that settles once the host said ready or no}
const sessions = new Map();

function refuse(page, name, message) {
  page.postMessage(closed(name, message));
  page.disconnect();
}

api.runtime.onConnect.addListener((page) => {
  if (page.name !== PAGE_PORT) return;
  let gone = false;
  page.onDisconnect.addListener(() => (gone = true));
  relay(page, () => gone);
});

async function relay(page, pageGone) {
  const origin = page.sender ? senderOrigin(page.sender) : null;
  if (!origin) return refuse(page, "no-origin", "the browser did not say where this page comes from");
  await verdictsLoaded;
  const key = pageKey(page.sender);
  // A hello while an earlier one of the page is still being answered waits
  // for that verdict.
  while (!refused.has(origin) && key && sessions.has(key) && !sessions.get(key).settled) {
    await sessions.get(key).opening;
  }
  if (pageGone()) return;
  if (refused.has(origin)) return refuse(page, "refused", REFUSED_TEXT);
  if (key && sessions.has(key)) return refuse(page, "busy", "this page holds a card session already");

  let host;
  try {
    host = api.runtime.connectNative(HOST);
  } catch (e) {
    return refuse(page, "no-host", "the card host cannot be started: " + e.message);
  }
  let settleOpening;
  const session = { origin, settled: false, opening: new Promise((r) => (settleOpening = r)) };
  const settle = () => {
    session.settled = true;
    settleOpening();
  };
  if (key) sessions.set(key, session);
  let ready = false;
  let open = true;
  // Requests sent and not yet answered (the open counts until ready).
  let owed = 1;
  let watchdog = null;
  const watch = () => {
    clearTimeout(watchdog);
    watchdog = open && owed > 0 ? setTimeout(hung, SILENCE_MS) : null;
  };
  const end = () => {
    clearTimeout(watchdog);
    settle();
    if (key && sessions.get(key) === session) sessions.delete(key);
  };
  function hung() {
    if (!open) return;
    open = false;
    end();
    refuse(page, "timeout", `the card program gave no sign of life for ${SILENCE_MS / 1000} s; the session is closed`);
    host.disconnect();
  }

  host.onMessage.addListener((message) => {
    if (!open) return;
    if (message && message.alive) return watch();
    owed = Math.max(0, owed - 1);
    watch();
    if (!ready && message && message.ready) {
      ready = true;
      settle();
    } else if (!ready && message && message.error && message.error.name === "refused") {
      // The host's verdict on this origin: kept for the browser's session.
      rememberRefused(origin);
      open = false;
      end();
      refuse(page, "refused", REFUSED_TEXT);
      host.disconnect();
      return;
    }
    page.postMessage(message);
  });
  host.onDisconnect.addListener((port) => {
    const lastError = api.runtime.lastError;
    const why = (port.error && port.error.message) || (lastError && lastError.message) || "it exited";
    end();
    if (!open) return;
    open = false;
    refuse(page, ready ? "host-exited" : "no-host", why);
  });
  page.onMessage.addListener((message) => {
    if (!open) return;
    const forwarded = request(message);
    if (forwarded) {
      owed++;
      watch();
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
    end();
    host.disconnect();
  });
  if (pageGone()) {
    open = false;
    end();
    host.disconnect();
    return;
  }
  watch();
  host.postMessage({ open: { origin } });
}
