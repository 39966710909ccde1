// The page's speaker (speaker.js, bundled from the parts in this folder):
// the program's own synth (synth.wasm, the terminal's SquareSynth) running
// in an audio worklet (synth.js), fed with the program's tones and beeps,
// each handed over by the program with the frame of the audio clock on
// which it is heard (speaker.js), from the clocks read here; sound starts
// at the switch-on (start.js). The page calls in through
// window.chatoSound; the PC's facts and the clock come from the program
// through useProgram (state.js).
import { running, soundReady, startAudio, trouble } from './start.js';
import { sound, useProgram } from './state.js';
import { renderOffline, synthLoad } from './synth.js';

const speaker = () => sound.audio && sound.audio.speaker;

// A tap or a key, or the page shown again: sound stopped from outside
// is asked back.
const wantSound = () => speaker() && speaker().wanted();
window.addEventListener('pointerdown', wantSound, true);
window.addEventListener('keydown', wantSound, true);
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'visible') wantSound();
});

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
    return trouble.unsupported;
  },
  get unloaded() {
    return trouble.unloaded;
  },
  useProgram,
  setMuted(on) {
    sound.muted = on;
    if (sound.audio) sound.audio.master.gain.value = on ? 0 : 1;
  },
  // The program goes on (a run begins, a pause or a wait ends): the
  // clocks it stamps its changes from.
  readClocks() {
    if (speaker()) speaker().readClocks();
  },
  // Each change at the frame the program says it is heard on.
  setTone(frame, hz) {
    if (speaker()) speaker().setTone(frame, hz);
  },
  beep(frame) {
    if (speaker()) speaker().beep(frame);
  },
  // The program goes on after a pause or waits for a key: what it said
  // goes to the audio thread now, and a wait for a key may rest it.
  flush() {
    if (speaker()) speaker().flush();
  },
  rest() {
    if (speaker()) speaker().rest();
  },
  silence() {
    if (speaker()) speaker().silence();
  },
  // What the speaker sounds through (a video films it), if any.
  get output() {
    return sound.audio ? sound.audio.master : null;
  },
  // For tests and measurements: the live context, if any.
  get context() {
    return sound.audio ? sound.audio.context : null;
  },
};
// What other scripts may use: the synth rendered offline.
window.chato = { renderOffline, synthRate: () => synthLoad().then((s) => s.rate) };
