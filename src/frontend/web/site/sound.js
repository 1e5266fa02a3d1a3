// The game's sound through WebAudio: each clip the game hands over becomes an AudioBuffer once; a play
// starts a buffer source at once, through the mix's headroom and a limiter (a compressor with a hard knee
// high up), as the desktop mixer has them. Browsers keep sound locked until the player first touches the
// page: the audio context is made once the first frame is shown (suspended; making it costs time) and
// resumed by the first touch or key, so that the first tone does not wait for it. The clips asked for
// while sound is not possible (or while the game runs through the time the page was loading) are not
// played, except the welcome (what the first second and a half of game time asked for), which plays with
// its own rhythm as soon as sound is possible.

const kMasterGain = 0.4;  // headroom for several voices at once
const kFade_sec = 0.002;  // each voice fades in and out over a few milliseconds
const kWelcome_ms = 1500, kWelcomeClips = 8;

export class Sound {
  constructor(say) {
    this.say = say;
    this.samples = new Map();  // clips handed over, by id
    this.buffers = new Map();  // and their AudioBuffers, once there is a context
    this.context = null;
    this.welcome = [];  // the clips the welcome asked for while sound was locked, with their game times (ms)
    this.unlocked = false;
    this.holding = false;  // the game is running through the time before it could run
    this.onStart = null;  // told of every buffer source started (the benchmarks listen)
    this.Context = globalThis.AudioContext ?? globalThis.webkitAudioContext;
    if (!this.Context) say('no WebAudio in this browser: the game plays without sound');
  }

  makeContext() {
    try {
      this.context = new this.Context({ latencyHint: 'interactive' });
    } catch (error) {
      this.say(`no sound (${error.message}): the game plays without sound`);
      this.Context = null;
      return;
    }
    const c = this.context;
    this.master = c.createGain();
    this.master.gain.value = kMasterGain;
    this.limiter = c.createDynamicsCompressor();
    this.limiter.threshold.value = -6;
    this.limiter.knee.value = 3;
    this.limiter.ratio.value = 20;
    this.limiter.attack.value = 0.001;
    this.limiter.release.value = 0.05;
    this.master.connect(this.limiter).connect(c.destination);
  }

  // Makes the context ahead of the first touch (suspended until then).
  prepare() {
    if (this.Context && !this.context) this.makeContext();
  }

  // Called from every touch or key until sound runs: the context may start only from inside one, and
  // browsers differ in which (a touch's release, in some, not its press).
  unlock() {
    if (!this.Context || (this.unlocked && this.context?.state !== 'suspended')) return;
    const first = !this.unlocked;
    this.unlocked = true;
    this.prepare();
    if (!this.context) return;
    this.context.resume().then(() => { if (first || this.welcome.length > 0) this.playWelcome(); }, () => {});
  }

  // While holding, plays are kept as the welcome is (or dropped); once done, the welcome plays if it can.
  hold(holding) {
    this.holding = holding;
    if (!holding && this.context?.state === 'running') this.playWelcome();
  }

  playWelcome() {
    if (this.holding) return;
    const first = this.welcome.length > 0 ? this.welcome[0].at : 0;
    const welcome = this.welcome;
    this.welcome = [];
    for (const clip of welcome) this.play(clip.id, clip.volume, clip.at, (clip.at - first) / 1000);
  }

  upload(id, samples, rate) {
    if (!this.Context) return;
    this.samples.set(id, { samples, rate });
  }

  release(id) {
    this.samples.delete(id);
    this.buffers.delete(id);
  }

  // The clip's AudioBuffer, made the first time it plays with a context.
  buffer(id) {
    let buffer = this.buffers.get(id);
    if (buffer) return buffer;
    const clip = this.samples.get(id);
    if (!clip) return null;
    buffer = this.context.createBuffer(1, clip.samples.length, clip.rate);
    buffer.copyToChannel(clip.samples, 0);
    this.buffers.set(id, buffer);
    return buffer;
  }

  // Starts the clip now (or `delay_sec` from now); `at` is the game time it was asked for (ms).
  play(id, volume, at, delay_sec = 0) {
    if (!this.Context || !this.samples.has(id)) return;
    if (this.holding || !this.context || this.context.state !== 'running') {
      if ((!this.unlocked || this.holding) && this.welcome.length < kWelcomeClips &&
          (this.welcome.length === 0 || at - this.welcome[0].at < kWelcome_ms)) {
        this.welcome.push({ id, volume, at });
      }
      // Until the first touch, a context made ahead stays silent (it plays the welcome when it starts).
      if (!this.context || this.holding || !this.unlocked) return;
    }
    const buffer = this.buffer(id);
    const c = this.context;
    const source = c.createBufferSource();
    source.buffer = buffer;
    const gain = c.createGain();
    const now = c.currentTime + delay_sec;
    gain.gain.setValueAtTime(0, now);
    gain.gain.linearRampToValueAtTime(volume, now + kFade_sec);
    const end = now + buffer.duration;
    gain.gain.setValueAtTime(volume, Math.max(now + kFade_sec, end - kFade_sec));
    gain.gain.linearRampToValueAtTime(0, end);
    source.connect(gain).connect(this.master);
    source.start(now);
    if (this.onStart) this.onStart(performance.now());
  }

  pause(paused) {
    if (!this.context || !this.unlocked) return;
    (paused ? this.context.suspend() : this.context.resume()).catch(() => {});
  }
}
