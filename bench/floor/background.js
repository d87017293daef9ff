// Each page's port gets a native host of its own, as the bridge's pages do.
const api = globalThis.browser || globalThis.chrome;
api.runtime.onConnect.addListener((page) => {
  const host = api.runtime.connectNative("kel.webatm.bench_floor");
  host.onMessage.addListener((body) => page.postMessage(body));
  host.onDisconnect.addListener(() => page.disconnect());
  page.onMessage.addListener((body) => host.postMessage(body));
  page.onDisconnect.addListener(() => host.disconnect());
});
