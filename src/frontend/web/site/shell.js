// The page's first script, inline in index.html (its comment lines are dropped there). It gives the app
// shell the player's own button colours and language from the store's entries (the first-run look, in the
// device's language, when there are none or they cannot be read), keeps every pointer and key event until
// the game runs (main.js hands them to it in order, each at its own time), and once the shell is on the
// screen asks for the rest at once: the game module, the font and the page's modules. Nothing is asked for
// before that, so that the shell's first paint waits for nothing but the page itself.
(() => {
  const build = document.documentElement.dataset.build;
  const boot = { input: [], module: null, font: null };
  window.vorluneBoot = boot;
  for (const type of ['pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'keydown', 'keyup']) {
    addEventListener(type, (e) => { if (boot.input) boot.input.push(e); }, true);
  }
  const load = () => {
    boot.module = WebAssembly.compileStreaming(fetch(build + 'vorlune.wasm')).catch(() => null);
    if (typeof FontFace === 'function') {
      boot.font = new FontFace('Vorlune', `url(${build}fonts/DejaVuSans.ttf)`).load().catch(() => null);
    }
    for (const name of __MODULES__) {
      const link = document.createElement('link');
      link.rel = 'modulepreload';
      link.href = build + name;
      document.head.append(link);
    }
    import('./' + build + 'main.js');
  };
  // Once the browser says the shell was painted (or a tenth of a second on, where it does not say).
  let loaded = false;
  const once = () => { if (!loaded) { loaded = true; load(); } };
  try {
    new PerformanceObserver((list, observer) => { observer.disconnect(); once(); })
      .observe({ type: 'paint', buffered: true });
  } catch (e) { /* no paint timing */ }
  requestAnimationFrame(() => setTimeout(once, 100));
  const stored = (key) => {
    try { return localStorage.getItem('vorlune:' + key); } catch (e) { return null; }
  };
  const root = document.documentElement;
  for (let k = 0; k < 4; ++k) {
    // The game writes six hex digits; an HTML colour of three, four or eight reads too (alpha aside).
    const m = /^t([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i.exec(stored(`Button_${k}_Color`) || '');
    if (!m) continue;
    const hex = m[1].length < 6 ? [...m[1].slice(0, 3)].map((c) => c + c).join('') : m[1].slice(0, 6);
    root.style.setProperty(`--key${k}`, '#' + hex);
  }
  // The language: the stored one once the first run is over (English when it cannot be read), else the
  // device's first (Spanish, Italian and French have sheets of their own, the rest reads in English).
  let id = 1;
  if (stored('FirstGameplayTick') === 'i1') {
    const m = /^i([1-6])$/.exec(stored('GameLanguage') || '');
    if (m) id = Number(m[1]);
  } else {
    const code = ((navigator.languages && navigator.languages[0]) || navigator.language || '').split(/[-_]/)[0];
    id = { es: 2, it: 3, fr: 4 }[code.toLowerCase()] || 1;
  }
  root.lang = ['en', 'es', 'it', 'fr', 'ga', 'fil'][id - 1];
  document.getElementById('start').textContent = __START_WORDS__[id - 1];
})();
