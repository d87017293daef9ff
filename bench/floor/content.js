// Page -> runtime port and back, nothing checked: the floor's first hop.
(() => {
  const api = globalThis.browser || globalThis.chrome;
  let port = null;
  window.addEventListener("message", (event) => {
    const data = event.data;
    if (event.source !== window || !data || data.type !== "floor-request") return;
    if (!port) {
      port = api.runtime.connect({ name: "floor" });
      port.onMessage.addListener((body) => window.postMessage({ type: "floor-reply", body }, "*"));
    }
    port.postMessage(data.body);
  });
})();
