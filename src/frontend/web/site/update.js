// A new version of the site took over from the one this page runs on (its service worker kept the new
// files): a one-line notice says it starts the next time the game is opened. The page itself goes on as
// it is, so a running game is never swapped under the player.

export function watchForUpdates(show, nav = globalThis.navigator) {
  const workers = nav?.serviceWorker;
  if (!workers) return;
  // The first version a browser keeps takes over too; only a change of version is news.
  let current = workers.controller;
  workers.addEventListener('controllerchange', () => {
    if (current) show();
    current = workers.controller;
  });
}

// The notice: one line at the bottom of the screen, clear of the device's edges, for a few seconds.
export function showNotice(text, doc = globalThis.document) {
  const line = doc.createElement('div');
  line.setAttribute('role', 'status');
  line.textContent = text;
  line.style.cssText = 'position:fixed;z-index:3;left:50%;transform:translateX(-50%);max-width:90vw;' +
    'bottom:calc(env(safe-area-inset-bottom, 0px) + 16px);padding:10px 16px;border-radius:12px;' +
    'background:#404052;color:#f2f2f7;font:16px VorluneShell, "DejaVu Sans", sans-serif;pointer-events:none;';
  doc.body.append(line);
  setTimeout(() => line.remove(), 6000);
  return line;
}
