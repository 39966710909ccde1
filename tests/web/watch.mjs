// What the program hands the page, watched from the page's side of the
// border: the one hook on the page's `Module` the browser tests have.
import { freezeClock } from './script.mjs';

// Runs in the page before its own scripts, into window.__seen: every frame
// the program hands the page (its characters, in order, and with `bytes`
// all its bytes too), when, where on the run's timeline and after how much
// asked-for sleep; every tone (its pitch, when on the page's clock and on
// the program's timeline) and every beep, as the program gave them; every
// caption, with what the box under the screen showed right after it; where
// each run ended.
export function watch({ bytes = false } = {}) {
  const seen = (window.__seen = {
    frames: [],
    frameBytes: [],
    frameAt: [],
    frameWaited: [],
    framePlace: [],
    tones: [],
    toneAt: [],
    toneAtMs: [],
    beeps: [],
    captions: [],
    waited: 0,
    runEnds: [],
  });
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set(m) {
      module = m;
      const chato = m && m.chato;
      if (!chato || chato.watched) return;
      chato.watched = true;
      const { present, tone, beep, caption, wait, ended } = chato;
      let facts = null;
      chato.present = (packed, ...rest) => {
        // The screen's size from the program; the character leads each cell.
        facts ||= JSON.parse(m.UTF8ToString(m._chato_pc_facts()));
        const cells = facts.columns * facts.rows;
        const cellBytes = packed.length / cells;
        let text = '';
        for (let i = 0; i < cells; ++i) text += String.fromCharCode(packed[i * cellBytes]);
        seen.frames.push(text);
        if (bytes) seen.frameBytes.push(Array.from(packed).join(','));
        seen.frameAt.push(performance.now());
        seen.frameWaited.push(seen.waited);
        seen.framePlace.push(m._chato_replay_position ? m._chato_replay_position() : 0);
        return present(packed, ...rest);
      };
      // How long the program has asked to sleep: its own pace, whatever
      // the page's timers make of it.
      chato.wait = (deadline, ...rest) => {
        if (deadline >= 0) seen.waited += Math.max(0, deadline - performance.now());
        return wait(deadline, ...rest);
      };
      // Where each run ended, as a count of frames: the player's pauses and
      // seeks end a run (its last frame, a ^C, never shown) and start another.
      chato.ended = (...args) => {
        seen.runEnds.push(seen.frames.length);
        return ended(...args);
      };
      chato.tone = (atMs, hz, ...rest) => {
        seen.tones.push(hz);
        seen.toneAt.push(performance.now());
        seen.toneAtMs.push(atMs);
        return tone(atMs, hz, ...rest);
      };
      chato.beep = (atMs, ...rest) => {
        seen.beeps.push(atMs);
        return beep(atMs, ...rest);
      };
      chato.caption = (atMs, original, english, ...rest) => {
        const done = caption(atMs, original, english, ...rest);
        const box = document.getElementById('captions');
        const last = box && box.querySelector('p:last-child');
        seen.captions.push({
          atMs,
          original,
          english,
          shown: box && !box.hidden && last ? last.textContent : null,
          lang: box ? box.lang : null,
        });
        return done;
      };
    },
  });
}

// A page of `browser` at `url`, its clock frozen at `time` and running
// `speed` times as fast (freezeClock), watched from before its scripts
// (`options` as watch takes them); its errors, thrown or in the console,
// in `page.errors`.
export async function openWatched(browser, url, time, speed, options = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  await page.evaluateOnNewDocument(freezeClock, time, speed);
  await page.evaluateOnNewDocument(watch, options);
  await page.goto(url, { waitUntil: 'load' });
  page.errors = errors;
  return page;
}
