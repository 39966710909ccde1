// What the player's parts share: its elements, where it stands (`player`,
// one record), and the few readings every part makes of the run.
export const $ = (id) => document.getElementById(id);
export const bar = $('player');
export const playButton = $('play');
export const seek = $('seek');
export const chapterMarks = $('chapters');
export const time = $('time');
export const speedButton = $('speed');
export const takeButton = $('take-over');
export const againButton = $('again');
export const keysButton = $('player-keys-button');
export const keyList = $('player-keys');
export const fullButton = $('fullscreen');
export const copyButton = $('copy-text');
export const note = $('share-status');
export const hint = $('power-hint');
export const controls = $('controls');

// none: no link; poster: a link waits for the switch-on; playing, paused, out (the record ran out, the program
// waits for the visitor), filming (a video's own run), taken (the viewer
// took over), live (a run of the visitor's own), ended (the program ended).
export const player = {
  page: null, // what page.js lets the player do
  state: 'none',
  outline: null, // { lengthMs, chapters }
  speed: 1,
  at: 0, // where the replay stands while no run plays it
  goal: 0, // the moment the run armed last lands on
  takeWhenLanded: false,
  ownRun: false, // the next run is the player's own (a seek, a resume)
  endedInReplay: false,
  ticker: 0,
  sawReplay: false, // the run has been seen replaying
  queue: Promise.resolve(),
};

// Each move waits for the one before it: a run is stopped before the
// next is armed.
export const act = (move) => {
  player.queue = player.queue.then(move).catch(() => {});
  return player.queue;
};

export const clock = (ms) => {
  const s = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
};
export const running = () => player.page && player.page.phase() === 'on';
export const position = () =>
  running() && player.state === 'playing' ? player.page.program.replayPosition() : player.at;
export const landing = () => running() && player.page.program.replayPosition() < player.goal;
