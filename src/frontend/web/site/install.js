// The browser's offer to install the game (beforeinstallprompt), kept for the menu's install control, which
// shows only while there is one. Where the browser makes no such offer, the control never shows.

export class InstallOffer {
  // `onChange(offered)` is told when the offer comes and goes.
  constructor(onChange, win = globalThis) {
    this.offer = null;
    this.onChange = onChange;
    win.addEventListener('beforeinstallprompt', (e) => {
      e.preventDefault();  // the menu makes the offer, when the player asks
      this.offer = e;
      this.onChange(true);
    });
    win.addEventListener('appinstalled', () => {
      this.offer = null;
      this.onChange(false);
    });
  }

  // The player asked for it: the browser's own dialog, once.
  prompt() {
    const offer = this.offer;
    this.offer = null;
    this.onChange(false);
    if (offer) offer.prompt().catch(() => {});
  }
}
