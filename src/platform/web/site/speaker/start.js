// Sound at the switch-on: the audio context opened at the synth's rate,
// the synth's worklet in it, and the wait the program's first tone makes
// for it, bounded, so the chime is heard whole however late the context
// starts and nothing else of the program waits.
import { Speaker } from './speaker.js';
import { STAMPS_AFTER_SECONDS, sound } from './state.js';
import { synthLoad, synthNode } from './synth.js';

// How long the program's first tone waits for the context to run, from
// the switch-on: a context that starts later joins in then.
const START_LIMIT_MS = 1500;
const SETTLE_LIMIT_MS = 400;
let starting = null;
let switchedOnAt = 0;
let ready = null;
// Resolves once the speaker is there and its context has run, however late.
let nowRunning = null;
export const running = new Promise((resolve) => {
  nowRunning = resolve;
});
// What this browser lacks for sound, and the synth's file that did not
// load: said once.
export const trouble = { unsupported: null, unloaded: null };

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
    trouble.unsupported = 'sem AudioWorklet';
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
    trouble.unloaded = 'synth.wasm';
    return; // no synth: the program runs silent
  }
  const { wasm, rate } = loaded;
  declarePlayback();
  let context;
  try {
    // The synth's own rate: the browser converts to the device's.
    context = new AudioContextClass({ latencyHint: 'interactive', sampleRate: rate });
  } catch {
    trouble.unsupported = `sem som a ${rate} Hz`;
    return;
  }
  try {
    const master = context.createGain();
    master.gain.value = sound.muted ? 0 : 1;
    master.connect(context.destination);
    // Asked to run, not awaited: a machine without an output may never
    // start it, and one that starts it late joins in then.
    if (context.state !== 'running') context.resume().catch(() => {});
    const node = await synthNode(context, wasm).catch((error) => {
      if (error instanceof DOMException) trouble.unloaded = 'synth-worklet.js';
      throw error;
    });
    node.connect(master);
    sound.audio = { context, master, speaker: new Speaker(context, node) };
    if (context.state === 'running') nowRunning();
    else context.addEventListener('statechange', () => context.state === 'running' && nowRunning());
  } catch {
    context.close().catch(() => {});
    sound.audio = null; // no sound here: the program runs silent
  }
}

// Begins sound at the switch-on; the program does not wait for it.
export function startAudio() {
  if (!starting) {
    switchedOnAt = performance.now();
    starting = openAudio();
  }
  return starting;
}

// Resolves to true once sound runs and has settled, to false once it
// cannot run within the switch-on's bound: the program's first tone waits
// for this.
export function soundReady() {
  if (!ready) ready = untilSounding();
  return ready;
}
async function untilSounding() {
  // No speaker at all ends the wait at once.
  const there = startAudio().then(() => (sound.audio ? running : null));
  await within(there, switchedOnAt + START_LIMIT_MS - performance.now()).catch(() => {});
  const { audio } = sound;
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
