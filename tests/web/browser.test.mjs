// The browser game in headless Chromium: the site served over HTTP as scripts/web.sh serves it, a phone's
// viewport with touch, one browser for every test. Usage: node --test tests/web/ with the site in
// build/web/site (scripts/web.sh --build; VORLUNE_SITE=folder for another). Screenshots of the board and the
// menu go to build/web/shots, or to VORLUNE_WEB_SHOTS=folder (VORLUNE_WEB_SHOTS=docs renews the README's).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, phone, serveSite } from './site_server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const site = path.resolve(process.env.VORLUNE_SITE ?? path.join(root, 'build/web/site'));
const shots = path.resolve(root, process.env.VORLUNE_WEB_SHOTS ?? 'build/web/shots');

let server, browser, base;
const problems = [];  // console errors and page errors of every page

before(async () => {
  assert.ok(existsSync(path.join(site, 'vorlune.wasm')), `no site in ${site}: run scripts/web.sh --build first`);
  ({ base, server } = await serveSite(site));
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.kill();
});

// A page of a fresh phone context (its own storage), with the test hook, its errors collected.
async function openGame(context, query = 'test') {
  const page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`${m.type()}: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await page.goto(`${base}?${query}`);
  await page.waitForFunction(() => window.vorluneReady === true && window.vorluneTest);
  return page;
}

const place = (page, name) => page.evaluate((n) => window.vorluneTest.place(n), name);
const label = (page, name) => page.evaluate((n) => window.vorluneTest.label(n), name);
const gameTime = (page) => page.evaluate(() => window.vorluneTest.gameTime());
async function tap(page, name) {
  const p = await place(page, name);
  assert.ok(p, `no element ${name}`);
  await page.touchscreen.tap(p.x, p.y);
}
// The game button that lights up next (watched on every animation frame), once it has gone dark again.
async function nextFlash(page, timeout = 8000) {
  const lit = await page.waitForFunction(() => {
    for (let k = 0; k < 4; ++k) if (window.vorluneTest.place(`buttonShade[${k}]`).active) return k + 1;
    return 0;
  }, null, { polling: 'raf', timeout });
  const k = (await lit.jsonValue()) - 1;
  await page.waitForFunction((n) => !window.vorluneTest.place(`buttonShade[${n}]`).active, k,
                             { polling: 'raf', timeout });
  return k;
}
// Waits for the answer time to begin (the clock's tick, a fifth of a second after the last flash).
async function answerTime(page) {
  const at = await gameTime(page);
  await page.waitForFunction((t) => window.vorluneTest.gameTime() > t + 0.3, at, { polling: 'raf' });
}
// Starts a game by touch, past its countdown.
async function startGame(page) {
  // The buttons' greeting walk comes first.
  await page.waitForFunction(() => window.vorluneTest.gameTime() > 0.6);
  await tap(page, 'centerButton');
  await page.waitForFunction(() => ['3', '2', '1'].includes(window.vorluneTest.label('startMessage')),
                             null, { polling: 'raf' });
}
const shot = async (page, name) => {
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, name) });
};

describe('the browser game', () => {
  test('the four buttons sit in their quadrants, drawn sharp at the device pixel ratio', async () => {
    const context = await browser.newContext(phone);
    const page = await openGame(context);
    const box = await page.evaluate(() => {
      const c = document.querySelector('canvas');
      return { w: c.clientWidth, h: c.clientHeight, pw: c.width, ph: c.height };
    });
    assert.equal(box.pw, box.w * 2);
    assert.equal(box.ph, box.h * 2);
    for (const [k, left, top] of [[0, true, true], [1, false, true], [2, true, false], [3, false, false]]) {
      const p = await place(page, `gameButtons[${k}]`);
      assert.equal(p.x < box.w / 2, left, `button ${k} x ${p.x}`);
      assert.equal(p.y < (await place(page, 'centerButton')).y, top, `button ${k} y ${p.y}`);
    }
    // The canvas shows the buttons' colours where they are: not black, and the page does not scroll.
    const p0 = await place(page, 'gameButtons[0]');
    await page.waitForTimeout(500);
    await shot(page, 'web_board.png');
    const pixel = await page.evaluate(([x, y]) => {
      const c = document.querySelector('canvas');
      const d = c.getContext('2d').getImageData(Math.round(x * 2), Math.round(y * 2), 1, 1).data;
      return [d[0], d[1], d[2]];
    }, [p0.x - p0.w / 4, p0.y - p0.h / 4]);
    assert.ok(pixel[0] + pixel[1] + pixel[2] > 60, `button 0 looks black: ${pixel}`);
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('canvas')).touchAction), 'none');
    await context.close();
  });

  test('a game by touch: countdown, a round won, a wrong key ends it, the record survives a reload',
       async () => {
    const context = await browser.newContext(phone);
    const page = await openGame(context);
    assert.equal(await page.evaluate(() => window.vorluneTest.sourcesStarted()), 0, 'sound waits for a touch');
    await startGame(page);
    // The first touch makes sound possible: the welcome the board played meanwhile (four tones) plays then.
    await page.waitForFunction(() => window.vorluneTest.sourcesStarted() >= 4);
    const first = await nextFlash(page);
    await answerTime(page);
    await tap(page, `gameButtons[${first}]`);
    await page.waitForFunction(() => window.vorluneTest.label('tIterationNumber[0]') === '1');
    // The first touch let the sound start; the press started its tone in its own event.
    assert.equal(await page.evaluate(() => window.vorluneTest.audioState()), 'running');
    assert.ok(await page.evaluate(() => window.vorluneTest.pressToSound.length) >= 1);
    // Round 2 plays two keys; the first answer is wrong.
    const again = await nextFlash(page);
    await nextFlash(page);
    await answerTime(page);
    await tap(page, `gameButtons[${(again + 1) % 4}]`);
    await page.waitForFunction(() => /1/.test(window.vorluneTest.label('tLastScore') ?? ''));
    assert.equal(await page.evaluate(() => localStorage.getItem('vorlune:HighScore_Classic')), 'i1');
    await page.reload();
    await page.waitForFunction(() => window.vorluneReady === true && window.vorluneTest);
    assert.equal(await page.evaluate(() => localStorage.getItem('vorlune:HighScore_Classic')), 'i1');
    await context.close();
  });

  test('two fingers hold two buttons at once', async () => {
    const context = await browser.newContext(phone);
    const page = await openGame(context);
    await page.waitForFunction(() => window.vorluneTest.gameTime() > 0.6);
    const a = await place(page, 'gameButtons[0]'), b = await place(page, 'gameButtons[3]');
    const cdp = await context.newCDPSession(page);
    const points = [{ x: a.x, y: a.y, id: 1 }, { x: b.x, y: b.y, id: 2 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points });
    await page.waitForFunction(() => window.vorluneTest.place('gameButtons[0]_pressed')?.active &&
                                     window.vorluneTest.place('gameButtons[3]_pressed')?.active);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForFunction(() => !window.vorluneTest.place('gameButtons[0]_pressed')?.active);
    await context.close();
  });

  test('a hidden page stands still mid-round and goes on when shown', async () => {
    const context = await browser.newContext(phone);
    const page = await openGame(context);
    await startGame(page);
    await nextFlash(page);
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    const at = await gameTime(page);
    await page.waitForTimeout(4000);  // longer than the answer time
    assert.equal(await gameTime(page), at);
    await setHidden(false);
    await page.waitForFunction((t) => window.vorluneTest.gameTime() > t + 0.2, at);
    // The game went on where it was: still round 1, no game over.
    assert.equal(await label(page, 'tIterationNumber[0]'), '0');
    await context.close();
  });

  test('the menu opens with the Escape key', async () => {
    const context = await browser.newContext(phone);
    const page = await openGame(context);
    await page.waitForFunction(() => window.vorluneTest.gameTime() > 0.6);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.vorluneTest.place('panel_Menu')?.active);
    await page.waitForTimeout(300);
    await shot(page, 'web_menu.png');
    await context.close();
  });

  test('a second visit plays offline from the service worker', async () => {
    const context = await browser.newContext(phone);
    const page = await openGame(context);
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, { once: true }));
      }
    });
    // Installable: the manifest reads without errors and the browser finds nothing missing (but that a test's
    // browser context is a private one).
    const cdp = await context.newCDPSession(page);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors.map((e) => e.errorId).filter((id) => id !== 'in-incognito'), []);
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.vorluneReady === true && window.vorluneTest);
    await page.waitForFunction(() => window.vorluneTest.gameTime() > 0.5);
    assert.equal(await label(page, 'txtStart'), 'Start');
    await context.close();
  });

  test('without WebAudio, vibration or a working storage the game plays, says so once, keeps what was stored',
       async () => {
    const context = await browser.newContext(phone);
    await context.addInitScript(() => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
      delete Navigator.prototype.vibrate;
      localStorage.setItem('vorlune:HighScore_Classic', 'i7');
      localStorage.setItem('vorlune:GameMode', 'not a value');
      Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
    });
    const page = await context.newPage();
    const warnings = [];
    page.on('console', (m) => warnings.push(m.text()));
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    await page.goto(`${base}?test`);
    await page.waitForFunction(() => window.vorluneReady === true && window.vorluneTest);
    await startGame(page);
    const first = await nextFlash(page);
    await answerTime(page);
    await tap(page, `gameButtons[${first}]`);
    await page.waitForFunction(() => window.vorluneTest.label('tIterationNumber[0]') === '1');
    const count = (re) => warnings.filter((w) => re.test(w)).length;
    assert.equal(count(/no WebAudio/), 1, warnings.join('\n'));
    assert.equal(count(/no vibration/), 1, warnings.join('\n'));
    assert.equal(count(/refused a write/), 1, warnings.join('\n'));
    assert.equal(count(/GameMode cannot be read/), 1, warnings.join('\n'));
    assert.equal(await page.evaluate(() => localStorage.getItem('vorlune:HighScore_Classic')), 'i7');
    assert.equal(await page.evaluate(() => localStorage.getItem('vorlune:GameMode')), 'not a value');
    await context.close();
  });

  test('no page logged an error', () => {
    assert.deepEqual(problems, []);
  });
});
