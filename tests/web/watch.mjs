// Runs in the page before its own scripts: every frame the program hands
// the page (its rows, in order), when, where on the run's timeline and
// after how much asked-for sleep;
// every tone, as the program gave them; where each run ended.
export function watch() {
  const seen = (window.__seen = {
    frames: [],
    frameAt: [],
    frameWaited: [],
    framePlace: [],
    tones: [],
    toneAt: [],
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
      const { present, tone, wait, ended } = chato;
      let facts = null;
      chato.present = (packed, ...rest) => {
        // The screen's size from the program; the character leads each cell.
        facts ||= JSON.parse(m.UTF8ToString(m._chato_pc_facts()));
        const cells = facts.columns * facts.rows;
        const cellBytes = packed.length / cells;
        let text = '';
        for (let i = 0; i < cells; ++i) text += String.fromCharCode(packed[i * cellBytes]);
        seen.frames.push(text);
        seen.frameAt.push(performance.now());
        seen.frameWaited.push(seen.waited);
        seen.framePlace.push(m._chato_replay_position ? m._chato_replay_position() : 0);
        present(packed, ...rest);
      };
      // How long the program has asked to sleep: its own pace, whatever
      // the page's timers make of it.
      chato.wait = (deadline, untilKey) => {
        if (deadline >= 0) seen.waited += Math.max(0, deadline - performance.now());
        return wait(deadline, untilKey);
      };
      // Where each run ended, as a count of frames: the player's pauses and
      // seeks end a run (its last frame, a ^C, never shown) and start another.
      chato.ended = (...args) => {
        seen.runEnds.push(seen.frames.length);
        return ended(...args);
      };
      chato.tone = (atMs, hz, ...heard) => {
        seen.tones.push(hz);
        seen.toneAt.push(performance.now());
        tone(atMs, hz, ...heard);
      };
    },
  });
}
