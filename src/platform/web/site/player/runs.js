// The runs the player makes: the program replays deterministically, so
// every move is a run stopped where it stands and a new one armed from the
// moment wanted (the program runs ahead to it silently).
import { $, act, landing, player, position, running } from './state.js';
import { show, showTime } from './view.js';

const TICK_MS = 100;

export function tick() {
  clearTimeout(player.ticker);
  player.ticker = 0;
  if (!running()) return;
  const replaying = player.page.program.replaying();
  if (replaying === 1) player.sawReplay = true;
  if (player.state === 'playing' && player.sawReplay && !landing()) {
    if (player.takeWhenLanded) {
      player.takeWhenLanded = false;
      takeOverNow();
    } else if (replaying === 2) {
      player.state = 'out';
      player.at = player.outline.lengthMs;
      show();
    } else if (replaying === 0) {
      // The record handed the keyboard over itself (it ended with the
      // Ctrl+C that stopped its recording).
      player.state = 'taken';
      show();
    }
  }
  showTime();
  if (player.state === 'playing') player.ticker = setTimeout(tick, TICK_MS);
}

// A run armed from `ms` at the player's speed; `then` taken over once it
// stands there.
export function play(ms, thenTakeOver = false) {
  player.at = ms;
  player.goal = ms;
  player.takeWhenLanded = thenTakeOver;
  player.page.program.replayFrom(ms, thenTakeOver ? 1 : player.speed);
  player.ownRun = true;
  player.state = 'playing';
  player.sawReplay = false;
  player.page.startRun();
  show();
  tick();
}

// Where a run stopped now goes on from: just past its place, for what
// the program drew at that very moment is on the screen already (a run
// armed from the moment itself lands before it).
export const shownUntil = () => player.page.program.replayPosition() + 1;

export async function stop() {
  clearTimeout(player.ticker);
  if (running()) await player.page.stopRun(true);
}

export function pause() {
  return act(async () => {
    if (player.state !== 'playing') return;
    player.at = shownUntil();
    player.state = 'paused';
    show();
    await stop();
    show();
  });
}

export function resume() {
  return act(async () => {
    if (player.state === 'paused') play(player.at);
  });
}

// Before the switch-on a seek or a speed arms the first run.
export function armFirstRun() {
  player.page.program.replayFrom(player.at, player.speed);
  player.page.showPoster(player.at + 1);
  show();
}

export function seekTo(ms) {
  return act(async () => {
    const target = Math.max(0, Math.min(ms, player.outline ? player.outline.lengthMs : 0));
    if (player.state === 'poster') {
      player.at = target;
      armFirstRun();
      return;
    }
    if (!['playing', 'paused', 'out'].includes(player.state)) return;
    const wasPlaying = player.state === 'playing';
    await stop();
    if (wasPlaying) {
      play(target);
      return;
    }
    player.at = target;
    player.state = 'paused';
    player.page.showPoster(target + 1);
    show();
  });
}

export function chapterStep(direction) {
  const now = position();
  const marks = player.outline.chapters.map((c) => c.ms);
  // A step back from just past a chapter goes to the one before it.
  const next = direction > 0 ? marks.find((ms) => ms > now + 500) : marks.reverse().find((ms) => ms < now - 1500);
  seekTo(next === undefined ? (direction > 0 ? player.outline.lengthMs : 0) : next + 1);
}

export function setSpeed(next) {
  return act(async () => {
    player.speed = next;
    if (player.state === 'poster') armFirstRun();
    if (player.state === 'playing') {
      const now = shownUntil();
      await stop();
      play(now);
    }
    show();
  });
}

export function takeOverNow() {
  player.page.program.takeOver();
  player.state = 'taken';
  show();
  player.page.focusKeyboard();
}

export function takeOver() {
  return act(async () => {
    if (player.state === 'playing' && !landing()) takeOverNow();
    else if (player.state === 'playing') player.takeWhenLanded = true;
    else if (player.state === 'out') takeOverNow();
    else if (player.state === 'paused') play(player.at, true);
  });
}

export function again() {
  return act(async () => {
    await stop();
    player.endedInReplay = false;
    play(0);
  });
}

export function toggle() {
  if (player.state === 'poster') $('power-button').click();
  if (player.state === 'playing') return pause();
  if (player.state === 'paused') return resume();
  if (player.state === 'out') return again();
  return player.queue;
}
