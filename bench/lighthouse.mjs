// Lighthouse (12.2.3, from tests/web's packages) on the browser game's site as a phone sees it: the mobile
// profile with its simulated slow 4G and 4x slower CPU, Debian's Chromium, the site served as
// scripts/web.sh serves it. Beside it, the reference page: one text in the game's font on the canvas's
// background, served the same way. Each is measured RUNS times (default 5); the medians are judged.
//
// The browser runs its audio service inside its own process, as Chromium does on Android: on the desktop
// it starts a process for it at the first AudioContext, which the page waits ~35 ms for, a wait a phone
// does not have.
//
// Usage: node bench/lighthouse.mjs [SITE_DIR] [--runs N] [--budget-scale X]
//   (SITE_DIR defaults to build/web/site: scripts/web.sh --build makes it; npm ci --prefix tests/web)
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import { serveSite } from '../tests/web/site_server.mjs';
import { Judge, quantile } from './judge.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const judge = new Judge();
const runs = judge.number('--runs', 5);
const site = path.resolve(judge.positional() ?? path.join(root, 'build/web/site'));
const need = createRequire(path.join(root, 'tests/web/package.json'));
const { default: lighthouse } = await import(pathToFileURL(need.resolve('lighthouse')).href);
const chromeLauncher = await import(pathToFileURL(need.resolve('chrome-launcher')).href);

// The reference page, beside the site in a copy of it.
const dir = mkdtempSync(path.join(os.tmpdir(), 'vorlune-lighthouse-'));
cpSync(site, dir, { recursive: true });
const version = readFileSync(path.join(site, 'version.txt'), 'utf8').trim();
const reference = `<!doctype html><html lang="en"><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1"><title>Vorlune</title>
<meta name="description" content="One text in the game's font: what a page showing the game's texts waits for at least.">
<style>@font-face{font-family:Vorlune;src:url(v/${version}/fonts/DejaVuSans.ttf);font-display:swap}
html,body{margin:0;height:100%;background:#12121a}
h1{margin:0;padding-top:12vh;text-align:center;font:normal 40px Vorlune,sans-serif;color:#f2f2f7}</style>
<h1>Vorlune</h1></html>`;
writeFileSync(path.join(dir, 'reference.html'), reference);
writeFileSync(path.join(dir, 'reference.html.br'), brotliCompressSync(reference));
writeFileSync(path.join(dir, 'reference.html.gz'), gzipSync(reference));

const server = await serveSite(dir);
const flags = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
               '--disable-component-update', '--disable-sync', '--disable-features=AudioServiceOutOfProcess'];
if (process.getuid?.() === 0) flags.push('--no-sandbox');
const kCategories = ['performance', 'accessibility', 'best-practices', 'seo'];
const kMetrics = ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'cumulative-layout-shift'];

async function measure(url) {
  const chrome = await chromeLauncher.launch({ chromePath: process.env.CHROMIUM ?? '/usr/bin/chromium', chromeFlags: flags });
  try {
    const { lhr } = await lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error', onlyCategories: kCategories });
    if (lhr.runtimeError) throw new Error(`Lighthouse: ${lhr.runtimeError.message}`);
    const out = {};
    for (const c of kCategories) out[c] = Math.round(lhr.categories[c].score * 100);
    for (const m of kMetrics) out[m] = lhr.audits[m].numericValue ?? NaN;
    out.failing = Object.entries(lhr.audits)
      .filter(([, a]) => a.score !== null && a.score < 1 && ['binary', 'numeric', 'metricSavings'].includes(a.scoreDisplayMode))
      .map(([id]) => id);
    return out;
  } finally {
    await chrome.kill();
  }
}

try {
  const game = [], ref = [];
  for (let i = 0; i < runs; ++i) {
    game.push(await measure(server.base));
    ref.push(await measure(`${server.base}reference.html`));
  }
  const median = (xs, key) => quantile(xs.map((x) => x[key]), 0.5);
  console.log(`Lighthouse 12 mobile, ${runs} runs each, medians (the game's page; the reference page):`);
  for (const [c, name] of [['performance', 'performance'], ['accessibility', 'accessibility'],
                           ['best-practices', 'best practices'], ['seo', 'SEO']]) {
    judge.figure(`score: ${name}`, median(game, c), { budget: c === 'performance' ? 95 : 100, kind: 'min',
                                                      reference: median(ref, c), digits: 0 });
  }
  judge.figure('first contentful paint', median(game, kMetrics[0]) / 1000,
               { budget: 1.0, unit: 's', digits: 2, reference: median(ref, kMetrics[0]) / 1000 });
  judge.figure('largest contentful paint', median(game, kMetrics[1]) / 1000,
               { budget: 1.2, unit: 's', digits: 2, reference: median(ref, kMetrics[1]) / 1000 });
  judge.figure('total blocking time', median(game, kMetrics[2]),
               { budget: 50, unit: 'ms', digits: 0, reference: median(ref, kMetrics[2]) });
  judge.figure('cumulative layout shift', median(game, kMetrics[3]),
               { budget: 0, kind: 'exact', digits: 3, reference: median(ref, kMetrics[3]) });
  const failing = [...new Set(game.flatMap((g) => g.failing))];
  if (failing.length > 0) console.log(`  audits below full marks in some run: ${failing.join(', ')}`);
  judge.finish();
} finally {
  await server.close();
  rmSync(dir, { recursive: true, force: true });
}
