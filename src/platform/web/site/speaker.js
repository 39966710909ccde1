// The page's speaker: the program's tones and beeps through WebAudio, each
// change at its time on the program's timeline (performance.now()
// milliseconds), mapped onto the audio clock. The page calls in through
// window.chatoSound; the PC's facts (the beep's pitch and length, where
// hearing ends) come from the program through useFacts.
'use strict';

(() => {
  let pc = null;
  let muted = false;

  // The speaker on an audio graph: a square wave behind a gate, and the
  // beep's own. Every change lands at its time on the program's timeline
  // (performance.now() milliseconds), mapped onto the audio clock.
  class Speaker {
    static LEVEL = 0.12;
    // Heard this long after the program's time, so that every change can
    // still be scheduled ahead of the audio clock.
    static LEAD_SECONDS = 0.03;
    // Audio and page clocks further apart than this: anchor again, while
    // the speaker is silent, so that no tone changes its length.
    static DRIFT_SECONDS = 0.015;
    static SETTLED_SECONDS = 0.05;
    static SETTLE_LIMIT_MS = 300;

    constructor(context, destination) {
      this.context = context;
      this.tone = context.createOscillator();
      this.tone.type = 'square';
      this.gate = context.createGain();
      this.gate.gain.value = 0;
      this.tone.connect(this.gate).connect(destination);
      this.beepTone = context.createOscillator();
      this.beepTone.type = 'square';
      if (pc) this.beepTone.frequency.value = pc.beepHz;
      this.beepGate = context.createGain();
      this.beepGate.gain.value = 0;
      this.beepTone.connect(this.beepGate).connect(destination);
      this.tone.start();
      this.beepTone.start();
      this.offset = null; // audio seconds minus timeline seconds
      this.last = 0;
      this.sounding = false;
    }

    // Where the timeline's now is heard, from the clock pair the output
    // reports (what plays at which page time) plus its latency.
    idealOffset() {
      const c = this.context;
      let audioTime = c.currentTime;
      let pageTime = performance.now();
      const stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : null;
      if (stamp && stamp.contextTime > 0 && stamp.performanceTime > 0) {
        audioTime = stamp.contextTime;
        pageTime = stamp.performanceTime;
      }
      return audioTime - pageTime / 1000 + (c.outputLatency || c.baseLatency || 0) + Speaker.LEAD_SECONDS;
    }

    at(timelineMs) {
      const ideal = this.idealOffset();
      const drifted = this.offset !== null && Math.abs(ideal - this.offset) > Speaker.DRIFT_SECONDS;
      const late = this.offset !== null && timelineMs / 1000 + this.offset < this.context.currentTime;
      if (this.offset === null || late || (drifted && !this.sounding)) this.offset = ideal;
      // Never before a change already made, never in the past.
      const t = Math.max(timelineMs / 1000 + this.offset, this.last, this.context.currentTime);
      this.last = t;
      return t;
    }

    setTone(timelineMs, hz) {
      const t = this.at(timelineMs);
      this.sounding = hz > 0 && hz <= pc.audibleHz;
      if (this.sounding) {
        this.tone.frequency.setValueAtTime(hz, t);
        this.gate.gain.setValueAtTime(Speaker.LEVEL, t);
      } else {
        this.gate.gain.setValueAtTime(0, t);
      }
    }

    beep(timelineMs) {
      const t = this.at(timelineMs);
      this.beepGate.gain.setValueAtTime(Speaker.LEVEL, t);
      this.beepGate.gain.setValueAtTime(0, t + pc.beepMs / 1000);
    }

    silence() {
      const t = this.context.currentTime;
      this.gate.gain.cancelScheduledValues(t);
      this.gate.gain.setValueAtTime(0, t);
      this.beepGate.gain.cancelScheduledValues(t);
      this.beepGate.gain.setValueAtTime(0, t);
      this.last = t;
      this.sounding = false;
    }
  }

  let audio = null; // { context, master, speaker }

  async function startAudio() {
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    try {
      const context = new AudioContextClass({ latencyHint: 'interactive' });
      const master = context.createGain();
      master.connect(context.destination);
      audio = { context, master, speaker: new Speaker(context, master) };
      audio.master.gain.value = muted ? 0 : 1;
      // A machine without an output may never start it: go on silent.
      if (context.state !== 'running')
        await Promise.race([context.resume(), new Promise((resolve) => setTimeout(resolve, 500))]);
      // Anchor once the output has settled, not while it starts: its first
      // reports put the audio clock some 20 ms off where it then runs.
      const started = performance.now();
      while (performance.now() - started < Speaker.SETTLE_LIMIT_MS) {
        const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
        if (stamp && stamp.contextTime >= Speaker.SETTLED_SECONDS && stamp.performanceTime > 0) break;
        await new Promise((resolve) => setTimeout(resolve, 5));
      }
    } catch {
      audio = null; // no sound here: the program runs silent
    }
  }

  window.chatoSound = {
    start: startAudio,
    useFacts(facts) {
      pc = facts;
      if (audio) audio.speaker.beepTone.frequency.value = pc.beepHz;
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
    silence() {
      if (audio) audio.speaker.silence();
    },
  };
  // What other scripts may use: the speaker, to render a schedule offline.
  window.chato = { Speaker };
})();
