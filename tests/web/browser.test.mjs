// The browser game as a phone player meets it, in Debian's Chromium and Debian's Firefox ESR (browsers.mjs):
// the site served as scripts/web.sh serves it, a phone's viewport with touch, one browser of each kind for
// every test. Checks that need a Chromium-only feature (two fingers through its input protocol, layout
// shift, the manifest's installability) run there only.
// Usage: node --test tests/web/ with the site in build/web/site (scripts/web.sh --build; VORLUNE_SITE=folder
// for another). Screenshots of the board and the menu go to build/web/shots, or to VORLUNE_WEB_SHOTS=folder
// (VORLUNE_WEB_SHOTS=docs renews the README's).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveSite } from './site_server.mjs';
import { launchBrowsers } from './browsers.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const site = path.resolve(process.env.VORLUNE_SITE ?? path.join(root, 'build/web/site'));
const shots = path.resolve(root, process.env.VORLUNE_WEB_SHOTS ?? 'build/web/shots');
assert.ok(existsSync(path.join(site, 'index.html')), `no site in ${site}: run scripts/web.sh --build first`);
const version = readFileSync(path.join(site, 'version.txt'), 'utf8').trim();

// The console lines a start may give: the game's own (advertising and analytics are not there), and the
// page's word for a piece of the browser it plays without.
const kStartLines = [/^Vorlune: interstitial ad failed to load an ad with error : /,
                     /^Vorlune: Could not resolve all Firebase dependencies: UnavailableOther$/,
                     /^Vorlune: no vibration in this browser: the game plays without it$/];

let server, browsers;
before(async () => {
  server = await serveSite(site);
  browsers = await launchBrowsers();
});
after(async () => {
  for (const b of browsers ?? []) await b.close();
  await server?.close();
});

// The game, with the test hook, ready.
async function openGame(browser, { query = 'test', ...options } = {}) {
  const page = await browser.newPage(options);
  await page.goto(`${server.base}?${query}`);
  await page.waitFor(() => window.vorluneReady === true && window.vorluneTest);
  return page;
}
const place = (page, name) => page.evaluate((n) => window.vorluneTest.place(n), name);
const label = (page, name) => page.evaluate((n) => window.vorluneTest.label(n), name);
const gameTime = (page) => page.evaluate(() => window.vorluneTest.gameTime());
async function tap(page, name) {
  const p = await place(page, name);
  assert.ok(p?.active, `no element ${name} to tap`);
  await page.tap(p.x, p.y);
}
// The game button that lights up next (watched on every animation frame), once it has gone dark again.
async function nextFlash(page) {
  const k = (await page.waitFor(() => {
    for (let k = 0; k < 4; ++k) if (window.vorluneTest.place(`buttonShade[${k}]`).active) return k + 1;
    return 0;
  })) - 1;
  await page.waitFor((n) => !window.vorluneTest.place(`buttonShade[${n}]`).active, k);
  return k;
}
// Waits for the answer time to begin (the clock's tick, a fifth of a second after the last flash).
async function answerTime(page) {
  const at = await gameTime(page);
  await page.waitFor((t) => window.vorluneTest.gameTime() > t + 0.3, at);
}
const countdownShows = (page) => page.waitFor(() => ['3', '2', '1'].includes(window.vorluneTest.label('startMessage')));
const running = (page) => page.evaluate(() => window.vorluneTest.place('center_Game').active);
// Starts a game by touch, past its countdown.
async function startGame(page) {
  await page.waitFor(() => window.vorluneTest.gameTime() > 0.6);
  await tap(page, 'centerButton');
  await countdownShows(page);
}
const shot = async (page, name) => {
  mkdirSync(shots, { recursive: true });
  await page.screenshot(path.join(shots, name));
};
const menuOpen = (page) => page.evaluate(() => window.vorluneTest.place('panel_Menu').active);

// The shell's parts, as the page lays them out (CSS pixels), read while the module is held back.
const readShell = (page) => page.evaluate(() => {
  const box = (id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2, w: r.width, h: r.height };
  };
  const style = (id) => getComputedStyle(document.getElementById(id));
  return {
    keys: [0, 1, 2, 3].map((k) => ({ ...box(`k${k}`), colour: style(`k${k}`).backgroundColor })),
    start: { ...box('start'), text: document.getElementById('start').textContent },
    title: box('title'), menu: box('menu'), lang: document.documentElement.lang,
    visible: getComputedStyle(document.getElementById('shell')).visibility === 'visible',
  };
});

const rgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;
const kFirstRun = ['#ffeb04', '#00ff00', '#ff0000', '#0000ff'].map(rgb);

for (const kind of ['chromium', 'firefox']) {
  describe(`the browser game in ${kind}`, () => {
    let browser = null;
    before(() => {
      browser = browsers.find((b) => b.name === kind) ?? null;
    });
    // A test of this browser; skipped where it is missing, or (chromiumOnly) where it is not Chromium.
    // Each fails after two minutes rather than holding the run (a lost answer of a browser's protocol).
    const play = (name, fn, { chromiumOnly = false } = {}) => test(name, { timeout: 120000 }, async (t) => {
      if (!browser || (chromiumOnly && kind !== 'chromium')) return t.skip(`not in ${kind} here`);
      await fn(t);
    });

    play('the shell draws the board as the game does: first-run look, a stored palette and language, garbage',
         async () => {
      const cases = [
        { name: 'first run, device in French', locale: 'fr-FR', entries: {},
          colours: kFirstRun, start: 'Jouer', lang: 'fr' },
        { name: 'a returning player: their palette, Irish', locale: 'en-US',
          entries: { 'vorlune:Button_0_Color': 't112233', 'vorlune:Button_1_Color': 'tABCDEF',
                     'vorlune:Button_2_Color': 'tf80', 'vorlune:Button_3_Color': 't445566',
                     'vorlune:FirstGameplayTick': 'i1', 'vorlune:GameLanguage': 'i5' },
          colours: ['#112233', '#abcdef', '#ff8800', '#445566'].map(rgb), start: 'Tosaigh', lang: 'ga' },
        { name: 'garbage: the first-run look in English', locale: 'de-DE',
          entries: { 'vorlune:Button_0_Color': 'i7', 'vorlune:Button_1_Color': 'tnot a colour',
                     'vorlune:Button_2_Color': '#ff0000', 'vorlune:Button_3_Color': 't1234567',
                     'vorlune:FirstGameplayTick': 'i1', 'vorlune:GameLanguage': 'i9' },
          colours: kFirstRun, start: 'Start', lang: 'en' },
      ];
      for (const c of cases) {
        const page = await browser.newPage({
          locale: c.locale, arg: c.entries,
          before: (entries) => {
            if (location.protocol !== 'http:') return;
            for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
          },
        });
        server.hold((p) => p.endsWith('.wasm'));
        try {
          await page.goto(`${server.base}?test`);
          await page.waitFor(() => document.getElementById('start')?.textContent !== 'Start' ||
                                   document.documentElement.lang !== '');
          const shell = await readShell(page);
          assert.deepEqual(shell.keys.map((k) => k.colour), c.colours, c.name);
          assert.equal(shell.start.text, c.start, c.name);
          assert.equal(shell.lang, c.lang, c.name);
          // The canvas takes the shell's place with the game's own board where the shell showed it.
          server.hold(null);
          await page.waitFor(() => window.vorluneReady === true && window.vorluneTest);
          assert.equal((await readShell(page)).visible, false, c.name);
          for (let k = 0; k < 4; ++k) {
            const p = await place(page, `gameButtons[${k}]`);
            for (const f of ['x', 'y', 'w', 'h']) {
              assert.ok(Math.abs(p[f] - shell.keys[k][f]) <= 1, `${c.name}: button ${k} ${f} ${p[f]} / ${shell.keys[k][f]}`);
            }
          }
          const centre = await place(page, 'centerButton');
          for (const f of ['x', 'y', 'w', 'h']) assert.ok(Math.abs(centre[f] - shell.start[f]) <= 1, `${c.name}: Start ${f}`);
          const menu = await place(page, 'btnMenu');
          for (const f of ['x', 'y', 'w', 'h']) assert.ok(Math.abs(menu[f] - shell.menu[f]) <= 1, `${c.name}: menu ${f}`);
          assert.equal(await label(page, 'txtStart'), c.start, c.name);
        } finally {
          server.hold(null);
          await page.closeAll();
        }
      }
    });

    play('the shell is laid out as the game on its side too, and nothing moves when the canvas takes over',
         async () => {
      const page = await browser.newPage();
      server.hold((p) => p.endsWith('.wasm'));
      try {
        if (kind === 'chromium') await page.page.setViewportSize({ width: 915, height: 412 });
        else await page.page.setViewport({ width: 915, height: 412, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
        await page.goto(`${server.base}?test`);
        await page.evaluate(() => {
          window.shifts = 0;
          if (typeof PerformanceObserver === 'function' && PerformanceObserver.supportedEntryTypes.includes('layout-shift')) {
            new PerformanceObserver((l) => { for (const e of l.getEntries()) window.shifts += e.value; })
              .observe({ type: 'layout-shift', buffered: true });
          }
        });
        const shell = await readShell(page);
        server.hold(null);
        await page.waitFor(() => window.vorluneReady === true && window.vorluneTest);
        for (const [name, part] of [['gameButtons[0]', shell.keys[0]], ['gameButtons[3]', shell.keys[3]],
                                    ['centerButton', shell.start], ['btnMenu', shell.menu]]) {
          const p = await place(page, name);
          for (const f of ['x', 'y', 'w', 'h']) assert.ok(Math.abs(p[f] - part[f]) <= 1, `${name} ${f} ${p[f]} / ${part[f]}`);
        }
        const title = await place(page, 'txtTitle');
        assert.ok(Math.abs(title.x - shell.title.x) <= 1 && Math.abs(title.y - shell.title.y) <= 1,
                  `the title at ${title.x}, ${title.y} / ${shell.title.x}, ${shell.title.y}`);
        // A few frames of the game drawn over the shell: a shift would come with one of them.
        await page.waitFor((t) => window.vorluneTest.gameTime() > t + 0.1, await gameTime(page));
        assert.equal(await page.evaluate(() => window.shifts), 0, 'layout shift');
        if (kind === 'chromium') {
          // The title is the page's largest paint, so the shell shows the board to the page's measure of it.
          const lcp = await page.evaluate(() => new Promise((resolve) => new PerformanceObserver((l) => {
            const last = l.getEntries().at(-1);
            resolve(last ? last.id || last.element?.id || last.size : null);
          }).observe({ type: 'largest-contentful-paint', buffered: true })));
          assert.equal(lcp, 'title');
        }
      } finally {
        server.hold(null);
        await page.closeAll();
      }
    });

    play('with a notch and a home bar, the shell and the canvas keep every control inside the safe area', async () => {
      const page = await browser.newPage();
      const cdp = await page.cdp();
      const top = 120, bottom = 34;
      await cdp.send('Emulation.setSafeAreaInsetsOverride', {
        insets: { top, topMax: top, bottom, bottomMax: bottom, left: 0, leftMax: 0, right: 0, rightMax: 0 } });
      server.hold((p) => p.endsWith('.wasm'));
      try {
        await page.goto(`${server.base}?test`);
        const shell = await readShell(page);
        server.hold(null);
        await page.waitFor(() => window.vorluneReady === true && window.vorluneTest);
        const height = await page.evaluate(() => innerHeight);
        for (const [name, part] of [['btnMenu', shell.menu], ['gameButtons[0]', shell.keys[0]], ['centerButton', shell.start]]) {
          const p = await place(page, name);
          assert.ok(p.y - p.h / 2 >= top && p.y + p.h / 2 <= height - bottom, `${name} at ${p.y}`);
          for (const f of ['x', 'y', 'w', 'h']) assert.ok(Math.abs(p[f] - part[f]) <= 1, `${name} ${f} ${p[f]} / ${part[f]}`);
        }
        // The notch's strip is painted in the board's background.
        const pixel = await page.evaluate(() => [...document.querySelector('canvas').getContext('2d').getImageData(400, 20, 1, 1).data.slice(0, 3)]);
        assert.deepEqual(pixel, [18, 18, 26]);
      } finally {
        server.hold(null);
        await page.closeAll();
      }
    }, { chromiumOnly: true });

    play('a tap on the shell\'s Start and taps on its buttons are handed to the game once it runs', async () => {
      const page = await browser.newPage();
      server.hold((p) => p.endsWith('.wasm'));
      try {
        await page.goto(`${server.base}?test`);
        await page.waitFor(() => performance.now() > 700 && document.getElementById('start'));
        // Three taps on a button, then one on Start, all before the module is in.
        const box = await page.evaluate(() => {
          const r = (id) => { const b = document.getElementById(id).getBoundingClientRect(); return [b.x + b.width / 2, b.y + b.height / 2]; };
          return { key: r('k2'), start: r('start') };
        });
        for (let i = 0; i < 3; ++i) await page.tap(...box.key);
        await page.tap(...box.start);
        const tappedAt = await page.evaluate(() => performance.now());
        // The shell has kept every press and release.
        await page.waitFor(() => window.vorluneBoot.input.filter((e) => e.type === 'pointerup').length >= 4);
        server.hold(null);
        await page.waitFor(() => window.vorluneReady === true && window.vorluneTest);
        // A single tap starts a game: the countdown, not the menu (a tap in the page's first half second
        // would be a double tap; this one came later).
        const answered = await page.waitFor(() => window.vorluneTest.answered());
        assert.ok(answered > tappedAt, 'answered after the tap');
        assert.equal(await menuOpen(page), false);
        // Every press and release was handed over, and nothing more.
        const handed = await page.evaluate(() => window.vorluneTest.earlyInput);
        assert.equal(handed.pointerdown, 4, JSON.stringify(handed));
        assert.equal(handed.pointerup, 4, JSON.stringify(handed));
      } finally {
        server.hold(null);
        await page.closeAll();
      }
    });

    play('a game by touch: countdown, a round won, a wrong key ends it; the screen stays on meanwhile; the record survives a reload',
         async () => {
      const page = await openGame(browser);
      if (await page.evaluate(() => window.vorluneTest.audioState()) !== 'running') {
        assert.equal(await page.evaluate(() => window.vorluneTest.sourcesStarted()), 0, 'sound waits for a touch');
      }
      const hasWakeLock = await page.evaluate(() => 'wakeLock' in navigator);
      assert.equal(await page.evaluate(() => window.vorluneTest.wakeLockHeld()), false);
      await startGame(page);
      // The first touch makes sound possible: the welcome the board played meanwhile (four tones) plays then.
      // (A browser with no sound device here never starts its audio: Firefox on a machine without one.)
      const sounding = kind === 'chromium';
      if (sounding) await page.waitFor(() => window.vorluneTest.sourcesStarted() >= 4);
      const first = await nextFlash(page);
      if (hasWakeLock && kind === 'chromium') {
        assert.equal(await page.evaluate(() => window.vorluneTest.wakeLockHeld()), true, 'the screen stays on in a game');
      }
      await answerTime(page);
      await tap(page, `gameButtons[${first}]`);
      await page.waitFor(() => window.vorluneTest.label('tIterationNumber[0]') === '1');
      if (sounding) {
        assert.equal(await page.evaluate(() => window.vorluneTest.audioState()), 'running');
        assert.ok(await page.evaluate(() => window.vorluneTest.pressToSound.length) >= 1);
      }
      // Round 2 plays two keys; the first answer is wrong.
      const again = await nextFlash(page);
      await nextFlash(page);
      await answerTime(page);
      await tap(page, `gameButtons[${(again + 1) % 4}]`);
      await page.waitFor(() => /1/.test(window.vorluneTest.label('tLastScore') ?? ''));
      await page.waitFor(() => !window.vorluneTest.wakeLockHeld());
      assert.equal(await page.evaluate(() => localStorage.getItem('vorlune:HighScore_Classic')), 'i1');
      await page.reload();
      await page.waitFor(() => window.vorluneReady === true && window.vorluneTest);
      assert.equal(await page.evaluate(() => localStorage.getItem('vorlune:HighScore_Classic')), 'i1');
      await page.closeAll();
    });

    play('the buttons sit in their quadrants, drawn sharp, the bars in the board\'s colour', async () => {
      const page = await openGame(browser);
      const box = await page.evaluate(() => {
        const c = document.querySelector('canvas');
        return { w: c.clientWidth, h: c.clientHeight, pw: c.width, ph: c.height };
      });
      assert.equal(box.pw, box.w * 2);
      assert.equal(box.ph, box.h * 2);
      const centre = await place(page, 'centerButton');
      for (const [k, left, top] of [[0, true, true], [1, false, true], [2, true, false], [3, false, false]]) {
        const p = await place(page, `gameButtons[${k}]`);
        assert.equal(p.x < box.w / 2, left, `button ${k} x ${p.x}`);
        assert.equal(p.y < centre.y, top, `button ${k} y ${p.y}`);
      }
      // The welcome (four notes a tenth of a second apart) is over: no button lit.
      await page.waitFor(() => window.vorluneTest.gameTime() > 0.5 &&
        [0, 1, 2, 3].every((k) => !window.vorluneTest.place(`buttonShade[${k}]`).active));
      if (kind === 'chromium') await shot(page, 'web_board.png');
      const pixel = (x, y) => page.evaluate(([px, py]) => {
        const d = document.querySelector('canvas').getContext('2d').getImageData(Math.round(px * 2), Math.round(py * 2), 1, 1).data;
        return [d[0], d[1], d[2]];
      }, [x, y]);
      const p0 = await place(page, 'gameButtons[0]');
      const face = await pixel(p0.x - p0.w / 4, p0.y - p0.h / 4);
      assert.ok(face[0] + face[1] + face[2] > 60, `button 0 looks black: ${face}`);
      // The 9:16 screen on a taller phone: the bars above and below are the board's own background.
      assert.deepEqual(await pixel(box.w / 2, 2), [18, 18, 26]);
      assert.deepEqual(await pixel(box.w / 2, box.h - 2), [18, 18, 26]);
      assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('canvas')).touchAction), 'none');
      await page.closeAll();
    });

    play('two fingers hold two buttons at once, and the system taking one back lets go of that one only',
         async () => {
      const page = await openGame(browser);
      await page.waitFor(() => window.vorluneTest.gameTime() > 0.6);
      const a = await place(page, 'gameButtons[0]'), b = await place(page, 'gameButtons[3]');
      const pressed = (k) => page.evaluate((n) => window.vorluneTest.place(`gameButtons[${n}]_pressed`)?.active, k);
      const fingers = [{ x: a.x, y: a.y, id: 1 }, { x: b.x, y: b.y, id: 2 }];
      await page.evaluate((points) => {
        const canvas = document.querySelector('canvas');
        for (const p of points) {
          canvas.dispatchEvent(new PointerEvent('pointerdown', { pointerId: p.id, clientX: p.x, clientY: p.y,
                                                                 pointerType: 'touch', isPrimary: p.id === 1, bubbles: true, cancelable: true }));
        }
      }, fingers);
      await page.waitFor(() => window.vorluneTest.place('gameButtons[0]_pressed')?.active &&
                               window.vorluneTest.place('gameButtons[3]_pressed')?.active);
      await page.evaluate(() => document.querySelector('canvas').dispatchEvent(
        new PointerEvent('pointercancel', { pointerId: 1, pointerType: 'touch', bubbles: true })));
      await page.waitFor(() => !window.vorluneTest.place('gameButtons[0]_pressed')?.active);
      assert.equal(await pressed(3), true, 'the other finger still holds its button');
      await page.evaluate(() => document.querySelector('canvas').dispatchEvent(
        new PointerEvent('pointerup', { pointerId: 2, pointerType: 'touch', bubbles: true })));
      await page.waitFor(() => !window.vorluneTest.place('gameButtons[3]_pressed')?.active);
      if (page.cdp) {
        // Two real fingers, through Chromium's input.
        const cdp = await page.cdp();
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers });
        await page.waitFor(() => window.vorluneTest.place('gameButtons[0]_pressed')?.active &&
                                 window.vorluneTest.place('gameButtons[3]_pressed')?.active);
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        await page.waitFor(() => !window.vorluneTest.place('gameButtons[0]_pressed')?.active);
      }
      await page.closeAll();
    });

    play('back closes the screen on top, opens the menu during a game, and leaves from the idle board', async () => {
      const page = await browser.newPage();
      // Where the player came from.
      await page.goto(`${server.base}icons/vorlune.svg`);
      await page.goto(`${server.base}?test`);
      await page.waitFor(() => window.vorluneReady === true && window.vorluneTest);
      await page.waitFor(() => window.vorluneTest.gameTime() > 0.6);
      // The menu and a screen over it: each back closes one.
      await tap(page, 'btnMenu');
      await page.waitFor(() => window.vorluneTest.place('panel_Menu').active);
      await tap(page, 'btnHighScores');
      await page.waitFor(() => window.vorluneTest.place('screen_HighScores').active);
      await page.waitFor(() => window.vorluneTest.historyDepth() === 2);
      await page.back();
      await page.waitFor(() => !window.vorluneTest.place('screen_HighScores').active);
      assert.equal(await menuOpen(page), true);
      await page.back();
      await page.waitFor(() => !window.vorluneTest.place('panel_Menu').active);
      assert.match(page.url(), /\?test$/);
      // During a game, back opens the menu and the game runs on.
      await tap(page, 'centerButton');
      await countdownShows(page);
      await page.waitFor(() => window.vorluneTest.historyDepth() === 1);
      await page.back();
      await page.waitFor(() => window.vorluneTest.place('panel_Menu').active);
      assert.equal(await running(page), true, 'the game runs on under the menu');
      assert.match(page.url(), /\?test$/);
      // The game ends (no key comes); with the menu closed and nothing running, back leaves the page.
      await tap(page, 'btnCloseMenu');
      await page.waitFor(() => !window.vorluneTest.place('center_Game').active, null, 20000);
      await page.waitFor(() => window.vorluneTest.historyDepth() === 0);
      await page.back();
      await page.waitFor(() => location.pathname.endsWith('vorlune.svg'));
      await page.closeAll();
    });

    play('Quit leaves for where the player came from, closes an installed app\'s window, else shows the board',
         async () => {
      const quit = async (page) => {
        await page.waitFor(() => window.vorluneTest.gameTime() > 0.6);
        await tap(page, 'btnMenu');
        await page.waitFor(() => window.vorluneTest.place('btnQuit').active);
        await tap(page, 'btnQuit');
        await page.waitFor(() => window.vorluneTest.place('btnQuitYes').active);
        await tap(page, 'btnQuitYes');
      };
      // A tab: back to the page before.
      const tab = await browser.newPage();
      await tab.goto(`${server.base}icons/vorlune.svg`);
      await tab.goto(`${server.base}?test`);
      await tab.waitFor(() => window.vorluneReady === true && window.vorluneTest);
      await quit(tab);
      await tab.waitFor(() => location.pathname.endsWith('vorlune.svg'));
      // A tab where going back is refused: the title board again, never a blank page.
      await tab.goto(`${server.base}?test`);
      await tab.waitFor(() => window.vorluneReady === true && window.vorluneTest);
      await tab.evaluate(() => { History.prototype.go = function go() {}; window.beforeQuit = true; });
      await quit(tab);
      await tab.waitFor(() => !window.beforeQuit && window.vorluneReady === true && window.vorluneTest);
      assert.equal(await menuOpen(tab), false);
      assert.equal(await label(tab, 'txtStart'), 'Start');
      // An installed app: its window closes.
      const app = await tab.popup(`${server.base}?test`);
      await app.evaluate(() => {
        const real = window.matchMedia.bind(window);
        window.matchMedia = (q) => (q === '(display-mode: standalone)' ? { matches: true } : real(q));
      });
      await app.waitFor(() => window.vorluneReady === true && window.vorluneTest);
      const closed = app.onClose();
      await quit(app).catch(() => {});  // the window may close under the last tap
      await closed;
      await tab.closeAll();
    });

    play('a returning visit is served from the copy with the network hanging; a new version is used from the next visit',
         async () => {
      // A copy of the site to publish a second version of.
      const dir = mkdtempSync(path.join(os.tmpdir(), 'vorlune-site-'));
      const copy = path.join(dir, 'a');
      cpSync(site, copy, { recursive: true });
      const own = await serveSite(copy);
      const page = await browser.newPage();
      try {
        await page.goto(`${own.base}?test`);
        await page.waitFor(() => window.vorluneReady === true && window.vorluneTest);
        await page.waitFor(async () => (await navigator.serviceWorker.ready) && !!navigator.serviceWorker.controller &&
                                       (await caches.keys()).length === 1, null, 20000);
        // Nothing answers: the page, its modules and the game all come from the copy.
        own.hang(true);
        const shownAt = Date.now();
        await page.goto(`${own.base}?test`);
        await page.waitFor(() => window.vorluneReady === true && window.vorluneTest);
        assert.ok(Date.now() - shownAt < 8000, 'served without the network');
        assert.equal(await label(page, 'txtStart'), 'Start');
        own.hang(false);
        // A new version: the worker and the page change. This visit still runs the one it has; the notice says
        // the next will have the new one, and it does.
        const b = path.join(dir, 'b');
        cpSync(copy, b, { recursive: true });
        for (const f of ['index.html.br', 'index.html.gz', 'sw.js.br', 'sw.js.gz']) rmSync(path.join(b, f));
        writeFileSync(path.join(b, 'index.html'), readFileSync(path.join(b, 'index.html'), 'utf8')
          .replace('<title>', '<meta name="vorlune-test" content="b"><title>'));
        writeFileSync(path.join(b, 'sw.js'), readFileSync(path.join(b, 'sw.js'), 'utf8').replace(`'${version}'`, `'${version}b'`));
        own.site(b);
        await page.goto(`${own.base}?test`);
        await page.waitFor(() => window.vorluneReady === true && window.vorluneTest);
        assert.equal(await page.evaluate(() => !!document.querySelector('meta[name="vorlune-test"]')), false);
        await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
        await page.waitFor(() => document.querySelector('[role="status"]')?.textContent.length > 0, null, 20000);
        await page.goto(`${own.base}?test`);
        await page.waitFor(() => window.vorluneReady === true && window.vorluneTest);
        assert.equal(await page.evaluate(() => !!document.querySelector('meta[name="vorlune-test"]')), true);
        assert.deepEqual(await page.evaluate(() => caches.keys()), [`vorlune-${version}b`], 'the older copy is gone');
        // A copy the browser emptied: the network serves.
        await page.evaluate(async () => { for (const k of await caches.keys()) await caches.delete(k); });
        await page.goto(`${own.base}?test`);
        await page.waitFor(() => window.vorluneReady === true && window.vorluneTest);
      } finally {
        await page.closeAll();
        await own.close();
        rmSync(dir, { recursive: true, force: true });
      }
    });

    play('the site is installable, with the page\'s own install control in the menu where the browser offers one',
         async () => {
      const page = await openGame(browser);
      const cdp = await page.cdp();
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, []);
      await page.waitFor(async () => !!(await navigator.serviceWorker.ready), null, 20000);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors.map((e) => e.errorId).filter((id) => id !== 'in-incognito'), []);
      // No offer: no control. The browser's offer (as it makes it): the control shows, and asks it once.
      await tap(page, 'btnMenu');
      await page.waitFor(() => window.vorluneTest.place('panel_Menu').active);
      assert.equal((await place(page, 'btnInstall')).active, false);
      await tap(page, 'btnCloseMenu');
      await page.evaluate(() => {
        const offer = new Event('beforeinstallprompt', { cancelable: true });
        offer.prompt = () => { window.prompted = (window.prompted ?? 0) + 1; return Promise.resolve(); };
        window.dispatchEvent(offer);
      });
      await tap(page, 'btnMenu');
      await page.waitFor(() => window.vorluneTest.place('btnInstall').active);
      await shot(page, 'web_menu.png');
      await tap(page, 'btnInstall');
      await page.waitFor(() => window.prompted === 1);
      await page.waitFor(() => !window.vorluneTest.place('btnInstall').active);
      await page.closeAll();
    }, { chromiumOnly: true });

    play('a hidden page stands still mid-round and goes on when shown', async () => {
      const page = await openGame(browser);
      await startGame(page);
      await nextFlash(page);
      const setHidden = (hidden) => page.evaluate((h) => {
        Object.defineProperty(document, 'hidden', { value: h, configurable: true });
        Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
      await setHidden(true);
      const at = await gameTime(page);
      const hiddenAt = (await page.evaluate(() => performance.now())) / 1000;
      // The browser draws on (its animation frames run: 30 of them, half a second at 60 a second), the game
      // does not: its time stands where it was.
      await page.evaluate(() => new Promise((resolve) => {
        let frames = 0;
        const next = () => (++frames >= 30 ? resolve() : requestAnimationFrame(next));
        requestAnimationFrame(next);
      }));
      assert.equal(await gameTime(page), at);
      // Shown, it goes on from where it stood: its first frame adds a frame's time, not the hidden spell.
      const hiddenFor = (await page.evaluate(() => performance.now())) / 1000 - hiddenAt;
      await setHidden(false);
      const first = await page.evaluate(() => new Promise((resolve) => {
        requestAnimationFrame(() => requestAnimationFrame(() => resolve(window.vorluneTest.gameTime())));
      }));
      assert.ok(first - at < hiddenFor, `${first - at} s on after ${hiddenFor} s hidden`);
      await page.waitFor((t) => window.vorluneTest.gameTime() > t + 0.2, at);
      assert.equal(await label(page, 'tIterationNumber[0]'), '0', 'still round 1, no game over');
      await page.closeAll();
    });

    play('the online buttons show the game\'s own screens; a start logs only what the game must', async () => {
      const page = await openGame(browser);
      // What a start says, said: its ad and services lines, and the work left to the idle page after the
      // first frame (the sound's context, the offline copy) done.
      await page.waitFor(() => window.vorluneTest.sound.context || !window.vorluneTest.sound.Context);
      const said = () => kStartLines.slice(0, 2).every((re) => page.console.some((m) => re.test(m.text)));
      for (const end = Date.now() + 10000; !said() && Date.now() < end;) await new Promise((r) => setTimeout(r, 20));
      const lines = page.console.map((m) => m.text);
      assert.deepEqual(page.console.filter((m) => m.type === 'error'), []);
      for (const line of lines) assert.ok(kStartLines.some((re) => re.test(line)), `unexpected console line: ${line}`);
      assert.ok(!lines.some((l) => /desktop/i.test(l)), lines.join('\n'));
      await page.press('Escape');
      await page.waitFor(() => window.vorluneTest.place('panel_Menu').active);
      await tap(page, 'btnAchievements');
      await page.waitFor(() => window.vorluneTest.place('btnShowLeaderboards')?.active);
      await tap(page, 'btnShowLeaderboards');
      await page.waitFor(() => window.vorluneTest.place('screen_HighScores').active);
      assert.deepEqual(page.errors, []);
      await page.closeAll();
    });

    play('without WebAudio, vibration, Wake Lock, history state or a working storage the game plays, says so once, keeps what was stored',
         async () => {
      const page = await browser.newPage({ before: () => {
        if (location.protocol !== 'http:') return;  // not the blank page a tab starts on
        delete window.AudioContext;
        delete window.webkitAudioContext;
        delete Navigator.prototype.vibrate;
        if ('wakeLock' in Navigator.prototype) delete Navigator.prototype.wakeLock;
        History.prototype.pushState = undefined;
        localStorage.setItem('vorlune:HighScore_Classic', 'i7');
        localStorage.setItem('vorlune:GameMode', 'not a value');
        Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
      } });
      await page.goto(`${server.base}?test`);
      await page.waitFor(() => window.vorluneReady === true && window.vorluneTest);
      await startGame(page);
      const first = await nextFlash(page);
      await answerTime(page);
      await tap(page, `gameButtons[${first}]`);
      await page.waitFor(() => window.vorluneTest.label('tIterationNumber[0]') === '1');
      const warnings = page.console.map((m) => m.text);
      const count = (re) => warnings.filter((w) => re.test(w)).length;
      assert.equal(count(/no WebAudio/), 1, warnings.join('\n'));
      assert.equal(count(/no vibration/), 1, warnings.join('\n'));
      assert.equal(count(/refused a write/), 1, warnings.join('\n'));
      assert.equal(count(/GameMode cannot be read/), 1, warnings.join('\n'));
      assert.equal(await page.evaluate(() => localStorage.getItem('vorlune:HighScore_Classic')), 'i7');
      assert.equal(await page.evaluate(() => localStorage.getItem('vorlune:GameMode')), 'not a value');
      assert.deepEqual(page.errors, []);
      await page.closeAll();
    });
  });
}
