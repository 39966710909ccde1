// The page's speaker: the program's own synth (synth.wasm, the terminal's
// SquareSynth) running in an audio worklet, fed with the program's tones
// and beeps, each stamped with the frame of the audio clock on which it is
// heard. Changes come at their time on the program's timeline
// (performance.now() milliseconds); the program's AudioClock maps that
// onto frames from the clocks read here. The page calls in through
// window.chatoSound; the PC's facts and the clock come from the program
// through useProgram.
//
// The synth's files load from the site, or from window.chatoEmbedded where
// a page opened from disk carries them: { 'synth.wasm': bytes (an
// ArrayBuffer, a typed array or base64 text), 'synth-worklet.js': its text }.
'use strict';

(() => {
  let pc = null;
  // Where each change is heard: the program's clock, once it has loaded
  // (no change comes before). What the worklet says it rendered before
  // then (the start's reports, which tell how far ahead its thread runs)
  // waits for it.
  const earlyReports = [];
  let clock = {
    frameOf: () => 0,
    rendered: (...report) => earlyReports.length < 256 && earlyReports.push(report),
    restart() {},
    reset() {},
    msUntilLast: () => -1,
    backlogged: () => false,
  };
  let muted = false;

  function bytesOf(value) {
    if (typeof value === 'string') return Uint8Array.from(atob(value), (c) => c.charCodeAt(0)).buffer;
    if (ArrayBuffer.isView(value)) return value.buffer.slice(value.byteOffset, value.byteOffset + value.byteLength);
    return value;
  }

  // The synth's bytes and its sample rate, fetched once: as the page loads,
  // or, opened from disk, once the page has read the files packed for it.
  let synthLoading = null;
  function synthLoad() {
    if (!synthLoading) {
      synthLoading = loadSynth();
      synthLoading.catch(() => {}); // no synth: the program runs silent
    }
    return synthLoading;
  }
  async function loadSynth() {
    const embedded = window.chatoEmbedded || {};
    const wasm = embedded['synth.wasm']
      ? bytesOf(embedded['synth.wasm'])
      : await fetch('synth.wasm').then((r) => {
          if (!r.ok) throw new Error(`synth.wasm: ${r.status}`);
          return r.arrayBuffer();
        });
    const imports = {};
    const module = await WebAssembly.compile(wasm);
    for (const { module: name, name: field } of WebAssembly.Module.imports(module))
      (imports[name] ||= {})[field] = () => 0;
    const instance = await WebAssembly.instantiate(module, imports);
    return { wasm, rate: instance.exports.chato_synth_rate() };
  }

  // The worklet's text handed over: from a blob, or, where the page's own
  // origin is none (Chromium's page opened from disk refuses a blob:null
  // module), from a data: address.
  async function addWorklet(context) {
    const source = (window.chatoEmbedded || {})['synth-worklet.js'];
    if (!source) return context.audioWorklet.addModule('synth-worklet.js');
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    try {
      await context.audioWorklet.addModule(url);
    } catch {
      await context.audioWorklet.addModule(`data:text/javascript;charset=utf-8,${encodeURIComponent(source)}`);
    } finally {
      URL.revokeObjectURL(url);
    }
  }

  // The synth as a node of `context`, once it is running there.
  async function synthNode(context, wasm, events) {
    await addWorklet(context);
    const node = new AudioWorkletNode(context, 'chato-synth', {
      numberOfInputs: 0,
      outputChannelCount: [1],
      processorOptions: { wasm, events },
    });
    await new Promise((resolve, reject) => {
      node.onprocessorerror = () => reject(new Error('the synth did not start'));
      node.port.onmessage = (e) => e.data.ready && resolve();
    });
    return node;
  }

  // The speaker on a live context: changes gathered and posted together.
  class Speaker {
    constructor(context, node) {
      this.context = context;
      this.node = node;
      clock.reset();
      this.events = [];
      this.flushTimer = 0;
      this.toneOn = false;
      this.heard = { sounding: false, frame: 0 }; // what the worklet last said
      this.resting = false; // asked to rest at a key wait
      this.rested = false; // suspended by us
      this.askTimer = 0;
      this.hz = 0; // the tone in force on the program's timeline
      this.stampsFrom = context.currentTime + STAMPS_AFTER_SECONDS;
      this.resuming = false;
      this.stopped = context.state !== 'running'; // not running since the last change posted
      context.addEventListener('statechange', () => this.onState());
      // Where the worklet says it renders, against the context's clock as
      // the page reads it: the clock learns how far ahead it runs.
      node.port.onmessage = (e) => {
        if ('sounding' in e.data) {
          clock.rendered(e.data.frame, context.currentTime);
          this.heard = e.data;
          this.restIfQuiet();
        }
      };
    }

    // The clocks now: where the audio thread renders at this page time.
    // The output's own timestamp is read only once the output has run a
    // while since it last started, and never in Firefox: there, now and
    // then (one start in eight), the call deadlocks the page's thread
    // against the audio graph's for good, even half a second after the
    // start. Its context's own clock is close enough.
    reading() {
      const c = this.context;
      const deviceSeconds = c.currentTime;
      const now = performance.now();
      if (!STAMPS_SAFE || c.state !== 'running' || c.currentTime < this.stampsFrom)
        return { audioSeconds: c.currentTime, pageMs: now, deviceSeconds };
      // The two clocks move apart only as they drift: read afresh a few
      // times a second, not on each of the siren's thousand steps.
      if (!this.stamped || now - this.stamped.at >= STAMP_EVERY_MS) {
        this.stamped = { at: now, audioSeconds: c.currentTime, pageMs: now };
        const stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : null;
        if (stamp && stamp.contextTime > 0 && stamp.performanceTime > 0)
          this.stamped = {
            at: now,
            audioSeconds: stamp.contextTime + (c.outputLatency || c.baseLatency || 0),
            pageMs: stamp.performanceTime,
          };
      }
      return { audioSeconds: this.stamped.audioSeconds, pageMs: this.stamped.pageMs, deviceSeconds };
    }

    change(timelineMs, hz, kind) {
      this.wake();
      this.comeBack();
      const frame = clock.frameOf(timelineMs, this.reading(), this.toneOn);
      this.events.push(frame, hz, kind);
      if (!this.flushTimer) this.flushTimer = setTimeout(() => this.flush(), 0);
    }

    flush() {
      clearTimeout(this.flushTimer);
      this.flushTimer = 0;
      if (this.events.length === 0) return;
      this.node.port.postMessage({ events: this.events });
      this.events = [];
    }

    setTone(timelineMs, hz) {
      const on = hz > 0;
      this.hz = hz;
      if (!on && !this.toneOn) return;
      this.change(timelineMs, hz, 0);
      this.toneOn = on;
    }

    beep(timelineMs) {
      this.change(timelineMs, pc.beepHz, 1);
    }

    // The program waits for a key: once nothing sounds, the audio device
    // rests (no audio thread runs meanwhile).
    rest() {
      this.flush();
      if (!this.resting) this.restingSince = performance.now();
      this.resting = true;
      this.ask();
    }

    ask() {
      clearTimeout(this.askTimer);
      this.askTimer = 0;
      this.node.port.postMessage({ ask: true });
    }

    // Silent means: no tone on, and the worklet silent past every change
    // posted (a beep just posted has not sounded yet).
    restIfQuiet() {
      if (!this.resting || this.rested || this.toneOn || this.events.length > 0 || this.heard.sounding) return;
      // Not for a key typed at once: someone typing would stop and start
      // the device on every key (and WebKitGTK's web process has crashed
      // on a context stopped and started that often).
      const waited = performance.now() - this.restingSince;
      if (waited < REST_AFTER_MS) {
        if (!this.askTimer) this.askTimer = setTimeout(() => this.ask(), REST_AFTER_MS - waited);
        return;
      }
      const ms = clock.msUntilLast(this.heard.frame);
      if (ms >= 0) {
        if (!this.askTimer) this.askTimer = setTimeout(() => this.ask(), ms + 20);
        return;
      }
      this.rested = true;
      this.context.suspend().catch(() => {});
    }

    // A change is coming: the audio clock runs again from where it stood,
    // so the change is heard whole.
    wake() {
      this.resting = false;
      if (!this.rested) return;
      this.rested = false;
      clock.restart();
      this.resume();
    }

    resume() {
      if (this.resuming) return;
      this.resuming = true;
      this.stampsFrom = Infinity;
      this.context
        .resume()
        .catch(() => {})
        .finally(() => {
          this.resuming = false;
          const c = this.context;
          if (c.state === 'running' && this.stampsFrom === Infinity)
            this.stampsFrom = c.currentTime + STAMPS_AFTER_SECONDS;
        });
    }

    // Sound is wanted and the context is not running: whoever stopped it
    // (a call on a phone, another app, the browser), it is asked to run
    // again, and the audio clock will have stood still meanwhile.
    comeBack() {
      if (this.rested || this.context.state === 'running') return;
      if (!this.stopped) {
        this.stopped = true;
        clock.restart();
      }
      this.resume();
    }

    // Running again: if what was posted while it stood is further ahead
    // than the lead (it stood longer than a restart takes), that backlog
    // is dropped and the tone in force sounds from now, so the sound goes
    // on in step with the program instead of late.
    onState() {
      const c = this.context;
      if (c.state !== 'running') {
        this.stampsFrom = Infinity;
        return;
      }
      this.stampsFrom = c.currentTime + STAMPS_AFTER_SECONDS;
      const wasStopped = this.stopped;
      this.stopped = false;
      if (this.rested || !wasStopped) return;
      if (!clock.backlogged(c.currentTime)) return;
      this.events = [];
      this.node.port.postMessage({ reset: true });
      clock.reset();
      if (this.toneOn) this.change(performance.now(), this.hz, 0);
      this.flush();
    }

    // Sound is wanted (a tap, the page shown again): a context stopped
    // from outside is asked to run again.
    wanted() {
      if (this.context.state !== 'running') this.comeBack();
    }

    // Silent for good, and a fresh speaker for a next run; the device rests
    // meanwhile.
    silence() {
      this.events = [];
      this.flush();
      this.node.port.postMessage({ reset: true });
      this.toneOn = false;
      clock.reset();
      this.rest();
    }
  }

  let audio = null; // { context, master, speaker }
  // The output's timestamps are read this long after it (re)starts.
  const STAMPS_AFTER_SECONDS = 0.25;
  // No feature test can tell a call that may never return.
  const STAMPS_SAFE = !/\bFirefox\//.test(navigator.userAgent || '');
  const STAMP_EVERY_MS = 50;
  // A key wait this long, in silence, rests the audio device.
  const REST_AFTER_MS = 2000;
  // How long the program's first tone waits for the context to run, from
  // the switch-on: a context that starts later joins in then.
  const START_LIMIT_MS = 1500;
  const SETTLE_LIMIT_MS = 400;
  let starting = null;
  let switchedOnAt = 0;
  let ready = null;
  // Resolves once the speaker is there and its context has run, however late.
  let nowRunning = null;
  const running = new Promise((resolve) => {
    nowRunning = resolve;
  });
  let unsupported = null; // what this browser lacks for sound, said once
  let unloaded = null; // the synth's file that did not load

  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const within = (promise, ms) =>
    Promise.race([promise, new Promise((resolve, reject) => setTimeout(() => reject(new Error('no audio')), ms))]);

  // On a phone, the page plays: Safari then sounds even with the ringer
  // switch off. Said before the context starts.
  function declarePlayback() {
    try {
      if (navigator.audioSession) navigator.audioSession.type = 'playback';
    } catch {
      // an older form of the object: the default session then
    }
  }

  async function openAudio() {
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass || !window.AudioWorkletNode) {
      unsupported = 'sem AudioWorklet';
      return;
    }
    // No bound on any step here: the program waits only for its first
    // tone, and only so long (untilSounding); a synth or a worklet slow to
    // come (a machine busy with other work) joins in whenever it is there,
    // rather than leave the whole visit silent.
    let loaded;
    try {
      loaded = await synthLoad();
    } catch {
      unloaded = 'synth.wasm';
      return; // no synth: the program runs silent
    }
    const { wasm, rate } = loaded;
    declarePlayback();
    let context;
    try {
      // The synth's own rate: the browser converts to the device's.
      context = new AudioContextClass({ latencyHint: 'interactive', sampleRate: rate });
    } catch {
      unsupported = `sem som a ${rate} Hz`;
      return;
    }
    try {
      const master = context.createGain();
      master.gain.value = muted ? 0 : 1;
      master.connect(context.destination);
      // Asked to run, not awaited: a machine without an output may never
      // start it, and one that starts it late joins in then.
      if (context.state !== 'running') context.resume().catch(() => {});
      const node = await synthNode(context, wasm).catch((error) => {
        if (error instanceof DOMException) unloaded = 'synth-worklet.js';
        throw error;
      });
      node.connect(master);
      audio = { context, master, speaker: new Speaker(context, node) };
      if (context.state === 'running') nowRunning();
      else context.addEventListener('statechange', () => context.state === 'running' && nowRunning());
    } catch {
      context.close().catch(() => {});
      audio = null; // no sound here: the program runs silent
    }
  }

  // Begins sound at the switch-on; the program does not wait for it.
  function startAudio() {
    if (!starting) {
      switchedOnAt = performance.now();
      starting = openAudio();
    }
    return starting;
  }

  // Resolves to true once sound runs and has settled, to false once it
  // cannot run within the switch-on's bound: the program's first tone waits
  // for this, so its chime is heard whole however late the context starts,
  // and nothing else of the program waits.
  function soundReady() {
    if (!ready) ready = untilSounding();
    return ready;
  }
  async function untilSounding() {
    // No speaker at all ends the wait at once.
    const there = startAudio().then(() => (audio ? running : null));
    await within(there, switchedOnAt + START_LIMIT_MS - performance.now()).catch(() => {});
    if (!audio || audio.context.state !== 'running') return false;
    const { context, speaker } = audio;
    // Anchored once the output has settled, not while it starts: its first
    // moments put the audio clock some 20 ms off where it then runs, and
    // its timestamps can be read only from then on. Judged by the
    // context's own clock, polled with a bound. Meanwhile the worklet is
    // asked where it renders, to learn how far it runs ahead.
    const settling = performance.now();
    const from = context.currentTime;
    while (performance.now() - settling < SETTLE_LIMIT_MS && context.currentTime - from < STAMPS_AFTER_SECONDS) {
      speaker.ask();
      await sleep(5);
    }
    speaker.stampsFrom = Math.max(speaker.stampsFrom, from + STAMPS_AFTER_SECONDS);
    return true;
  }

  // A tap or a key, or the page shown again: sound stopped from outside
  // is asked back.
  const wantSound = () => audio && audio.speaker.wanted();
  window.addEventListener('pointerdown', wantSound, true);
  window.addEventListener('keydown', wantSound, true);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') wantSound();
  });

  // The synth rendered offline: events as [{ frame, hz, beep }], the
  // samples of `frames` frames from frame 0.
  async function renderOffline(events, frames) {
    const { wasm, rate } = await synthLoad();
    const context = new OfflineAudioContext(1, frames, rate);
    const flat = events.flatMap((e) => [e.frame, e.hz, e.beep ? 1 : 0]);
    const node = await synthNode(context, wasm, flat);
    node.connect(context.destination);
    return (await context.startRendering()).getChannelData(0);
  }

  window.chatoSound = {
    // Begins fetching the synth (or reading it from the disk pack).
    preload() {
      synthLoad();
    },
    start: startAudio,
    // Sound running (true) or not to be had (false): see soundReady.
    ready: soundReady,
    // Sound running at last, after the bound if need be.
    running: () => running,
    // What this browser lacks for sound (null: nothing), once sound was
    // started.
    get unsupported() {
      return unsupported;
    },
    get unloaded() {
      return unloaded;
    },
    useProgram(facts, audioClock) {
      pc = facts;
      clock = audioClock;
      for (const report of earlyReports.splice(0)) clock.rendered(...report);
    },
    setMuted(on) {
      muted = on;
      if (audio) audio.master.gain.value = muted ? 0 : 1;
    },
    setTone(atMs, hz) {
      if (audio) audio.speaker.setTone(atMs, hz);
    },
    beep(atMs) {
      if (audio) audio.speaker.beep(atMs);
    },
    // The program goes on after a pause or waits for a key: what it said
    // goes to the audio thread now, and a wait for a key may rest it.
    flush() {
      if (audio) audio.speaker.flush();
    },
    rest() {
      if (audio) audio.speaker.rest();
    },
    silence() {
      if (audio) audio.speaker.silence();
    },
    // What the speaker sounds through (a video films it), if any.
    get output() {
      return audio ? audio.master : null;
    },
    // For tests and measurements: the live context, if any.
    get context() {
      return audio ? audio.context : null;
    },
  };
  // What other scripts may use: the synth rendered offline.
  window.chato = { renderOffline, synthRate: () => synthLoad().then((s) => s.rate) };
})();
