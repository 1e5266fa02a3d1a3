// The page: loads the font, the sheets, the stored entries and the game module, then runs a frame on every
// animation frame and hands the game the canvas's size, pointers, keys and the page's visibility.
// With ?test in the address, a small hook (window.vorluneTest) reads where elements are and the game time.

import { loadModule } from './module.js';
import { Measure, View, kFontFamily } from './view.js';
import { Sound } from './sound.js';
import { sheets } from './sheets.js';

const kStorePrefix = 'vorlune:';
const canvas = document.getElementById('game');
const encoder = new TextEncoder();
const decoder = new TextDecoder();
const said = new Set();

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

// The page's first line asked for the module and the font (window.vorluneBoot); whatever it could not get
// is asked for again here, where a failure is said. The sheets come within sheets.js.
const boot = globalThis.vorluneBoot ?? {};
const compileModule = () => WebAssembly.compileStreaming(fetch('vorlune.wasm')).catch(
  async () => WebAssembly.compile(await (await fetch('vorlune.wasm')).arrayBuffer()));
const compiling = Promise.resolve(boot.module).then((module) => module ?? compileModule());

async function start() {
  const fontLoaded = Promise.resolve(boot.font).then((face) => face ?? new FontFace(kFontFamily, 'url(fonts/DejaVuSans.ttf)').load())
    .then((f) => document.fonts.add(f), (error) => {
      sayOnce(`the font could not be loaded (${error.message ?? error}): texts use the browser's own`);
    });

  const sound = new Sound(sayOnce);
  if (typeof navigator.vibrate !== 'function') sayOnce('no vibration in this browser: the game plays without it');
  const { storage, why } = pageStorage();
  let measure = null;  // made once the font is in: its line height is the font's
  let game = null;
  const text = (at, length) => decoder.decode(new Uint8Array(game.memory.buffer, at, length));

  // The steps to the first frame are marked for the web benchmark (and a browser's performance panel).
  performance.mark('vorlune-fetching');
  game = await loadModule(compiling, (memory) => ({
    console(level, at, length) {
      const line = decoder.decode(new Uint8Array(memory().buffer, at, length));
      (level === 1 ? console.warn : console.info)(`Vorlune: ${line}`);
    },
    measure_width: (at, length, size) => measure.width(text(at, length), size),
    line_height: (size) => measure.lineHeight(size),
    store_write(keyAt, keyLength, itemAt, itemLength) {
      if (!storage) return 0;
      try {
        storage.setItem(kStorePrefix + text(keyAt, keyLength), text(itemAt, itemLength));
        return 1;
      } catch (error) {
        return 0;
      }
    },
    clip_upload(id, at, count, rate) {
      sound.upload(id, new Float32Array(memory().buffer, at, count).slice(), rate);
    },
    clip_play: (id, volume) => sound.play(id, volume),
    clip_release: (id) => sound.release(id),
    vibrate(ms) {
      // Browsers refuse (and complain of) a vibration before the player first touched the page.
      const touched = navigator.userActivation ? navigator.userActivation.hasBeenActive : true;
      if (typeof navigator.vibrate === 'function' && touched) navigator.vibrate(ms);
    },
    quit() {
      window.close();
      document.body.textContent = '';
    },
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
  game.vorlune_start();
  performance.mark('vorlune-started');

  const view = new View(canvas, game);
  let width = 0, height = 0;
  const fit = () => {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (w === width && h === height) return false;
    width = w;
    height = h;
    canvas.width = w;
    canvas.height = h;
    game.vorlune_resize(w, h);
    return true;
  };

  // Frames run on every animation frame; a screen outside a game that has not changed for half a second is
  // stepped ten times a second instead, until it changes or input comes (which runs its frame at once).
  let last = performance.now();
  let hidden = document.hidden;
  // When the first drawing reached the screen: the start of the animation frame after it.
  let firstFrameAt = null, firstDrawn = false;
  const runFrame = (now, force) => {
    const dt = (now - last) / 1000;  // the game clamps the step
    last = now;
    const resized = fit();
    const changed = game.vorlune_frame(dt) === 1 || resized || force;
    if (changed) {
      view.draw();
      if (!firstDrawn) {
        performance.mark('vorlune-drawn');
        requestAnimationFrame(() => { firstFrameAt = performance.now(); });
      }
      firstDrawn = true;
    }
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
  runFrame(performance.now(), true);
  schedule();

  // Input: a press runs its frame at once, so that its tone starts in the same event.
  const point = (e) => {
    const rect = canvas.getBoundingClientRect();
    const ratio = canvas.width / Math.max(1, rect.width);
    return [(e.clientX - rect.left) * ratio, (e.clientY - rect.top) * ratio];
  };
  let pressAt = null;  // when the last pointerdown reached the page and its event time, until its sound starts
  const pointer = (kind) => (e) => {
    e.preventDefault();
    if (kind === 0) {
      pressAt = [performance.now(), e.timeStamp];
      sound.unlock();
      try { canvas.setPointerCapture(e.pointerId); } catch (error) { /* the pointer is gone already */ }
    }
    if (kind === 1 && e.buttons === 0 && e.pointerType === 'mouse') return;
    const [x, y] = point(e);
    game.vorlune_pointer(kind, e.pointerId, x, y);
    if (kind !== 1) runFrame(performance.now(), false);
    wake();
  };
  canvas.addEventListener('pointerdown', pointer(0));
  canvas.addEventListener('pointermove', pointer(1));
  canvas.addEventListener('pointerup', pointer(2));
  canvas.addEventListener('pointercancel', () => game.vorlune_pointer(3, 0, 0, 0));
  for (const name of ['contextmenu', 'selectstart', 'dragstart', 'gesturestart', 'dblclick']) {
    canvas.addEventListener(name, (e) => e.preventDefault());
  }
  // (touch-action: none on the canvas keeps the page from scrolling and zooming.)
  const key = (down) => (e) => {
    const k = KEYS[e.code];
    if (k === undefined || e.ctrlKey || e.metaKey || e.altKey) return;
    e.preventDefault();
    if (down) sound.unlock();
    game.vorlune_key(down ? 1 : 0, k, e.repeat ? 1 : 0);
    runFrame(performance.now(), false);
    wake();
  };
  window.addEventListener('keydown', key(true));
  window.addEventListener('keyup', key(false));
  window.addEventListener('blur', () => game.vorlune_pointer(3, 0, 0, 0));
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

  if (new URLSearchParams(location.search).has('test')) {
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
      label(name) {
        const at = withText(name, (p, l) => game.vorlune_label_text(p, l));
        if (!at) return null;
        const bytes = new Uint8Array(game.memory.buffer, at);
        return decoder.decode(bytes.subarray(0, bytes.indexOf(0)));
      },
      gameTime: () => game.vorlune_game_time(),
      firstFrame: () => firstFrameAt,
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
  // The offline copy is made once the first frame has been shown and the page is idle, so that its
  // downloads do not hold the first frame back.
  if ('serviceWorker' in navigator) {
    const register = () => navigator.serviceWorker.register('sw.js', { type: 'module' })
      .catch((error) => sayOnce(`no offline copy (${error.message})`));
    const idle = globalThis.requestIdleCallback ?? ((call) => setTimeout(call, 0));
    requestAnimationFrame(() => idle(register, { timeout: 1000 }));
  }
}, (error) => {
  console.error(`Vorlune could not start: ${error.message ?? error}`);
});
