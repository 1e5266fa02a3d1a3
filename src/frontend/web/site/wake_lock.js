// Keeps the screen on while a game runs: a screen wake lock, taken when a game starts, let go when it ends,
// and taken again when the page comes back during a game (a hidden page loses it). Where the browser has no
// wake lock, or refuses one, nothing changes.

export class ScreenAwake {
  constructor(doc = globalThis.document, nav = globalThis.navigator) {
    this.doc = doc;
    this.api = nav?.wakeLock && typeof nav.wakeLock.request === 'function' ? nav.wakeLock : null;
    this.wanted = false;
    this.lock = null;
    this.asking = false;
    if (this.api) doc.addEventListener('visibilitychange', () => this.update());
  }

  held() { return this.lock !== null && !this.lock.released; }

  // A game is running (or no longer is).
  set(wanted) {
    if (this.wanted === wanted) return;
    this.wanted = wanted;
    this.update();
  }

  update() {
    if (!this.api) return;
    if (this.wanted && !this.held() && !this.asking && this.doc.visibilityState === 'visible') {
      this.asking = true;
      this.api.request('screen').then((lock) => {
        this.asking = false;
        this.lock = lock;
        if (!this.wanted) this.release();
      }, () => { this.asking = false; });
    } else if (!this.wanted) {
      this.release();
    }
  }

  release() {
    if (this.lock && !this.lock.released) this.lock.release().catch(() => {});
    this.lock = null;
  }
}
