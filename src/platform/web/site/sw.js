// Keeps the site in the browser's cache, so a visit without a network
// still starts the program. The cache is named after the site's contents:
// a new build installs beside the old one and takes over, and the old
// cache is dropped.
'use strict';

const CACHE = 'chato-@CHATO_SITE_VERSION@';
const FILES = [
  './',
@CHATO_SITE_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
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
