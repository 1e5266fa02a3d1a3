// The phone's back gesture, through the page's history: one entry for each screen the player opens over the
// board and one for a running game, so that back closes the screen on top (or, in a game, opens the menu, as
// the back key does) and, with nothing open and no game running, leaves the page as on any other.
//
// Entries are pushed only while the player's own touch or key is recent (a browser skips entries pushed
// without one, so back would jump past them), and taken back when a screen closes or a game ends by itself.
// Each entry's state holds its depth, so a back (or forward) that the browser makes tells how far it went.

export class BackHistory {
  // `onBack()` hands the game one press of its back key.
  constructor(onBack, win = globalThis) {
    this.win = win;
    this.onBack = onBack;
    this.depth = 0;       // our entries above the page's own
    this.settling = null;  // the depth a history.go of ours is on its way to
    this.usable = typeof win.history?.pushState === 'function';
    if (!this.usable) return;
    const state = win.history.state;
    // A reload keeps the entry it was on; start over from the page's own.
    if (state && typeof state.vorluneDepth === 'number' && state.vorluneDepth > 0) {
      this.settling = 0;
      win.history.go(-state.vorluneDepth);
    }
    win.addEventListener('popstate', (e) => this.popped(e.state));
  }

  popped(state) {
    const at = state && typeof state.vorluneDepth === 'number' ? state.vorluneDepth : 0;
    if (this.settling !== null) {
      this.settling = null;
      this.depth = at;
      return;
    }
    const backs = this.depth - at;
    this.depth = at;
    for (let i = 0; i < backs; ++i) this.onBack();
  }

  // The game now has `wanted` things open (screens over the board, plus one for a running game).
  sync(wanted) {
    if (!this.usable || this.settling !== null) return;
    if (wanted > this.depth) {
      const active = this.win.navigator?.userActivation?.isActive ?? true;
      if (!active) return;
      while (this.depth < wanted) this.win.history.pushState({ vorluneDepth: ++this.depth }, '');
    } else if (wanted < this.depth) {
      this.settling = wanted;
      this.win.history.go(wanted - this.depth);
    }
  }

  // Leaves the page for the one the player came from: false when there is none to go back to.
  leave() {
    if (!this.usable || this.win.history.length <= this.depth + 1) return false;
    this.settling = -1;
    this.win.history.go(-(this.depth + 1));
    return true;
  }
}
