#!/usr/bin/env node
// Serves a folder on 127.0.0.1, as a static web host would: the right
// types (the wasm's above all) and gzip where the browser takes it.
// Usage: serve.mjs DIR [PORT] [--bare] [--log]; port 0 picks a free one.
// Prints the address. --bare sends no caching header at all (Cache-Control:
// no-cache otherwise; never a validator); --log then prints each request
// served as a line of JSON: its path, when it came (ms since 1970), its
// status and the bytes sent, headers included.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

const flags = process.argv.slice(2).filter((a) => a.startsWith('--'));
const [dir, portArg] = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const root = resolve(dir || '.');
const port = Number(portArg ?? 8080);
const bare = flags.includes('--bare');
const log = flags.includes('--log');
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.font': 'application/octet-stream',
  '.ico': 'image/x-icon',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

const server = createServer(async (request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  if (log) {
    // One request at a time on a connection: what it wrote meanwhile is this response.
    const { socket } = request;
    const before = socket.bytesWritten;
    const at = Date.now();
    response.on('finish', () =>
      console.log(JSON.stringify({ path, at, status: response.statusCode, bytes: socket.bytesWritten - before }))
    );
  }
  const file = normalize(join(root, path.endsWith('/') ? `${path}index.html` : path));
  if (!file.startsWith(root) || (request.method !== 'GET' && request.method !== 'HEAD')) {
    response.writeHead(404).end();
    return;
  }
  let body;
  try {
    body = await readFile(file);
  } catch {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    return;
  }
  const headers = { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream' };
  if (!bare) headers['Cache-Control'] = 'no-cache';
  if (/\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
    body = gzipSync(body, { level: 9 });
    headers['Content-Encoding'] = 'gzip';
  }
  headers['Content-Length'] = body.length;
  response.writeHead(200, headers);
  response.end(request.method === 'HEAD' ? undefined : body);
});
server.listen(port, '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}/`);
});
