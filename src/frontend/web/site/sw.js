// Keeps a copy of the whole site, so that a second visit plays with the network off. Each request goes to
// the network first (a new version shows at once) and falls back to the copy; every answer refreshes it.

const CACHE = 'vorlune-site';
const SITE = ['./', 'index.html', 'main.js', 'module.js', 'view.js', 'sound.js',
  'manifest.webmanifest', 'vorlune.wasm', 'fonts/DejaVuSans.ttf', 'icons/vorlune.svg', 'icons/vorlune-192.png',
  'icons/vorlune-512.png', 'sheets.js'];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(SITE);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(request, response.clone());
      return response;
    } catch (error) {
      const kept = await cache.match(request, { ignoreSearch: true });
      if (kept) return kept;
      throw error;
    }
  })());
});
