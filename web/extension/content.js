// The page's door to the extension, in every frame: the page library hands
// over one end of a MessageChannel with its hello, and from then on its
// requests go to the background relay and the answers come back. Nothing of
// the page's own says which origin it is: the browser tells the relay, and
// the top frame's content script tells it the tab's top-level origin.
//
// A page that is left (pagehide: also into the back-forward cache, where it
// may stay with its ports open) ends its card session as close() does; shown
// again, it finds its card closed and may reconnect().
//
// Protocol 2: the session's requests and answers go by window.postMessage,
// tagged with a session this script chose and told the library over the
// channel (cheaper than the channel in Firefox); only messages this frame
// posts to itself count, so another frame or window cannot reach the relay.
// Protocol 1 (older libraries): everything on the channel.
//
// The library's probe comes just before its hello: the relay is opened on
// it, so that the card host starts while the hello is on its way, and the
// hello takes that relay with what it has said meanwhile. A relay no hello
// takes soon is let go. Only for a protocol this script speaks (the probe's
// detail), and not while a session of the frame is open: its close
// (reconnect()) is still on its way, behind the probe.
//
// The background brings this script into tabs that were open before the
// extension came up, so it may run twice in a frame: then the one already
// there answers. After an update or when the extension is switched off, a
// script left over from before is cut off from its extension (its runtime
// has no id any more) and stands down, so the page gets one answer.
"use strict";

(() => {
  const api = globalThis.browser ?? globalThis.chrome;
  const OWNER = "kelwebatmContentScript";
  const me = {};
  const cutOff = () => {
    try {
      return !api.runtime.id;
    } catch (e) {
      return true;
    }
  };
  me.answers = () => !cutOff() && window[OWNER] === me;
  if (window[OWNER] && typeof window[OWNER].answers === "function" && window[OWNER].answers()) return;
  window[OWNER] = me;
  const HELLO = "kelwebatm-bridge-hello";
  const PRESENT = "kelwebatm-bridge-present";
  const PROBE = "kelwebatm-bridge-probe";
  const TO_RELAY = "kelwebatm-bridge-request";
  const TO_PAGE = "kelwebatm-bridge-reply";
  const PROTOCOLS = [1, 2];
  const NEWEST = PROTOCOLS[PROTOCOLS.length - 1];
  const extensionVersion = api.runtime.getManifest().version;
  // Hellos already answered (a library says its hello again until answered).
  const answered = new Set();
  // session -> its relay's handler of the page's requests
  const sessions = new Map();
  const TOP_QUERY = "kelwebatm-top-origin";
  const PAGE_PORT = "kelwebatm-page";
  const EARLY_MS = 5000;
  const LEFT = { closed: { name: "closed", message: "The page was left, which ended its card session; reconnect() opens a new one." } };
  // Each open session's leave(); and, once the page is hidden, how to tell
  // each left session's page again when it is shown from the back-forward
  // cache (a message sent as it was frozen may wait).
  const leaving = new Set();
  let tellAgain = [];
  // The relay opened on the last probe, until a hello takes it.
  let early = null;
  const openEarly = () => {
    if (early || leaving.size) return;
    let port;
    try {
      port = api.runtime.connect({ name: PAGE_PORT });
    } catch (e) {
      return;  // the hello tries again, and says why
    }
    const held = { port, said: [], gone: false };
    const keep = (message) => held.said.push(message);
    const lost = () => (held.gone = true);
    port.onMessage.addListener(keep);
    port.onDisconnect.addListener(lost);
    const timer = setTimeout(() => held.take() && port.disconnect(), EARLY_MS);
    held.take = () => {
      if (early !== held) return null;
      early = null;
      clearTimeout(timer);
      port.onMessage.removeListener(keep);
      port.onDisconnect.removeListener(lost);
      return held;
    };
    early = held;
  };
  const dropEarly = () => {
    const held = early && early.take();
    if (held) held.port.disconnect();
  };

  if (window === window.top) {
    api.runtime.onMessage.addListener((message, sender, sendResponse) => {
      if (message && message.type === TOP_QUERY && sender.id === api.runtime.id) sendResponse({ origin: location.origin });
    });
  }
  window.addEventListener("pagehide", () => {
    dropEarly();
    for (const leave of [...leaving]) leave();
  });
  window.addEventListener("pageshow", (event) => {
    if (!event.persisted) return;
    for (const tell of tellAgain) tell();
    tellAgain = [];
  });

  // The library asks, before its hello, whether this script is here: the
  // answer is the event cancelled while it is dispatched, with no message
  // to wait for.
  window.addEventListener(PROBE, (event) => {
    if (!me.answers()) return;
    event.preventDefault();
    if (PROTOCOLS.includes(event.detail)) openEarly();
  });

  window.addEventListener("message", (event) => {
    // Only this frame's own page, never another frame posting into it.
    if (event.source !== window || !event.data || !me.answers()) return;
    const data = event.data;
    if (data.type === TO_RELAY) {
      const take = typeof data.session === "string" && sessions.get(data.session);
      if (take && typeof data.text === "string") {
        event.stopImmediatePropagation();
        take(data.text);
      }
      return;
    }
    if (data.type !== HELLO) return;
    const pagePort = event.ports && event.ports[0];
    if (!pagePort) return;
    event.stopImmediatePropagation();
    if (typeof data.attempt === "string") {
      if (answered.has(data.attempt)) return pagePort.close();
      answered.add(data.attempt);
    }
    const asked = typeof data.protocol === "number" ? data.protocol : 1;
    if (!PROTOCOLS.includes(asked)) {
      // The library decides who must update.
      pagePort.postMessage(JSON.stringify({ hello: { protocol: NEWEST, extension: extensionVersion } }));
      pagePort.close();
      dropEarly();
      return;
    }
    const session = asked >= 2 ? crypto.randomUUID() : null;

    let relay = null;
    let open = true;
    // After the relay's own word on why the session ended, nothing more.
    const say = (message) => {
      const text = JSON.stringify(message);
      if (session && !message.hello) window.postMessage({ type: TO_PAGE, session, text }, "*");
      else pagePort.postMessage(text);
    };
    const toPage = (message) => {
      if (open) say(message);
      if (message && message.closed) open = false;
    };
    const end = (keepPort = false) => {
      leaving.delete(leave);
      open = false;
      if (!keepPort) pagePort.close();
      if (session) sessions.delete(session);
      if (relay) relay.disconnect();
      relay = null;
    };
    const leave = () => {
      toPage(LEFT);
      tellAgain.push(() => {
        say(LEFT);
        pagePort.close();
      });
      end(true);
    };
    leaving.add(leave);
    const fromPage = (text) => {
      if (!relay) return;
      let message;
      try {
        message = JSON.parse(text);
      } catch (err) {
        return;
      }
      if (message && message.close === true) return end();
      relay.postMessage(message);
    };

    const held = early && early.take();
    try {
      relay = held ? held.port : api.runtime.connect({ name: PAGE_PORT });
    } catch (e) {
      toPage({ closed: { name: "no-extension", message: "the extension cannot be reached: " + e.message } });
      end();
      return;
    }
    relay.onMessage.addListener(toPage);
    const relayGone = () => {
      relay = null;
      toPage({ closed: { name: "host-exited", message: "the extension closed the card session" } });
      end();
    };
    relay.onDisconnect.addListener(relayGone);
    pagePort.onmessage = (e) => {
      if (typeof e.data === "string") fromPage(e.data);
    };
    if (session) sessions.set(session, fromPage);
    toPage({ hello: { protocol: asked, extension: extensionVersion, session } });
    // What the relay said before the hello came (the library keeps what
    // comes before the hello's answer, as the channel may be the slower).
    if (held) {
      for (const message of held.said) toPage(message);
      if (held.gone) relayGone();
    }
  });

  // A library that said its hello before this script came says it again.
  window.postMessage({ type: PRESENT }, "*");
})();
