// What the speaker's parts share: the program's facts and its audio clock
// once it has loaded, the live audio (context, volume, speaker) once sound
// has started, and the mute.

// Where each change is heard is the program's to say, once it has loaded
// (no change comes before). What the worklet says it rendered before then
// (the start's reports, which tell how far ahead its thread runs) waits
// for it.
const earlyReports = [];
const beforeTheProgram = {
  setReading() {},
  rendered: (...report) => earlyReports.length < 256 && earlyReports.push(report),
  restart() {},
  reset() {},
  msUntilLast: () => -1,
  backlogged: () => false,
};

export const sound = {
  pc: null,
  clock: beforeTheProgram,
  audio: null, // { context, master, speaker }
  muted: false,
};

export function useProgram(facts, audioClock) {
  sound.pc = facts;
  sound.clock = audioClock;
  for (const report of earlyReports.splice(0)) audioClock.rendered(...report);
}

// The output's timestamps are read this long after it (re)starts.
export const STAMPS_AFTER_SECONDS = 0.25;
