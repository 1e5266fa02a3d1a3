// Keeps this build of the site, so that every visit starts from the copy without waiting for the network,
// and a visit with the network down or hanging plays as one with it up.
//
// Each build is a version of its own (the build writes its name and files below): installing keeps all its
// files under that version; once kept, the new version takes over at once and removes the older ones. A
// page that is open keeps running on what it loaded (everything it needs is in by then), so a running game
// is never swapped under the player: the new version is used from the next visit. Requests are answered
// from the copy first; what the copy lacks (a browser may empty it, or keep half of it) goes to the network.

const VERSION = '__VERSION__';
const FILES = __FILES__;
const CACHE = `vorlune-${VERSION}`;
const PAGE = new URL('./', self.location).href;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Past any HTTP cache: the files of this version, not an older one's under the same name.
    await cache.addAll(FILES.map((file) => new Request(file, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('vorlune-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// Whether the copy holds every file of the version: a page from a partial copy could not start.
async function whole(cache) {
  const held = new Set((await cache.keys()).map((request) => request.url));
  return FILES.every((file) => held.has(new URL(file, self.location).href));
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    if (request.mode === 'navigate') {
      // The page of this version, whatever its query, while the copy is whole.
      const page = (await whole(cache)) && (await cache.match(PAGE));
      if (page) return page;
      return fetch(request);
    }
    const kept = await cache.match(request, { ignoreSearch: true });
    if (kept) return kept;
    const response = await fetch(request);
    // A file of this version that the copy lost is kept again.
    if (response.ok && FILES.some((file) => new URL(file, self.location).href === request.url)) {
      event.waitUntil(cache.put(request, response.clone()));
    }
    return response;
  })());
});
