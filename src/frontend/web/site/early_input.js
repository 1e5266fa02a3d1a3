// The taps and keys that came before the game could run. The page's first script keeps every pointer and key
// event from the start (window.vorluneBoot.input); once the game runs, they are handed to it in order, each at
// its own time: game time counts from the page's start, so a tap made while the module was on its way is
// the tap it was, when it was (a lone tap on Start starts a game; it is not taken for a double tap).

export class EarlyInput {
  constructor(boot) {
    this.boot = boot ?? null;
  }

  // Hands over every kept event: `advanceTo(seconds)` runs the game on to the event's time, then
  // `deliver(event)` gives it to the game's one input path. The first script keeps no more from then on.
  replay(advanceTo, deliver) {
    const events = this.boot?.input ?? [];
    if (this.boot) this.boot.input = null;
    for (const event of events) {
      advanceTo(event.timeStamp / 1000);
      deliver(event);
    }
    return events.length;
  }
}
