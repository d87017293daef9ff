// The page's door to the extension, in every frame: the page library hands
// over one end of a MessageChannel, and from then on its requests go to the
// background relay and the answers come back on that channel. Nothing of the
// page's own says which origin it is: the browser tells the relay, and the
// top frame's content script tells it the tab's top-level origin.
//
// A page that is left (pagehide: also into the back-forward cache, where it
// may stay with its ports open) ends its card session as close() does; shown
// again, it finds its card closed and may reconnect().
"use strict";

(() => {
  const api = globalThis.browser ?? globalThis.chrome;
  const HELLO = "kelwebatm-bridge-hello";
  const PROTOCOL = 1;
  const TOP_QUERY = "kelwebatm-top-origin";
  const LEFT = { closed: { name: "closed", message: "The page was left, which ended its card session; reconnect() opens a new one." } };
  // The sessions of this document, each ended by a function; and the page
  // ends of sessions ended by a pagehide, told again when the page is shown
  // from the back-forward cache (a message sent as it was frozen may wait).
  const sessions = new Set();
  const left = new Set();

  if (window === window.top) {
    api.runtime.onMessage.addListener((message, sender, sendResponse) => {
      if (message && message.type === TOP_QUERY && sender.id === api.runtime.id) sendResponse({ origin: location.origin });
    });
  }
  window.addEventListener("pagehide", () => {
    for (const leave of [...sessions]) leave();
  });
  window.addEventListener("pageshow", (event) => {
    if (!event.persisted) return;
    for (const port of left) {
      port.postMessage(JSON.stringify(LEFT));
      port.close();
    }
    left.clear();
  });

  window.addEventListener("message", (event) => {
    // Only this frame's own page, never another frame posting into it.
    if (event.source !== window || !event.data || event.data.type !== HELLO) return;
    const pagePort = event.ports && event.ports[0];
    if (!pagePort) return;
    event.stopImmediatePropagation();

    let relay = null;
    let open = true;
    // After the relay's own word on why the session ended, nothing more.
    const toPage = (message) => {
      if (open) pagePort.postMessage(JSON.stringify(message));
      if (message && message.closed) open = false;
    };
    const end = (keepPort = false) => {
      sessions.delete(leave);
      open = false;
      if (!keepPort) pagePort.close();
      if (relay) relay.disconnect();
      relay = null;
    };
    const leave = () => {
      toPage(LEFT);
      left.add(pagePort);
      end(true);
    };
    sessions.add(leave);

    try {
      relay = api.runtime.connect({ name: "kelwebatm-page" });
    } catch (e) {
      toPage({ closed: { name: "no-extension", message: "the extension cannot be reached: " + e.message } });
      end();
      return;
    }
    relay.onMessage.addListener(toPage);
    relay.onDisconnect.addListener(() => {
      relay = null;
      toPage({ closed: { name: "host-exited", message: "the extension closed the card session" } });
      end();
    });
    pagePort.onmessage = (e) => {
      if (!relay || typeof e.data !== "string") return;
      let message;
      try {
        message = JSON.parse(e.data);
      } catch (err) {
        return;
      }
      if (message && message.close === true) return end();
      relay.postMessage(message);
    };
    toPage({ hello: { protocol: PROTOCOL } });
  });
})();
