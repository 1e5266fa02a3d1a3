// The site served over HTTP as scripts/web.sh serves it, and headless Chromium with a phone's viewport: what
// the browser tests and bench/web_bench.mjs both start from.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { chromium } from 'playwright-core';

export const phone = { viewport: { width: 390, height: 780 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
    probe.on('error', reject);
  });
}

// Serves `dir` on a free port of 127.0.0.1 and waits until it answers: { base, server }.
export async function serveSite(dir) {
  const port = await freePort();
  const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', dir],
                       { stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 100; ++i) {
    try {
      if ((await fetch(base)).ok) return { base, server };
    } catch { /* not up yet */ }
    await new Promise((r) => setTimeout(r, 50));
  }
  server.kill();
  throw new Error(`the site did not come up at ${base}`);
}

// Debian's Chromium (CHROMIUM names another), headless.
export function launchChromium(args = []) {
  return chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
                           args: ['--no-sandbox', ...args] });
}
