// Keeps the site in the browser's cache, so a visit without a network
// still starts the program. The cache is named after the site's contents:
// a new build installs beside the old one and takes over, and the old
// cache is dropped.
'use strict';

const CACHE = 'chato-@CHATO_SITE_VERSION@';
// Each file with the SHA-256 of its contents in this build.
const FILES = [
  ['./', '@CHATO_PAGE_DIGEST@'],
@CHATO_SITE_FILES@];

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');

// A file of this build: what the browser's own cache holds, whatever
// caching headers the host sent, when it is this build's (the page loaded
// it a moment ago: no second download); afresh from the network otherwise.
async function fetchThisBuild(file, digest) {
  const url = new URL(file, self.registration.scope).href;
  for (const cache of ['force-cache', 'no-cache']) {
    const response = await fetch(new Request(url, { cache }));
    if (!response.ok) throw new Error(`${file}: ${response.status}`);
    const copy = response.clone();
    if (hex(await crypto.subtle.digest('SHA-256', await response.arrayBuffer())) === digest) return [url, copy];
  }
  throw new Error(`${file}: not this build's`);
}

// Installed once the page has shown its first text (it registers the
// worker only then): what the page loaded is in the browser's cache.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => Promise.all(FILES.map(([file, digest]) => fetchThisBuild(file, digest)
      .then(([url, response]) => cache.put(url, response)))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('chato-') && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The network first, so a visitor online always gets the site as it is
// now; the cache when the network fails. What is fetched is kept, files the
// list above does not name included.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(request, copy));
        }
        return response;
      })
      .catch(() => caches.open(CACHE).then((cache) =>
        cache.match(request, { ignoreSearch: true }).then((hit) => hit || (request.mode === 'navigate' ? cache.match('./') : undefined))
          .then((hit) => hit || Response.error()))));
});
