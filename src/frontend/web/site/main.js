// The page's wiring: loads the game module with the font, the sheets and the stored entries, runs it from
// the page's start (handing it the taps and keys that came while it loaded), then runs a frame on every
// animation frame and hands the game the canvas's size and safe area, pointers, keys, the back gesture and
// the page's visibility. The app shell (index.html) shows the board until the game first draws.
// With ?test in the address, a small hook (window.vorluneTest) reads where elements are and the game time.

import { loadModule } from './module.js';
import { Measure, View, kFontFamily } from './view.js';
import { Sound } from './sound.js';
import { sheets } from './sheets.js';
import { EarlyInput } from './early_input.js';
import { BackHistory } from './history.js';
import { ScreenAwake } from './wake_lock.js';
import { InstallOffer } from './install.js';
import { showNotice, watchForUpdates } from './update.js';

const kStorePrefix = 'vorlune:';
const kBackKey = 5;
const canvas = document.getElementById('game');
const encoder = new TextEncoder();
const decoder = new TextDecoder();
const said = new Set();
const moduleUrl = new URL('vorlune.wasm', import.meta.url);
const fontUrl = new URL('fonts/DejaVuSans.ttf', import.meta.url);

// A missing piece of the browser is said once.
function sayOnce(line) {
  if (said.has(line)) return;
  said.add(line);
  console.warn(`Vorlune: ${line}`);
}

// The page's storage, or null when the browser has none or refuses it.
function pageStorage() {
  try {
    const storage = globalThis.localStorage;
    if (!storage) return { storage: null, why: 'this browser has no localStorage' };
    storage.getItem(kStorePrefix);
    return { storage, why: '' };
  } catch (error) {
    return { storage: null, why: error.message || String(error) };
  }
}

const KEYS = {
  KeyQ: 0, KeyW: 1, KeyA: 2, KeyS: 3, Space: 4, Escape: 5, BrowserBack: 5,
  ArrowUp: 6, ArrowDown: 7, ArrowLeft: 8, ArrowRight: 9, Enter: 10, NumpadEnter: 10,
};
const kLanguageTags = ['en', 'es', 'it', 'fr', 'ga', 'fil'];

// The page's first script asked for the module and the font (window.vorluneBoot) and keeps the input until
// the game runs; whatever it could not get is asked for again here, where a failure is said.
const boot = globalThis.vorluneBoot ?? {};
const compileModule = () => WebAssembly.compileStreaming(fetch(moduleUrl)).catch(
  async () => WebAssembly.compile(await (await fetch(moduleUrl)).arrayBuffer()));
const compiling = Promise.resolve(boot.module).then((module) => module ?? compileModule());

// Sound is made possible by the first touch or key, from the moment this script runs; the game's own
// handlers come once it runs.
const sound = new Sound(sayOnce);
const unlockSound = () => sound.unlock();
for (const type of ['pointerdown', 'pointerup', 'touchend', 'keydown', 'click']) addEventListener(type, unlockSound, true);

// Where the device may cover the canvas (notch, rounded corners, system bars), in CSS pixels.
const safeProbe = document.createElement('div');
safeProbe.style.cssText = 'position:fixed;visibility:hidden;pointer-events:none;inset:0;' +
  'padding:env(safe-area-inset-top,0px) env(safe-area-inset-right,0px) env(safe-area-inset-bottom,0px) ' +
  'env(safe-area-inset-left,0px)';
document.body.append(safeProbe);
const safeArea = () => {
  const s = getComputedStyle(safeProbe);
  return [s.paddingLeft, s.paddingTop, s.paddingRight, s.paddingBottom].map((v) => parseFloat(v) || 0);
};

// Lets the page handle what waits (input, a paint) before going on.
const yieldToPage = () => new Promise((resolve) => setTimeout(resolve, 0));

const standalone = () => ['standalone', 'fullscreen', 'minimal-ui'].some(
  (mode) => globalThis.matchMedia?.(`(display-mode: ${mode})`).matches) || navigator.standalone === true;

async function start() {
  const fontLoaded = Promise.resolve(boot.font).then((face) => face ?? new FontFace(kFontFamily, `url(${fontUrl})`).load())
    .then((f) => document.fonts.add(f), (error) => {
      sayOnce(`the font could not be loaded (${error.message ?? error}): texts use the browser's own`);
    });

  if (typeof navigator.vibrate !== 'function') sayOnce('no vibration in this browser: the game plays without it');
  const { storage, why } = pageStorage();
  let measure = null;  // made once the font is in: its line height is the font's
  let game = null;
  let quitAsked = false, installAsked = false;
  const text = (at, length) => decoder.decode(new Uint8Array(game.memory.buffer, at, length));

  // The steps to the first frame are marked for the web benchmark (and a browser's performance panel).
  performance.mark('vorlune-fetching');
  game = await loadModule(compiling, (memory) => ({
    console(level, at, length) {
      // The game's error lines are warnings here: the page's own faults are what console.error is kept for.
      const line = decoder.decode(new Uint8Array(memory().buffer, at, length));
      (level === 1 ? console.warn : console.info)(`Vorlune: ${line}`);
    },
    measure_width: (at, length, size) => measure.width(text(at, length), size),
    line_height: (size) => measure.lineHeight(size),
    store_write(keyAt, keyLength, itemAt, itemLength) {
      if (!storage) return 0;
      const key = text(keyAt, keyLength), item = text(itemAt, itemLength);
      if (key === 'GameLanguage') {
        const id = /^i([1-6])$/.exec(item);
        if (id) document.documentElement.lang = kLanguageTags[Number(id[1]) - 1];
      }
      try {
        storage.setItem(kStorePrefix + key, item);
        return 1;
      } catch (error) {
        return 0;
      }
    },
    clip_upload(id, at, count, rate) {
      sound.upload(id, new Float32Array(memory().buffer, at, count).slice(), rate);
    },
    clip_play: (id, volume) => sound.play(id, volume, game.vorlune_game_time() * 1000),
    clip_release: (id) => sound.release(id),
    vibrate(ms) {
      // Browsers refuse (and complain of) a vibration before the player first touched the page.
      const touched = navigator.userActivation ? navigator.userActivation.hasBeenActive : true;
      if (typeof navigator.vibrate === 'function' && touched) navigator.vibrate(ms);
    },
    // Asked inside a frame; done once it is over.
    quit() { quitAsked = true; },
    install() { installAsked = true; },
  }));

  performance.mark('vorlune-module');
  // Hands a text to the game: room in its memory, written, and given back after the call.
  const withText = (value, call) => {
    const bytes = encoder.encode(value);
    const at = game.vorlune_alloc(bytes.length);
    new Uint8Array(game.memory.buffer, at, bytes.length).set(bytes);
    try {
      return call(at, bytes.length);
    } finally {
      game.vorlune_free(at);
    }
  };
  const withTexts = (a, b, call) => withText(a, (pa, la) => withText(b, (pb, lb) => call(pa, la, pb, lb)));

  const seed = new Uint32Array(2);
  crypto.getRandomValues(seed);
  const languages = (navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language ?? '']).join(',');
  withText(languages, (at, length) => game.vorlune_init(seed[0], seed[1], at, length));
  if (storage) {
    for (let i = 0; i < storage.length; ++i) {
      const key = storage.key(i);
      if (key === null || !key.startsWith(kStorePrefix)) continue;
      const item = storage.getItem(key) ?? '';
      withTexts(key.slice(kStorePrefix.length), item, (k, kl, v, vl) => game.vorlune_store_item(k, kl, v, vl));
    }
  } else {
    withText(why, (at, length) => game.vorlune_store_missing(at, length));
  }
  for (const [name, sheet] of sheets) withTexts(name, sheet, (n, nl, t, tl) => game.vorlune_add_sheet(n, nl, t, tl));
  await fontLoaded;
  measure = new Measure();
  // The layout, the scene's start and the first frame each in a task of its own: no one task holds the page
  // for long.
  game.vorlune_build();
  await yieldToPage();
  game.vorlune_start();
  performance.mark('vorlune-started');
  await yieldToPage();

  const view = new View(canvas, game);
  let width = 0, height = 0, inset = '';
  const fit = () => {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    const safe = safeArea().map((px) => px * ratio);
    if (w === width && h === height && safe.join() === inset) return false;
    if (w !== width || h !== height) {
      width = w;
      height = h;
      canvas.width = w;
      canvas.height = h;
      game.vorlune_resize(w, h);
    }
    inset = safe.join();
    game.vorlune_safe_area(...safe);
    return true;
  };

  // What the page keeps in step with the game after each frame: the back gesture's entries, the screen's
  // wake lock during a game, and what the player asked of the page.
  const history = new BackHistory(() => {
    game.vorlune_key(1, kBackKey, 0);
    game.vorlune_key(0, kBackKey, 0);
    runFrame(performance.now(), false);
    wake();
  });
  const awake = new ScreenAwake();
  const install = new InstallOffer((offered) => game.vorlune_install_offered(offered ? 1 : 0));
  const themeColour = document.querySelector('meta[name="theme-color"]');
  const keepInStep = () => {
    const running = game.vorlune_resting() === 0;
    history.sync(game.vorlune_open_screens() + (running ? 1 : 0));
    awake.set(running);
    if (view.barColour !== themeColour.content) themeColour.content = view.barColour;
    if (installAsked) {
      installAsked = false;
      install.prompt();
    }
    if (quitAsked) {
      quitAsked = false;
      leave();
    }
  };
  // Quit: every write is in the storage already. An installed app closes its window; a tab goes back to
  // where the player came from; where neither happens, the title board shows again.
  const leave = () => {
    const fallback = setTimeout(() => location.reload(), 1000);
    addEventListener('pagehide', () => clearTimeout(fallback), { once: true });
    if (standalone()) window.close();
    else if (!history.leave()) {
      clearTimeout(fallback);
      location.reload();
    }
  };

  // Frames run on every animation frame; a screen outside a game that has not changed for half a second is
  // stepped ten times a second instead, until it changes or input comes (which runs its frame at once).
  let last = performance.now();
  let hidden = document.hidden;
  const shell = document.getElementById('shell');
  // When the first drawing reached the screen: the start of the animation frame after it.
  let firstFrameAt = null, firstDrawn = false;
  // For the test hook: when a tap on Start was answered (the first frame that shows the countdown).
  const testing = new URLSearchParams(location.search).has('test');
  const label = (name) => {
    const at = withText(name, (p, l) => game.vorlune_label_text(p, l));
    if (!at) return null;
    const bytes = new Uint8Array(game.memory.buffer, at);
    return decoder.decode(bytes.subarray(0, bytes.indexOf(0)));
  };
  let answeredAt = null;
  const onDrawn = () => {
    if (testing && answeredAt === null && ['3', '2', '1'].includes(label('startMessage'))) {
      answeredAt = -1;
      requestAnimationFrame(() => { answeredAt = performance.now(); });
    }
  };
  const runFrame = (now, force) => {
    const dt = (now - last) / 1000;  // the game clamps the step
    last = now;
    const resized = fit();
    const changed = game.vorlune_frame(dt) === 1 || resized || force;
    if (changed) {
      view.draw();
      if (!firstDrawn) {
        // The canvas takes the shell's place in the same paint. The shell stays in the page, hidden (the
        // page's largest paint was its title, and a browser forgets a paint whose element is gone).
        if (shell) {
          shell.style.visibility = 'hidden';
          shell.inert = true;
        }
        performance.mark('vorlune-drawn');
        requestAnimationFrame(() => { firstFrameAt = performance.now(); });
      }
      firstDrawn = true;
      onDrawn();
    }
    keepInStep();
    return changed;
  };
  const kRestAfter = 30, kRestStep_ms = 100;
  let still = 0, animating = false, resting = null;
  const step = () => {
    animating = false;
    resting = null;
    if (hidden) return;
    still = runFrame(performance.now(), false) ? 0 : still + 1;
    schedule();
  };
  const schedule = () => {
    if (hidden || animating || resting !== null) return;
    if (still >= kRestAfter && game.vorlune_resting() === 1) {
      resting = setTimeout(step, kRestStep_ms);
    } else {
      animating = true;
      requestAnimationFrame(step);
    }
  };
  const wake = () => {
    still = 0;
    if (resting !== null) {
      clearTimeout(resting);
      resting = null;
    }
    schedule();
  };

  // Input: a press runs its frame at once, so that its tone starts in the same event.
  const point = (e) => {
    const rect = canvas.getBoundingClientRect();
    const ratio = canvas.width / Math.max(1, rect.width);
    return [(e.clientX - rect.left) * ratio, (e.clientY - rect.top) * ratio];
  };
  let pressAt = null;  // when the last pointerdown reached the page and its event time, until its sound starts
  const kPointerKinds = { pointerdown: 0, pointermove: 1, pointerup: 2, pointercancel: 3 };
  // One pointer or key event into the game; `live` when it is happening now (not one kept from the start).
  const deliver = (e, live) => {
    const key = e.type === 'keydown' || e.type === 'keyup';
    if (key) {
      const k = KEYS[e.code];
      if (k === undefined || e.ctrlKey || e.metaKey || e.altKey) return;
      if (live) e.preventDefault();
      if (e.type === 'keydown') sound.unlock();
      game.vorlune_key(e.type === 'keydown' ? 1 : 0, k, e.repeat ? 1 : 0);
    } else {
      const kind = kPointerKinds[e.type];
      if (live) e.preventDefault();
      if (kind === 0) {
        if (live) pressAt = [performance.now(), e.timeStamp];
        sound.unlock();
        if (live) try { canvas.setPointerCapture(e.pointerId); } catch (error) { /* the pointer is gone already */ }
      }
      if (kind === 1 && e.buttons === 0 && e.pointerType === 'mouse') return;
      const [x, y] = kind === 3 ? [0, 0] : point(e);
      game.vorlune_pointer(kind, e.pointerId, x, y);
      if (kind === 1) return;
    }
    if (live) {
      runFrame(performance.now(), false);
      wake();
    }
  };

  // Game time counts from the page's start: the game is run through the time it was loading, and every tap
  // and key kept meanwhile is handed over at its own time, in order. Then the first frame is drawn.
  fit();
  const advanceTo = (seconds) => {
    const dt = seconds - game.vorlune_game_time();
    if (dt > 0) game.vorlune_advance(dt);
  };
  sound.hold(true);
  const early = {};  // how many of each kind were handed over
  new EarlyInput(boot).replay(advanceTo, (e) => {
    early[e.type] = (early[e.type] ?? 0) + 1;
    deliver(e, false);
    game.vorlune_advance(0);  // delivered at its own time
  });
  last = performance.now();
  advanceTo(last / 1000);
  sound.hold(false);
  runFrame(last, true);
  schedule();

  for (const type of Object.keys(kPointerKinds)) canvas.addEventListener(type, (e) => deliver(e, true));
  for (const name of ['contextmenu', 'selectstart', 'dragstart', 'gesturestart', 'dblclick']) {
    canvas.addEventListener(name, (e) => e.preventDefault());
  }
  // (touch-action: none on the canvas keeps the page from scrolling and zooming.)
  window.addEventListener('keydown', (e) => deliver(e, true));
  window.addEventListener('keyup', (e) => deliver(e, true));
  window.addEventListener('blur', () => game.vorlune_pointer(4, 0, 0, 0));
  window.addEventListener('resize', wake);
  // Another tab of the game wrote an entry: this one reads it from now on, so that its own later writes
  // start from it.
  window.addEventListener('storage', (e) => {
    if (e.storageArea !== storage || e.key === null || !e.key.startsWith(kStorePrefix) || e.newValue === null) return;
    withTexts(e.key.slice(kStorePrefix.length), e.newValue, (k, kl, v, vl) => game.vorlune_store_item(k, kl, v, vl));
  });

  // A hidden page is the app in the background: game time stands still and the sound pauses. The store
  // needs no flush: every write reached the storage as it was made.
  document.addEventListener('visibilitychange', () => {
    hidden = document.hidden;
    game.vorlune_visibility(hidden ? 0 : 1);
    sound.pause(hidden);
    if (!hidden) {
      last = performance.now();
      runFrame(last, true);
      wake();
    }
  });
  watchForUpdates(() => {
    const line = withText('Page.Updated', (at, length) => game.vorlune_localized(at, length));
    if (line) showNotice(decoder.decode(new Uint8Array(game.memory.buffer, line, game.vorlune_localized_length())));
  });

  if (testing) {
    const ratio = () => canvas.width / Math.max(1, canvas.getBoundingClientRect().width);
    // From each pointerdown to the start of the buffer source it made (milliseconds): from the handler's
    // call, and from the event's time (which adds the browser's delivery).
    const pressToSound = [], eventToSound = [];
    let started = 0;
    sound.onStart = (t) => {
      ++started;
      if (pressAt !== null) {
        pressToSound.push(t - pressAt[0]);
        eventToSound.push(t - pressAt[1]);
      }
      pressAt = null;
    };
    window.vorluneTest = {
      place(name) {
        const at = withText(name, (p, l) => game.vorlune_place(p, l));
        if (!at) return null;
        const [x, y, w, h, active] = new Float32Array(game.memory.buffer, at, 5);
        const r = ratio();
        return { x: x / r, y: y / r, w: w / r, h: h / r, active: active === 1 };
      },
      label,
      gameTime: () => game.vorlune_game_time(),
      firstFrame: () => firstFrameAt,
      answered: () => (answeredAt > 0 ? answeredAt : null),
      earlyInput: early,
      openScreens: () => game.vorlune_open_screens(),
      historyDepth: () => history.depth,
      wakeLockHeld: () => awake.held(),
      pressToSound,
      eventToSound,
      sourcesStarted: () => started,
      audioState: () => sound.context?.state ?? "none",
      sound,
    };
  }
  window.vorluneReady = true;
}

start().then(() => {
  // Once the first frame has been shown and the page is idle: the audio context (so that the first touch
  // only resumes it) and the offline copy, whose downloads would otherwise hold the first frame back.
  const idle = globalThis.requestIdleCallback ?? ((call) => setTimeout(call, 0));
  requestAnimationFrame(() => idle(() => {
    sound.prepare();
    if ('serviceWorker' in navigator) {
      navigator.serviceWorker.register('sw.js').catch((error) => sayOnce(`no offline copy (${error.message})`));
    }
  }, { timeout: 1000 }));
}, (error) => {
  console.error(`Vorlune could not start: ${error.message ?? error}`);
});
