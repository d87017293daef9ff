// The page's door to the extension, in every frame: the page library hands
// over one end of a MessageChannel, and from then on its requests go to the
// background relay and the answers come back on that channel. Nothing of the
// page's own says which origin it is: the browser tells the relay.
"use strict";

(() => {
  const api = globalThis.browser ?? globalThis.chrome;
  const HELLO = "kelwebatm-bridge-hello";
  const PROTOCOL = 1;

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
    const end = () => {
      open = false;
      pagePort.close();
      if (relay) relay.disconnect();
      relay = null;
    };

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
