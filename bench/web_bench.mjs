// The browser game's budgets, measured in headless Chromium beside a reference from the same run:
//   site: what a first visit transfers, gzip-compressed (font included), against 1.5 MB;
//   first frame: from navigation to the start of the animation frame after the game's first drawing (the
//     frame that shows it), beside a page that draws an empty canvas of the same size as its script runs and
//     takes the same event (fresh browser context each time, so nothing is cached), against 1.5 x the
//     reference; also beside a page that draws one text in the game's font, asked for from its first line as
//     the game's page does (the least a page showing the game's texts waits for), and with the game's own
//     steps on the way (its marks and the arrival of its module and font);
//   press to sound: from the pointerdown handler's call to the start() of the buffer source it made, beside
//     a page whose pointerdown handler only starts a buffer source, against 1 ms at p99; also from the
//     event's time stamp, which adds the browser's delivery of the event (the main thread may be drawing);
//   idle CPU: the page with the menu open, beside an empty canvas page, as the share of a core its main
//     thread is busy and the whole browser's processes take, against 2 %.
// Usage: node bench/web_bench.mjs [SITE_DIR] (default build/web/site; scripts/web.sh --build makes it).
// Needs tests/web's playwright-core (npm ci --prefix tests/web) and its site server.
import { cpSync, mkdtempSync, readFileSync, readdirSync, statSync, writeFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { launchChromium, phone, serveSite } from '../tests/web/site_server.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const site = path.resolve(process.argv[2] ?? path.join(root, 'build/web/site'));

const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(q * s.length) - 1)];
};
const summary = (xs, unit, digits = 3) =>
  `p50 ${quantile(xs, 0.5).toFixed(digits)} ${unit}, p99 ${quantile(xs, 0.99).toFixed(digits)} ${unit}, ` +
  `max ${Math.max(...xs).toFixed(digits)} ${unit} (n=${xs.length})`;

// --- the site's size -----------------------------------------------------------------------------------
function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const p = path.join(dir, name);
    return statSync(p).isDirectory() ? files(p) : [p];
  });
}
let raw = 0, packed = 0;
const rows = [];
for (const file of files(site)) {
  const bytes = readFileSync(file);
  const gz = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  packed += gz;
  rows.push([path.relative(site, file), bytes.length, gz]);
}
rows.sort((a, b) => b[2] - a[2]);
console.log('site, gzip -9 (what a first visit transfers):');
for (const [name, r, g] of rows.slice(0, 6)) console.log(`  ${name.padEnd(28)} ${String(r).padStart(8)} B -> ${String(g).padStart(8)} B`);
console.log(`  total ${raw} B -> ${packed} B compressed = ${(packed / 1e6).toFixed(3)} MB; budget 1.5 MB` +
            ` (${(100 * packed / 1.5e6).toFixed(0)} % of it)`);

// --- a server with the site and the reference pages ------------------------------------------------------
const dir = mkdtempSync(path.join(os.tmpdir(), 'vorlune-bench-'));
cpSync(site, dir, { recursive: true });
// A reference page: a canvas of the game's size filled as its script runs; `head` goes before the canvas,
// `script` after the fill.
const canvasPage = (head, script) => `<!doctype html><meta name="viewport" content="width=device-width">
<style>html,body{margin:0;height:100%;background:#000}canvas{display:block;width:100vw;height:100vh}</style>
${head}<canvas></canvas><script type="module">
const c = document.querySelector('canvas'), r = devicePixelRatio;
c.width = c.clientWidth * r; c.height = c.clientHeight * r;
const ctx = c.getContext('2d', { alpha: false });
ctx.fillStyle = '#111'; ctx.fillRect(0, 0, c.width, c.height);
${script}
</script>`;
writeFileSync(path.join(dir, 'empty.html'), canvasPage('', `
requestAnimationFrame(() => { window.firstFrame = performance.now(); });
const audio = new AudioContext(); const buffer = audio.createBuffer(1, 6541, 44100);
buffer.getChannelData(0).fill(0.1);
window.pressToSound = [];
c.addEventListener('pointerdown', (e) => {
  const t0 = performance.now();
  const s = audio.createBufferSource(); s.buffer = buffer; s.connect(audio.destination); s.start();
  const t1 = performance.now();
  window.pressToSound.push([t1 - t0, t1 - e.timeStamp]);
});`));
writeFileSync(path.join(dir, 'font.html'), canvasPage(
  `<script>window.font = new FontFace('Vorlune', 'url(fonts/DejaVuSans.ttf)').load();</script>\n`, `
document.fonts.add(await window.font);
ctx.fillStyle = '#eee'; ctx.font = \`\${36 * r}px Vorlune\`; ctx.textAlign = 'center';
ctx.fillText('Vorlune', c.width / 2, c.height / 8);
requestAnimationFrame(() => { window.firstFrame = performance.now(); });`));
const { base, server } = await serveSite(dir);
const browser = await launchChromium(['--autoplay-policy=no-user-gesture-required']);
try {
  // --- first frame -------------------------------------------------------------------------------------
  // The game's steps to its first frame, from navigation: its script runs, its module and font are in,
  // the module is made, the game is started and first drawn.
  const steps = new Map();
  const readSteps = () => {
    const end = (file) => performance.getEntriesByType('resource').find((e) => e.name.endsWith(file))?.responseEnd;
    const mark = (name) => performance.getEntriesByName(name)[0]?.startTime;
    return { 'page script runs': mark('vorlune-fetching'), 'module file in': end('vorlune.wasm'),
             'font file in': end('DejaVuSans.ttf'), 'module made': mark('vorlune-module'),
             'game started': mark('vorlune-started'), 'first drawing': mark('vorlune-drawn') };
  };
  const firstFrame = async (url, probe, record = false) => {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await page.goto(url);
    const at = await (await page.waitForFunction(probe, null, { polling: 'raf' })).jsonValue();
    if (record) {
      for (const [name, t] of Object.entries(await page.evaluate(readSteps)))
        steps.set(name, [...(steps.get(name) ?? []), t ?? NaN]);
    }
    await context.close();
    return at;
  };
  const game = [], empty = [], font = [];
  // One load of each first, not counted: the browser's own first page (its renderer and caches warming up)
  // would otherwise fall on the empty page alone.
  await firstFrame(`${base}empty.html`, () => window.firstFrame ?? null);
  await firstFrame(`${base}font.html`, () => window.firstFrame ?? null);
  await firstFrame(`${base}?test`, () => window.vorluneTest?.firstFrame() ?? null);
  for (let i = 0; i < 15; ++i) {
    empty.push(await firstFrame(`${base}empty.html`, () => window.firstFrame ?? null));
    font.push(await firstFrame(`${base}font.html`, () => window.firstFrame ?? null));
    game.push(await firstFrame(`${base}?test`, () => window.vorluneTest?.firstFrame() ?? null, true));
  }
  console.log('first frame from navigation (fresh context, nothing cached):');
  console.log(`  game                   ${summary(game, 'ms', 1)}`);
  console.log(`  empty page             ${summary(empty, 'ms', 1)}`);
  console.log(`  one text in its font   ${summary(font, 'ms', 1)}`);
  const ratio = (xs) => (quantile(xs, 0.5) / quantile(empty, 0.5)).toFixed(2);
  console.log(`  ratio of medians to the empty page: game ${ratio(game)}, one text in the game's font ` +
              `${ratio(font)}; budget 1.5`);
  console.log('  the game\'s steps (p50 from navigation):');
  for (const [name, xs] of steps) console.log(`    ${name.padEnd(18)} ${quantile(xs, 0.5).toFixed(1)} ms`);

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
  const gamePresses = await presses(`${base}?test`, () => window.vorluneTest?.gameTime() > 0.6,
                                    () => window.vorluneTest.place('gameButtons[1]'),
                                    () => window.vorluneTest.pressToSound.map((p, i) =>
                                      [p, window.vorluneTest.eventToSound[i]]));
  const barePresses = await presses(`${base}empty.html`, () => window.firstFrame !== undefined,
                                    () => ({ x: 200, y: 400 }), () => window.pressToSound);
  const handler = gamePresses.map((p) => p[0]), fromEvent = gamePresses.map((p) => p[1]);
  const over = handler.filter((ms) => ms > 1).length;
  console.log('pointerdown handler to buffer source start():');
  console.log(`  game        ${summary(handler, 'ms')}, over 1 ms: ${(100 * over / handler.length).toFixed(1)} %`);
  console.log(`  bare page   ${summary(barePresses.map((p) => p[0]), 'ms')}`);
  console.log('pointerdown event time stamp to buffer source start() (with the browser\'s delivery):');
  console.log(`  game        ${summary(fromEvent, 'ms')}`);
  console.log(`  bare page   ${summary(barePresses.map((p) => p[1]), 'ms')}`);

  // --- idle CPU ------------------------------------------------------------------------------------------
  const treeTicks = () => {
    // utime + stime of every process under this one but the file server: the browser's
    const all = readdirSync('/proc').filter((n) => /^\d+$/.test(n));
    const parent = new Map(), ticks = new Map();
    for (const pid of all) {
      try {
        const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        parent.set(pid, f[1]);
        ticks.set(pid, Number(f[11]) + Number(f[12]));
      } catch { /* gone */ }
    }
    let sum = 0;
    for (const [pid, t] of ticks) {
      if (pid === String(server.pid)) continue;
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
  const blank = await idle(`${base}empty.html`, () => window.firstFrame !== undefined, async () => {});
  console.log('idle CPU over 10 s, share of one core (main thread busy / all browser processes):');
  console.log(`  game, menu open  ${menu.main.toFixed(2)} % / ${menu.all.toFixed(2)} %; budget 2 %`);
  console.log(`  empty page       ${blank.main.toFixed(2)} % / ${blank.all.toFixed(2)} %`);
} finally {
  await browser.close();
  server.kill();
  rmSync(dir, { recursive: true, force: true });
}
