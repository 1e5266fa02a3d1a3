// The site served over HTTP as a static host should serve it, and the browsers with a phone's viewport: what
// the browser tests, the benchmarks and scripts/web.sh all start from.
//
// Files come from sirv, with the compressed copy the build wrote beside each file (.br, .gz) sent with its
// Content-Encoding, the type of the file itself, and the cache headers the site needs: the build's folder
// v/<version>/ never changes once published (cached for a year, immutable); everything else (the page, the
// service worker, the manifest, the icons) is revalidated on every visit.
//
// As a program: node site_server.mjs SITE_DIR [PORT]   (PORT 0 or none: any free port; it says which)
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import sirv from 'sirv';

export const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

export const kCacheHeaders = {
  build: 'public, max-age=31536000, immutable',
  other: 'no-cache',
};

// Serves `dir` on 127.0.0.1 (a free port unless one is named). The answer's hooks, for tests:
//   site(dir)     serves another folder from now on (a new version published);
//   hold(test)    requests whose path passes test(path) wait until release() (test null: none wait);
//   hang(on)      every request from now on waits for good (a network that does not answer);
//   requests      the paths asked for, in order.
export async function serveSite(dir, port = 0) {
  let files = null;
  const site = (folder) => {
    files = sirv(path.resolve(folder), {
      brotli: true, gzip: true, etag: true, dotfiles: false,
      setHeaders(res, pathname) {
        res.setHeader('Cache-Control', pathname.startsWith('/v/') ? kCacheHeaders.build : kCacheHeaders.other);
      },
    });
  };
  site(dir);
  let holding = null, hanging = false;
  let held = [];
  const requests = [];
  const server = http.createServer((req, res) => {
    const pathname = new URL(req.url, 'http://localhost').pathname;
    requests.push(pathname);
    if (hanging) return;
    const answer = () => files(req, res);
    if (holding && holding(pathname)) held.push(answer);
    else answer();
  });
  server.keepAliveTimeout = 1000;
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const base = `http://127.0.0.1:${server.address().port}/`;
  const release = () => {
    const waiting = held;
    held = [];
    for (const answer of waiting) answer();
  };
  return {
    base,
    requests,
    site,
    hold(test) { holding = test; if (!test) release(); },
    release,
    hang(on) { hanging = on; },
    close() {
      hanging = true;
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

// Debian's Chromium (CHROMIUM names another), headless, through Playwright.
export async function launchChromium(args = []) {
  const { chromium } = await import('playwright-core');
  return chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', args });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node site_server.mjs SITE_DIR [PORT]');
    process.exit(2);
  }
  const { base } = await serveSite(dir, Number(port ?? 0));
  console.log(`Vorlune at ${base} (Ctrl+C stops it)`);
}
