// Tabs that were open before this extension ran have no content script: a
// page given on the browser's command line or restored at its start loads
// before the browser installs or starts the extension, and pages stay open
// while the extension is installed, updated or switched on. Once each time
// the extension comes up (its session storage is empty then), the content
// script goes into every frame of the tabs its match patterns cover; a page
// still waiting for it is answered, and one that gave up may connect again
// without a reload. Where the content script runs already, it stands down.
"use strict";

(() => {
  const api = globalThis.browser ?? globalThis.chrome;
  const DONE_KEY = "contentInExistingTabs";
  const sessionStore = api.storage && api.storage.session;

  const matchPatterns = () => api.runtime.getManifest().content_scripts.flatMap((c) => c.matches);

  function bringIn(tabId) {
    if (api.scripting)
      return api.scripting.executeScript({ target: { tabId, allFrames: true }, files: ["content.js"], injectImmediately: true });
    return api.tabs.executeScript(tabId, { file: "/content.js", allFrames: true, runAt: "document_start" });
  }

  async function firstTimeUp() {
    if (!sessionStore) return true;
    try {
      if ((await sessionStore.get(DONE_KEY))[DONE_KEY]) return false;
      await sessionStore.set({ [DONE_KEY]: true });
    } catch (e) {
      // No session storage: each start of the background brings it in.
    }
    return true;
  }

  async function everyOpenTab() {
    if (!(await firstTimeUp())) return;
    let open = [];
    try {
      open = await api.tabs.query({ url: matchPatterns() });
    } catch (e) {
      return;
    }
    // A tab closed or gone to another page meanwhile is no matter.
    await Promise.all(open.map((tab) => Promise.resolve().then(() => bringIn(tab.id)).catch(() => {})));
  }

  // Listened to so that the browser starts the background for them.
  api.runtime.onInstalled.addListener(() => {});
  if (api.runtime.onStartup) api.runtime.onStartup.addListener(() => {});
  globalThis.kelwebatmExistingTabs = everyOpenTab();
})();
