// The browser game's budgets, measured in headless Chromium (Debian's) beside a reference from the same run,
// the site served as scripts/web.sh serves it (compressed, with its cache headers):
//   size: what a first visit transfers as served (brotli where the site has it), against 1.5 MB, and the
//     game module in brotli, against 128 KiB; the reference page's transfer beside it;
//   first visit, as a phone on slow 4G (Chromium's own throttling with Lighthouse's mobile profile: 150 ms
//     latency, 1.6 Mbit/s down, 750 kbit/s up, a 4x slower CPU), fresh context each time: when the board
//     shows (the page's first contentful paint: the app shell), and when a tap on Start made as soon as it
//     shows (but not in the game's first half second, where a tap counts as a double tap) is answered (the
//     countdown's first frame, from navigation), against 1.0 s and 2.5 s; every tap
//     made before the game ran must be handed to it; the reference is a page that shows one text in the
//     game's font on the canvas's background, served the same way;
//   returning visit, the same with every answer of the network 1.5 s late (the page's copy is kept): board
//     and Start answered, against 0.6 s and 1.2 s;
//   press to sound: from the pointerdown handler's call to the start() of the buffer source it made, beside a
//     page whose pointerdown handler only starts a buffer source, against 1 ms at p99;
//   idle CPU: the page with the menu open, beside an empty page, the share of a core its main thread is busy,
//     against 2 % (and, not judged, what all the browser's processes take, which an empty page costs too).
// The browser runs its audio service in its own process, as Chromium does on Android (lighthouse.mjs says
// why). Usage: node bench/web_bench.mjs [SITE_DIR] [--runs N] [--budget-scale X]
// (default build/web/site: scripts/web.sh --build makes it; needs npm ci --prefix tests/web).
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import { launchChromium, phone, serveSite } from '../tests/web/site_server.mjs';
import { Judge, quantile, summary } from './judge.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const judge = new Judge();
const runs = judge.number('--runs', 7);
const site = path.resolve(judge.positional() ?? path.join(root, 'build/web/site'));
const version = readFileSync(path.join(site, 'version.txt'), 'utf8').trim();

// --- the site and its reference pages --------------------------------------------------------------------
const dir = mkdtempSync(path.join(os.tmpdir(), 'vorlune-bench-'));
cpSync(site, dir, { recursive: true });
const publish = (name, text) => {
  writeFileSync(path.join(dir, name), text);
  writeFileSync(path.join(dir, `${name}.br`), brotliCompressSync(text));
  writeFileSync(path.join(dir, `${name}.gz`), gzipSync(text));
};
// One text in the game's font on the canvas's background.
publish('reference.html', `<!doctype html><html lang="en"><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1"><title>Vorlune</title>
<style>@font-face{font-family:Vorlune;src:url(v/${version}/fonts/DejaVuSans.ttf);font-display:block}
html,body{margin:0;height:100%;background:#12121a}
h1{margin:0;padding-top:12vh;text-align:center;font:normal 40px Vorlune,sans-serif;color:#f2f2f7}</style>
<h1>Vorlune</h1></html>`);
// A canvas page whose pointerdown only starts a buffer source.
publish('bare.html', `<!doctype html><meta name="viewport" content="width=device-width">
<style>html,body{margin:0;height:100%;background:#000}canvas{display:block;width:100vw;height:100vh}</style>
<canvas></canvas><script type="module">
const c = document.querySelector('canvas');
const audio = new AudioContext(); const buffer = audio.createBuffer(1, 6541, 44100);
buffer.getChannelData(0).fill(0.1);
window.pressToSound = []; window.ready = true;
c.addEventListener('pointerdown', (e) => {
  const t0 = performance.now();
  const s = audio.createBufferSource(); s.buffer = buffer; s.connect(audio.destination); s.start();
  window.pressToSound.push(performance.now() - t0);
});
</script>`);

function files(folder) {
  return readdirSync(folder).flatMap((name) => {
    const p = path.join(folder, name);
    return statSync(p).isDirectory() ? files(p) : [p];
  });
}
// What a first visit transfers: each file the page loads, as served (its brotli copy where there is one).
const served = (file) => {
  try { return statSync(`${file}.br`).size; } catch { return statSync(file).size; }
};
const build = path.join(site, 'v', version);
const firstVisit = [path.join(site, 'index.html'), ...files(build).filter((f) => !/\.(br|gz)$/.test(f))];
const siteBytes = firstVisit.reduce((sum, f) => sum + served(f), 0);
const wasmBrotli = statSync(path.join(build, 'vorlune.wasm.br')).size;
const wasmGzip = statSync(path.join(build, 'vorlune.wasm.gz')).size;
const referenceBytes = served(path.join(dir, 'reference.html')) + served(path.join(build, 'fonts/DejaVuSans.ttf'));

const server = await serveSite(dir);
const base = server.base;
const browser = await launchChromium(['--autoplay-policy=no-user-gesture-required',
                                      '--disable-features=AudioServiceOutOfProcess']);
const kSlow4G = { offline: false, latency: 150, downloadThroughput: (1.6e6 / 8), uploadThroughput: (750e3 / 8) };
const kLate = { ...kSlow4G, latency: 1500 };
try {
  // --- visits --------------------------------------------------------------------------------------------
  const throttle = async (page, context, network) => {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', network);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    return cdp;
  };
  const fcp = () => performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? null;
  // One visit of the game: the board's first paint, a tap on Start as soon as it shows, when it was answered
  // and how many of the taps made before the game ran were handed to it.
  const gameVisit = async (context, network) => {
    const page = await context.newPage();
    const cdp = await throttle(page, context, network);
    await page.goto(`${base}?test`, { waitUntil: 'commit' });
    const board = await (await page.waitForFunction(fcp, null, { polling: 'raf', timeout: 30000 })).jsonValue();
    // Not before 0.55 s: a tap in the game's first half second is a double tap (the menu), by its rules.
    await page.waitForFunction(() => performance.now() >= 550, null, { polling: 'raf', timeout: 30000 });
    const start = await page.evaluate(() => {
      const r = document.getElementById('start').getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2, early: !window.vorluneReady };
    });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: start.x, y: start.y, id: 1 }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForFunction(() => window.vorluneTest?.answered() != null, null, { polling: 100, timeout: 30000 });
    const out = await page.evaluate(() => ({ answered: window.vorluneTest.answered(),
                                             handed: window.vorluneTest.earlyInput.pointerdown ?? 0 }));
    await page.close();
    return { board, answered: out.answered, early: start.early, handed: out.handed };
  };
  const referenceVisit = async (context, network) => {
    const page = await context.newPage();
    await throttle(page, context, network);
    await page.goto(`${base}reference.html`, { waitUntil: 'commit' });
    const shown = await (await page.waitForFunction(fcp, null, { polling: 'raf', timeout: 30000 })).jsonValue();
    await page.close();
    return shown;
  };
  const first = [], returning = [], refFirst = [], refReturning = [];
  for (let i = 0; i < runs; ++i) {
    let context = await browser.newContext(phone);
    first.push(await gameVisit(context, kSlow4G));
    // The copy is kept by the first visit's service worker once the page idles.
    const warm = await context.newPage();
    await warm.goto(`${base}?test`);
    await warm.waitForFunction(async () => !!(await navigator.serviceWorker.ready) && !!navigator.serviceWorker.controller,
                               null, { timeout: 30000 });
    await warm.close();
    returning.push(await gameVisit(context, kLate));
    await context.close();
    context = await browser.newContext(phone);
    refFirst.push(await referenceVisit(context, kSlow4G));
    refReturning.push(await referenceVisit(context, kLate));
    await context.close();
  }
  const med = (xs, key) => quantile(xs.map((x) => (key ? x[key] : x)), 0.5) / 1000;
  const share = (xs, key, budget) => `${Math.round((100 * xs.filter((x) => x[key] / 1000 > budget).length) / xs.length)} % of runs over`;
  console.log(`the browser game's budgets (medians of ${runs} visits each; references from the same run):`);
  judge.figure('site transferred by a first visit', siteBytes / 1e6, { budget: 1.5, unit: 'MB', digits: 3,
                                                                       reference: referenceBytes / 1e6 });
  judge.figure('vorlune.wasm, brotli', wasmBrotli / 1024, { budget: 128, unit: 'KiB', digits: 1,
                                                            reference: wasmGzip / 1024, note: 'reference: gzip -9' });
  judge.figure('first visit, slow 4G: board shown', med(first, 'board'),
               { budget: 1.0, unit: 's', digits: 2, reference: med(refFirst), note: share(first, 'board', 1.0) });
  judge.figure('first visit, slow 4G: Start answered', med(first, 'answered'),
               { budget: 2.5, unit: 's', digits: 2, note: share(first, 'answered', 2.5) });
  judge.figure('returning, answers 1.5 s late: board shown', med(returning, 'board'),
               { budget: 0.6, unit: 's', digits: 2, reference: med(refReturning), note: share(returning, 'board', 0.6) });
  judge.figure('returning, answers 1.5 s late: Start answered', med(returning, 'answered'),
               { budget: 1.2, unit: 's', digits: 2, note: share(returning, 'answered', 1.2) });
  const early = [...first, ...returning].filter((v) => v.early);
  judge.figure('taps made before the game ran, not handed to it', early.filter((v) => v.handed !== 1).length,
               { budget: 0, kind: 'exact', digits: 0, note: `${early.length} visits tapped before the game ran` });
  console.log(`    first visit: board ${summary(first.map((v) => v.board), 'ms', 0)}; answered ${summary(first.map((v) => v.answered), 'ms', 0)}`);
  console.log(`    returning:   board ${summary(returning.map((v) => v.board), 'ms', 0)}; answered ${summary(returning.map((v) => v.answered), 'ms', 0)}`);
  console.log(`    reference:   first ${summary(refFirst, 'ms', 0)}; returning ${summary(refReturning, 'ms', 0)}`);

  // --- press to sound ----------------------------------------------------------------------------------
  const presses = async (url, ready, target, read) => {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(ready);
    await page.waitForTimeout(800);
    const at = await page.evaluate(target);
    const cdp = await context.newCDPSession(page);
    for (let i = 0; i < 300; ++i) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: at.x, y: at.y, id: 1 }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await page.waitForTimeout(60);
    }
    const out = await page.evaluate(read);
    await context.close();
    return out.slice(20);  // the first presses unlock the sound and make the clip
  };
  const game = await presses(`${base}?test`, () => window.vorluneTest?.gameTime() > 0.6,
                             () => window.vorluneTest.place('gameButtons[1]'), () => window.vorluneTest.pressToSound);
  const bare = await presses(`${base}bare.html`, () => window.ready === true, () => ({ x: 200, y: 400 }),
                             () => window.pressToSound);
  judge.figure('pointerdown to buffer source start, p99', quantile(game, 0.99),
               { budget: 1, unit: 'ms', digits: 3, reference: quantile(bare, 0.99),
                 note: `${(100 * game.filter((ms) => ms > 1).length / game.length).toFixed(1)} % over, max ${Math.max(...game).toFixed(3)} ms` });

  // --- idle CPU ------------------------------------------------------------------------------------------
  const treeTicks = () => {
    // utime + stime of every process under this one: the browser's (the file server runs in this one)
    const parent = new Map(), ticks = new Map();
    for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
      try {
        const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        parent.set(pid, f[1]);
        ticks.set(pid, Number(f[11]) + Number(f[12]));
      } catch { /* gone */ }
    }
    let sum = 0;
    for (const [pid, t] of ticks) {
      for (let p = parent.get(pid); p && p !== '0' && p !== '1'; p = parent.get(p)) {
        if (p === String(process.pid)) { sum += t; break; }
      }
    }
    return sum;
  };
  const idle = async (url, ready, setup, seconds = 10) => {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(ready);
    await setup(page);
    await page.waitForTimeout(2000);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const t0 = await task(), p0 = treeTicks(), w0 = performance.now();
    await page.waitForTimeout(seconds * 1000);
    const t1 = await task(), p1 = treeTicks(), w1 = performance.now();
    await context.close();
    const wall = (w1 - w0) / 1000;
    return { main: (100 * (t1 - t0)) / wall, all: (100 * (p1 - p0)) / 100 / wall };
  };
  const menu = await idle(`${base}?test`, () => window.vorluneTest?.gameTime() > 0.6, async (page) => {
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.vorluneTest.place('panel_Menu')?.active);
  });
  const blank = await idle(`${base}bare.html`, () => window.ready === true, async () => {});
  judge.figure('idle, menu open: main thread busy', menu.main, { budget: 2, unit: '%', digits: 2, reference: blank.main });
  console.log(`    every browser process, the browser's own work included: ${menu.all.toFixed(2)} % ` +
              `(empty page ${blank.all.toFixed(2)} %)`);
  judge.finish();
} finally {
  await browser.close();
  await server.close();
  rmSync(dir, { recursive: true, force: true });
}
