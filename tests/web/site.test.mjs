// The site as a static host serves it (site_server.mjs, as scripts/web.sh runs it): every text file and the
// module sent compressed where the request accepts it, with the type of the file itself, and the cache
// headers the README lists; and what the build lays out (the version's folder, the worker's list of files).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { kCacheHeaders, serveSite } from './site_server.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = path.resolve(process.env.VORLUNE_SITE ?? path.join(root, 'build/web/site'));
const version = readFileSync(path.join(site, 'version.txt'), 'utf8').trim();
let server;
before(async () => { server = await serveSite(site); });
after(() => server.close());

test('each file is sent as the request accepts it, with its own type and its cache headers', async () => {
  const cases = [
    { file: `v/${version}/vorlune.wasm`, type: 'application/wasm', cache: kCacheHeaders.build },
    { file: `v/${version}/main.js`, type: 'text/javascript', cache: kCacheHeaders.build },
    { file: `v/${version}/fonts/DejaVuSans.ttf`, type: 'font/ttf', cache: kCacheHeaders.build },
    { file: '', type: 'text/html', cache: kCacheHeaders.other, local: 'index.html' },
    { file: 'sw.js', type: 'text/javascript', cache: kCacheHeaders.other },
    { file: 'manifest.webmanifest', type: 'application/manifest+json', cache: kCacheHeaders.other },
  ];
  for (const c of cases) {
    const original = readFileSync(path.join(site, c.local ?? c.file));
    for (const [accept, encoding] of [['br, gzip', 'br'], ['gzip', 'gzip'], ['identity', null]]) {
      const name = `${c.file || '/'} with ${accept}`;
      const response = await fetch(server.base + c.file, { headers: { 'accept-encoding': accept } });
      assert.equal(response.status, 200, name);
      assert.ok(response.headers.get('content-type').startsWith(c.type), `${name}: ${response.headers.get('content-type')}`);
      assert.equal(response.headers.get('cache-control'), c.cache, name);
      assert.equal(response.headers.get('content-encoding'), encoding, name);
      // fetch undoes the encoding itself: the bytes are the file's.
      assert.ok(Buffer.from(await response.arrayBuffer()).equals(original), name);
    }
  }
});

test('the build keeps its files under its version, and the worker knows each of them', () => {
  const worker = readFileSync(path.join(site, 'sw.js'), 'utf8');
  assert.match(worker, new RegExp(`const VERSION = '${version}';`));
  const files = JSON.parse(/const FILES = (\[.*\]);/.exec(worker)[1]);
  for (const file of files) {
    assert.ok(existsSync(path.join(site, file === './' ? 'index.html' : file)), file);
  }
  for (const kept of ['./', `v/${version}/vorlune.wasm`, `v/${version}/main.js`, `v/${version}/sheets.js`]) {
    assert.ok(files.includes(kept), kept);
  }
  const page = readFileSync(path.join(site, 'index.html'), 'utf8');
  assert.ok(page.includes(`data-build="v/${version}/"`));
  assert.ok(!/user-scalable|maximum-scale/.test(page), 'the page can be zoomed');
  assert.match(page, /<meta name="description" content="[^"]{50,}">/);
});
