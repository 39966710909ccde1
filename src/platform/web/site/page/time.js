// The program's time: its pauses and waits for a key, on the page's
// clock, and the time of day it asks for. While it waits the page's event
// loop runs; a key it waits for ends the wait at once (keys.js).

// A pause this close to its end ends at once. The speaker's changes are
// stamped on the audio clock well ahead of the sound, so running a few
// milliseconds ahead moves nothing that is heard, and a run of short
// pauses (the siren's 1 ms steps) takes a few steps per timer instead of
// spinning until each deadline.
const AHEAD_MS = 4;

let waiter = null; // { deadline, untilKey, resolve }
let timer = 0;

function checkWaiter() {
  const w = waiter;
  if (!w || w.deadline < 0) return;
  const left = w.deadline - performance.now();
  if (left <= AHEAD_MS) {
    waiter = null;
    w.resolve();
  } else {
    // Until the end itself: the steps that follow run ahead from there.
    clearTimeout(timer);
    timer = setTimeout(checkWaiter, left);
  }
}

// Until `deadline` (negative: none) or, `untilKey`, a key forwarded. The
// program goes on once it resolves.
export function wait(deadline, untilKey) {
  return new Promise((resolve) => {
    waiter = { deadline, untilKey, resolve };
    checkWaiter();
    if (!waiter) return;
    // The program sleeps: what it said goes to the speaker now, and while
    // it waits for a key the speaker may rest.
    window.chatoSound.flush();
    if (untilKey && deadline < 0) window.chatoSound.rest();
  });
}

// A key or a break now waits for the program: a wait for one ends; with
// `any`, whatever the wait is for (a run stopped quietly need not sleep
// out its pause to see the break).
export function wake(any = false) {
  const w = waiter;
  if (!w || !(any || w.untilKey)) return;
  waiter = null;
  w.resolve();
}

export function timeOfDay() {
  const now = new Date();
  return (
    ((now.getHours() << 24) |
      (now.getMinutes() << 16) |
      (now.getSeconds() << 8) |
      Math.floor(now.getMilliseconds() / 10)) >>>
    0
  );
}
