// The relay between a page and its card host: one native-messaging port per
// page connection, so each page keeps its own card session in its own host
// process. The host learns the page's origin, and its tab's top-level
// page's origin, from the browser (the sender of the content script's port,
// and the top frame's own content script), never from the page; the card
// module's own origin check decides what that origin may do.
//
// A page (a tab, with all its frames) holds at most one card host at a time.
// What the host said no to (a refused origin, or no usable settings on this
// computer) is kept for a minute and starts no host meanwhile; then the host
// is asked again, so that mended settings work without a browser restart.
// Once a tab has had a refusal, origins other than its top-level page's
// start at most one more host a minute in it, however many frames ask.
// Across all tabs, top-level pages and popups, the origins of one site
// (public-suffixes.js) without an allowed verdict start one host at a time,
// and none for a minute after the site's refusal; at most MAX_OPENING such
// hosts are being answered at once, whatever the number of sites. An origin
// the host said ready to is remembered as allowed and never held back by
// these, nor is any origin by the refusal of another of a site the host
// said has allowed pages. The kept verdicts and tabs are few (a fixed cap: expired ones out
// first; a host starts only while its verdict has room, so a flood never
// pushes a kept refusal out) and live in session storage, which outlives a
// stopped service worker.
"use strict";


const api = globalThis.browser ?? globalThis.chrome;
// Chromium's worker is this one file; Firefox lists the others in the manifest.
if (typeof importScripts === "function") importScripts("public-suffixes.js", "existing-tabs.js");
const HOST = "kel.webatm.bridge";
const PAGE_PORT = "kelwebatm-page";
const TOP_QUERY = "kelwebatm-top-origin";
const VERBS = ["call", "get", "set", "has", "batch"];
const STATE_KEY = "relayState";
// The host's own texts (hosts/bridge-host/requests.h), for answers from memory.
const TEXTS = {
  refused:
    "KEL WebATM: this page may not use the card. If it should, fix the allowed domain in the card program's " +
    "settings, then reload the page (after a minute: this answer is kept that long).",
  "no-settings":
    "KEL WebATM: the card program is not set up on this computer. Fix its settings (webatm doctor says what is " +
    "missing), then reload the page (after a minute: this answer is kept that long).",
};
// A host manifest that is gone while the computer's admin still has a policy
// install the extension: the package was removed and its policy left behind.
const HOST_NOT_FOUND = /not found|No such native application/i;
const REMOVED =
  "the KEL WebATM card program was removed from this computer, but a policy of the computer's admin still " +
  "installs the extension: to finish the removal, the admin removes the kel-webatm policy files " +
  "(/etc/chromium/policies/managed/kel-webatm.json, or its entry in /etc/firefox/policies/policies.json)";

async function hostMissing(why) {
  const noHost = { name: "no-host", why };
  if (!HOST_NOT_FOUND.test(why) || !api.management || !api.management.getSelf) return noHost;
  try {
    return (await api.management.getSelf()).installType === "admin"
      ? { name: "host-removed", why: why.replace(/\.?$/, ". ") + REMOVED }
      : noHost;
  } catch (e) {
    return noHost;
  }
}
const VERDICT_MS = 60000;
const FOREIGN_START_MS = 60000;
const MAX_VERDICTS = 64;
const MAX_TABS = 64;
// An allowed verdict only spares a host start the limits below (the host
// still decides), so it may be kept long; only allowed origins make one.
const ALLOWED_MS = 12 * 3600000;
const MAX_ALLOWED = 64;
// Hosts of origins without an allowed verdict that may be answering at once.
const MAX_OPENING = 4;
// No usable settings is the computer's, not an origin's.
const EVERY_ORIGIN = "*";
// While the host owes an answer it says it is alive every 5 s, even with a
// window open; this long without a word, it hangs or was stopped.
const SILENCE_MS = 20000;

// A card event of the host, as the page gets it: its name and readers only.
const CARD_EVENTS = ["cardinserted", "cardremoved", "readerschanged"];
function cardEvent(event) {
  if (!event || !CARD_EVENTS.includes(event.name) || typeof event.reader !== "string") return null;
  const told = { name: event.name, reader: event.reader };
  if (Array.isArray(event.readers)) told.readers = event.readers.filter((r) => typeof r === "string");
  return { event: told };
}

// The sender's origin as the browser gives it; Firefox before 126 has only the URL.
function senderOrigin(sender) {
  if (typeof sender.origin === "string" && sender.origin) return sender.origin;
  try {
    return new URL(sender.url).origin;
  } catch (e) {
    return null;
  }
}

// The origin of the sender's tab's top-level page: the sender's own in the
// top frame; for a frame, what the top frame's content script reads of its
// own location (a page cannot answer for it). null when it cannot be known.
async function topOrigin(sender, origin) {
  if (sender.frameId === 0) return origin;
  if (!sender.tab || sender.tab.id === undefined || typeof sender.frameId !== "number") return null;
  try {
    const reply = await api.tabs.sendMessage(sender.tab.id, { type: TOP_QUERY }, { frameId: 0 });
    return reply && typeof reply.origin === "string" && reply.origin ? reply.origin : null;
  } catch (e) {
    return null;  // no content script there: not a page that may use the card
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

// --- what the relay keeps ----------------------------------------------------

// verdict key -> {name, until, site}; tab id -> {foreignAt: when a frame last
// started a host after the tab's first refusal}; verdict key -> until, for
// what the host said ready to. Maps keep insertion order: the first entry
// is the oldest.
const verdicts = new Map();
const tabs = new Map();
const allowed = new Map();
const sessionStore = api.storage && api.storage.session;
const stateLoaded = (async () => {
  try {
    const stored = sessionStore ? (await sessionStore.get(STATE_KEY))[STATE_KEY] : null;
    for (const [key, value] of (stored && stored.verdicts) || []) verdicts.set(key, value);
    for (const [key, value] of (stored && stored.tabs) || []) tabs.set(key, value);
    for (const [key, value] of (stored && stored.allowed) || []) allowed.set(key, value);
  } catch (e) {
    // No session storage: what is kept lives as long as this worker.
  }
})();

function keep(map, key, value, cap) {
  map.delete(key);
  map.set(key, value);
  while (map.size > cap) map.delete(map.keys().next().value);
}

function dropExpired() {
  const now = Date.now();
  for (const [key, v] of verdicts) if (v.until <= now) verdicts.delete(key);
  for (const [key, until] of allowed) if (until <= now) allowed.delete(key);
}

function persist() {
  dropExpired();
  if (sessionStore)
    sessionStore
      .set({ [STATE_KEY]: { verdicts: [...verdicts], tabs: [...tabs], allowed: [...allowed] } })
      .catch(() => {});
}

// A frame's verdict depends on its top-level page too.
function verdictKey(origin, top) {
  return origin === top ? origin : origin + " in " + top;
}

function keptVerdict(key) {
  const v = verdicts.get(key);
  if (!v) return null;
  if (v.until > Date.now()) return v.name;
  verdicts.delete(key);
  return null;
}

// What is kept for a hello from origin in a tab whose top-level page is top:
// no settings, a refusal of this origin in this top-level page, or of either
// origin as a top-level page (refused alone, it is refused in any frame, and
// a refused top-level page's frames cannot be let in either).
function verdictFor(origin, top) {
  return keptVerdict(EVERY_ORIGIN) || keptVerdict(verdictKey(origin, top)) ||
    (keptVerdict(origin) === "refused" || keptVerdict(top) === "refused" ? "refused" : null);
}

// A refusal holds back its site's other origins, unless the host said the
// site has allowed pages (siteAllowed: the bank's own site, whose sub-domains
// no one else can make): then it holds back this origin only.
function remember(name, origin, top, tab, siteAllowed = false) {
  const key = name === "no-settings" ? EVERY_ORIGIN : verdictKey(origin, top);
  allowed.delete(verdictKey(origin, top));
  dropExpired();
  const site = siteAllowed ? null : siteKey(origin, top);
  keep(verdicts, key, { name, until: Date.now() + VERDICT_MS, site }, MAX_VERDICTS);
  if (tab !== null && !tabs.has(tab)) keep(tabs, tab, { foreignAt: 0 }, MAX_TABS);
  persist();
}

function rememberAllowed(origin, top) {
  keep(allowed, verdictKey(origin, top), Date.now() + ALLOWED_MS, MAX_ALLOWED);
  persist();
}

function isAllowed(origin, top) {
  const until = allowed.get(verdictKey(origin, top));
  return until !== undefined && until > Date.now();
}

// The site a host start counts against: the origin's registrable domain, and
// for a frame its top-level page's too, so that a foreign frame's refusal
// does not hold back the framing site's own pages, nor theirs its.
function siteOf(origin) {
  try {
    return registrableDomain(new URL(origin).hostname);
  } catch (e) {
    return origin;
  }
}
function siteKey(origin, top) {
  const own = siteOf(origin);
  const topSite = siteOf(top);
  return own === topSite ? own : own + " in " + topSite;
}

function siteRefused(site) {
  const now = Date.now();
  for (const v of verdicts.values()) if (v.name === "refused" && v.site === site && v.until > now) return true;
  return false;
}

// --- host starts of origins without an allowed verdict -------------------------

// The sites whose host is being answered now; `released` settles when one is.
const opening = new Set();
let released = signal();
function signal() {
  let fire;
  const p = new Promise((r) => (fire = r));
  p.fire = fire;
  return p;
}
function release(site) {
  if (site === null || !opening.delete(site)) return;
  const was = released;
  released = signal();
  was.fire();
}

// Waits until a host may start for origin in top. With an allowed verdict at
// once; else once its site has no kept refusal and no host being answered,
// fewer than MAX_OPENING hosts are, and the verdicts have room for what the
// host will say. {slot: the site held (null: none)}, or {held: the kept
// verdict's name}, or {} when the page went meanwhile.
async function startSlot(origin, top, pageGone) {
  for (;;) {
    const kept = verdictFor(origin, top);
    if (kept) return { held: kept };
    if (isAllowed(origin, top)) return { slot: null };
    const site = siteKey(origin, top);
    if (siteRefused(site)) return { held: "refused" };
    dropExpired();
    if (verdicts.size + opening.size >= MAX_VERDICTS) return { held: "refused" };
    if (!opening.has(site) && opening.size < MAX_OPENING) {
      opening.add(site);
      return { slot: site };
    }
    await released;
    if (pageGone()) return {};
  }
}

// Whether a frame of another origin than its top-level page's may start a
// host now: always before the tab's first refusal, then once a minute.
function foreignStartAllowed(tab) {
  const state = tab !== null && tabs.get(tab);
  if (!state) return true;
  const now = Date.now();
  if (now - state.foreignAt < FOREIGN_START_MS) return false;
  keep(tabs, tab, { foreignAt: now }, MAX_TABS);
  persist();
  return true;
}

// The page a port belongs to: its tab, whichever frame it came from.
function pageKey(sender) {
  return sender.tab && sender.tab.id !== undefined ? "tab " + sender.tab.id : null;
}
function tabOf(sender) {
  return sender.tab && sender.tab.id !== undefined ? sender.tab.id : null;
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
  await stateLoaded;
  const top = await topOrigin(page.sender, origin);
  if (pageGone()) return;
  if (!top) return refuse(page, "refused", TEXTS.refused);
  const key = pageKey(page.sender);
  const tab = tabOf(page.sender);
  // A hello while an earlier one of the page is still being answered waits
  // for that verdict.
  while (!verdictFor(origin, top) && key && sessions.has(key) && !sessions.get(key).settled) {
    await sessions.get(key).opening;
  }
  if (pageGone()) return;
  const kept = verdictFor(origin, top);
  if (kept) return refuse(page, kept, TEXTS[kept]);
  if (key && sessions.has(key)) return refuse(page, "busy", "this page holds a card session already");
  const { slot, held } = await startSlot(origin, top, pageGone);
  if (held) return refuse(page, held, TEXTS[held]);
  if (slot === undefined) return;
  // Waiting for a slot, another hello of this page may have started a host.
  if (key && sessions.has(key)) {
    release(slot);
    return refuse(page, "busy", "this page holds a card session already");
  }
  // A frame found allowed is not held back by its tab's refusals either.
  if (origin !== top && slot !== null && !foreignStartAllowed(tab)) {
    release(slot);
    return refuse(page, "refused", TEXTS.refused);
  }

  let host;
  try {
    host = api.runtime.connectNative(HOST);
  } catch (e) {
    release(slot);
    return refuse(page, "no-host", "the card host cannot be started: " + e.message);
  }
  let settleOpening;
  const session = { origin, settled: false, opening: new Promise((r) => (settleOpening = r)) };
  let heldSite = slot;
  const settle = () => {
    session.settled = true;
    settleOpening();
    release(heldSite);
    heldSite = null;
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
    // Told unasked, between the answers: it settles no request.
    if (message && message.event) {
      const told = ready ? cardEvent(message.event) : null;
      if (told) page.postMessage(told);
      return;
    }
    owed = Math.max(0, owed - 1);
    watch();
    if (!ready && message && message.ready) {
      ready = true;
      // The page waits for this answer; keeping it (in session storage) can wait.
      page.postMessage(message);
      rememberAllowed(origin, top);
      settle();
      return;
    }
    if (!ready && message && message.error && TEXTS[message.error.name]) {
      // The host's verdict on this page (refused) or on this computer
      // (no-settings): kept for a minute, and the page told what to do.
      const name = message.error.name;
      remember(name, origin, top, tab, message.error.siteAllowed === true);
      open = false;
      end();
      refuse(page, name, TEXTS[name]);
      host.disconnect();
      return;
    }
    page.postMessage(message);
  });
  host.onDisconnect.addListener(async (port) => {
    const lastError = api.runtime.lastError;
    const why = (port.error && port.error.message) || (lastError && lastError.message) || "it exited";
    end();
    if (!open) return;
    open = false;
    if (ready) return refuse(page, "host-exited", why);
    const told = await hostMissing(why);
    if (!pageGone()) refuse(page, told.name, told.why);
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
  host.postMessage({ open: { origin, top, site: siteOf(origin) } });
}
