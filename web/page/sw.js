// The issue kept like a disk: once the page has loaded, every file of the
// issue (the pictures too) is kept in a cache of this build, and the page
// opens and reads from it with the network gone. A new build is a new
// worker (the build writes the files' content hash in here), which keeps
// its own files, then drops the older build's.
const kVersion = '@VERSION@';
const kFiles = [@FILES@];

// Caches by the folder the issue is served from, so that two issues on
// one host keep apart.
const kPrefix = `kov ${self.registration.scope} `;
const kCache = kPrefix + kVersion;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    // Fresh from the host, not from the browser's own cache.
    await cache.addAll(kFiles.map((file) => new Request(file, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(kPrefix) && name !== kCache) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The build's own file where it is kept; anything else from the host.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith((async () => {
    const kept = await caches.match(event.request, { cacheName: kCache, ignoreSearch: true });
    return kept ?? fetch(event.request);
  })());
});
