// What the page's speaker sounds like, read from its own output: a tap on
// the synth's node records every sample, and window.__heard reads the
// recording (pitches, their boundaries to the frame, beeps, the siren's
// cycle). Shared by the sound test and the benchmark.

// Runs in the page before its scripts: every sample the synth's node sends
// to the live context, recorded by a tap node of its own, and the
// helpers that read the recording.
export function recordTheSpeaker() {
  const TAP = `registerProcessor('chato-tap', class extends AudioWorkletProcessor {
    constructor() { super(); this.chunk = new Float32Array(1024); this.n = 0; this.at = 0; }
    process(inputs) {
      const x = inputs[0][0];
      if (!x) return true;
      if (this.n === 0) this.at = currentFrame;
      this.chunk.set(x, this.n);
      this.n += x.length;
      if (this.n === this.chunk.length) {
        this.port.postMessage({ at: this.at, samples: this.chunk.slice() });
        this.n = 0;
      }
      return true;
    }
  });`;
  const tapUrl = URL.createObjectURL(new Blob([TAP], { type: 'text/javascript' }));
  const addModule = AudioWorklet.prototype.addModule;
  AudioWorklet.prototype.addModule = async function (url, ...rest) {
    await addModule.call(this, tapUrl);
    return addModule.call(this, url, ...rest);
  };
  const chunks = [];
  const RealNode = window.AudioWorkletNode;
  window.AudioWorkletNode = class extends RealNode {
    constructor(context, name, options) {
      super(context, name, options);
      if (name !== 'chato-synth' || !(context instanceof AudioContext)) return;
      const tap = new RealNode(context, 'chato-tap', { numberOfInputs: 1, numberOfOutputs: 1 });
      const nothing = context.createGain();
      nothing.gain.value = 0;
      this.connect(tap).connect(nothing).connect(context.destination);
      tap.port.onmessage = (e) => chunks.push(e.data);
    }
  };

  // The recording's rate, the synth's own (the page makes its context at
  // it), and the beep's pitch, from the program's facts.
  const rate = () => window.chatoSound.context.sampleRate;
  const beepHz = () => JSON.parse(window.Module.UTF8ToString(window.Module._chato_pc_facts())).beepHz;
  window.__heard = {
    // The frame the audio clock stands at now.
    now: () => Math.round(window.chatoSound.context.currentTime * rate()),
    // The recording from frame `from` on (the clock stands still while the
    // device rests, so it runs on without a gap).
    samples(from = 0) {
      const parts = chunks.filter((c) => c.at + c.samples.length > from);
      const out = new Float32Array(parts.reduce((n, c) => n + c.samples.length, 0));
      let n = 0;
      for (const c of parts) {
        out.set(c.samples, n);
        n += c.samples.length;
      }
      const skip = parts.length ? Math.max(0, from - parts[0].at) : 0;
      return { at: (parts[0]?.at ?? from) + skip, samples: out.subarray(skip) };
    },
    // Rising zero crossings of the wave, in fractional frames.
    crossings(samples) {
      const out = [];
      for (let i = 1; i < samples.length; ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0) out.push(i - 1 + samples[i - 1] / (samples[i - 1] - samples[i]));
      return out;
    },
    // Stretches of sound (louder than the band-limited ringing of silence),
    // with their pitch: [{ start, end, hz }] in frames from `from`.
    sounds(from = 0) {
      const { at, samples } = this.samples(from);
      const gap = 5 * (rate() / 1000);
      const runs = [];
      let run = null;
      for (let i = 0; i < samples.length; ++i) {
        if (Math.abs(samples[i]) < 0.05) continue;
        if (run && i - run.end < gap) run.end = i + 1;
        else runs.push((run = { start: i, end: i + 1 }));
      }
      return runs.map((r) => {
        const c = this.crossings(samples.subarray(r.start, r.end));
        const hz = c.length > 1 ? ((c.length - 1) * rate()) / (c.at(-1) - c[0]) : 0;
        return { start: r.start + at - from, end: r.end + at - from, hz };
      });
    },
    // The beep's pitch through whatever else sounds (the warble's
    // tones have it among their overtones, a third as loud): stretches
    // where it is at least half as loud as a beep alone, from its strength
    // over 5 ms, every quarter of a millisecond.
    beeps(from = 0) {
      const { at, samples } = this.samples(from);
      const w = (2 * Math.PI * beepHz()) / rate();
      const span = Math.round(5 * (rate() / 1000));
      const step = Math.round(span / 20);
      const runs = [];
      let run = null;
      for (let i = 0; i + span <= samples.length; i += step) {
        let re = 0;
        let im = 0;
        for (let k = 0; k < span; ++k) {
          re += samples[i + k] * Math.cos(w * k);
          im += samples[i + k] * Math.sin(w * k);
        }
        const strength = (2 * Math.hypot(re, im)) / span; // a square of 0.25 gives 0.32
        if (strength < 0.16) continue;
        if (run && i - run.end < span) run.end = i + span;
        else runs.push((run = { start: i, end: i + span }));
      }
      return runs.map((r) => ({ start: r.start + at - from + span / 2, end: r.end + at - from - span / 2 }));
    },
    // Stretches of one steady pitch: [{ hz, start, end }] in frames. The
    // phase runs on across a change, so the frame of the change follows
    // from the last wave of one pitch and the first of the next.
    tones(from = 0) {
      const { at, samples } = this.samples(from);
      const c = this.crossings(samples);
      const runs = [];
      for (let i = 1; i < c.length; ++i) {
        const period = c[i] - c[i - 1];
        const last = runs.at(-1);
        if (last && last.at.at(-1) === c[i - 1] && Math.abs(period - last.period) < last.period * 0.005) {
          last.at.push(c[i]);
          last.period = (c[i] - last.at[1]) / (last.at.length - 2 || 1);
        } else {
          runs.push({ period, at: [c[i - 1], c[i]] });
        }
      }
      // A run's first wave may be the one across the change, as long as
      // the new pitch's by chance: it is not on the run's lattice.
      for (const r of runs) {
        if (r.at.length > 2 && Math.abs(r.at[1] - r.at[0] - r.period) > 0.05) r.at.shift();
        r.first = r.at[0];
        r.last = r.at.at(-1);
        r.period = (r.last - r.first) / (r.at.length - 1);
        r.waves = r.at.length - 1;
      }
      const tones = runs.filter((r) => r.waves >= 10);
      const next = (a, b) => b && b.first - a.last < a.period + b.period;
      const change = (a, b) => {
        if (Math.abs(b.first - a.last) < 0.5) return a.last; // a change on a wave's edge
        const r = b.period / a.period;
        return (b.first - b.period - r * a.last) / (1 - r);
      };
      return tones.map((s, i) => ({
        hz: Math.round(rate() / s.period),
        start: at + (next(tones[i - 1] || {}, s) && i > 0 ? change(tones[i - 1], s) : s.first),
        end: at + (next(s, tones[i + 1]) ? change(s, tones[i + 1]) : s.last + s.period),
      }));
    },
    // The siren's cycles in ms: where each rising sweep passes 1250 Hz, from
    // a straight line fitted through the pitch of every wave on the sweep.
    sirenCycles(from = 0) {
      const { samples } = this.samples(from);
      const c = this.crossings(samples);
      const points = [];
      for (let i = 1; i < c.length; ++i) points.push({ t: (c[i] + c[i - 1]) / 2, hz: rate() / (c[i] - c[i - 1]) });
      const passes = [];
      let sweep = [];
      const finish = () => {
        if (sweep.length > 50 && sweep.at(-1).hz > sweep[0].hz + 500) {
          const n = sweep.length;
          const mt = sweep.reduce((s, p) => s + p.t, 0) / n;
          const mh = sweep.reduce((s, p) => s + p.hz, 0) / n;
          const slope =
            sweep.reduce((s, p) => s + (p.t - mt) * (p.hz - mh), 0) / sweep.reduce((s, p) => s + (p.t - mt) ** 2, 0);
          passes.push(mt + (1250 - mh) / slope);
        }
        sweep = [];
      };
      for (const p of points) {
        if (p.hz > 700 && p.hz < 1800) sweep.push(p);
        else if (sweep.length) finish();
      }
      finish();
      return passes.slice(1).map((t, i) => (t - passes[i]) / (rate() / 1000));
    },
  };
}
