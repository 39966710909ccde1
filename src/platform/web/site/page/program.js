// The program's half of the border (border.h lists it): what the page
// calls in the program once it has loaded, each a wasm export. Called
// directly, never through ccall but to run it: ccall would wait for the
// program, which may be asleep in a wait. (The page's half, what the
// program calls: border.js.)

import { page } from './state.js';

// An event's texts go where the program reads them, each ending in a NUL.
export function texts(...strings) {
  const sizes = strings.map((t) => Module.lengthBytesUTF8(t) + 1);
  let at = program.eventText(sizes.reduce((a, b) => a + b, 0));
  strings.forEach((t, i) => {
    Module.stringToUTF8(t, at, sizes[i]);
    at += sizes[i];
  });
}

let readingAt = 0; // where the program reads the page's clocks

export const program = {
  // It sleeps (in pauses and waits for keys), so it runs asynchronously.
  run: () => Module.ccall('chato_run', null, [], [], { async: true }),
  pcFacts: () => JSON.parse(Module.UTF8ToString(Module._chato_pc_facts())),
  cp850Glyph: (code) => Module._chato_cp850_glyph(code),
  // The keyboard (PageKeys): the event's texts first, then the event.
  eventText: (size) => Module._chato_event_text(size),
  keyDown: (modifiers) => Module._chato_key_down(modifiers),
  keySwitchesOn: (modifiers) => Module._chato_key_switches_on(modifiers),
  paste: () => Module._chato_paste(),
  fieldChanged: () => Module._chato_field_changed(),
  fieldEdit: (fieldEmpty) => Module._chato_field_edit(fieldEmpty),
  // The speaker's clock (speaker.js reads the browser's clocks and leaves
  // them for the program, which hands each change over with its frame).
  audioClock: {
    setReading({ audioSeconds, pageMs, deviceSeconds }) {
      readingAt ||= Module._chato_audio_reading() >> 3;
      const heap = Module.HEAPF64;
      heap[readingAt] = audioSeconds;
      heap[readingAt + 1] = pageMs;
      heap[readingAt + 2] = deviceSeconds;
    },
    rendered: (frame, deviceSeconds) => Module._chato_audio_rendered(frame, deviceSeconds),
    restart: () => Module._chato_audio_clock_restart(),
    reset: (silenced) => Module._chato_audio_clock_reset(silenced ? 1 : 0),
    msUntilLast: (frame) => Module._chato_audio_ms_until_last(frame),
    backlogged: (deviceSeconds) => Module._chato_audio_backlogged(deviceSeconds) === 1,
  },
  // Sharing (share.js).
  loaded: () => page.runtimeReady,
  takeCatalogue: () => Module._chato_take_catalogue(),
  translate: () => Module.UTF8ToString(Module._chato_translate()),
  recordLink: (withSubtitles) => Module.UTF8ToString(Module._chato_record_link(withSubtitles ? 1 : 0)),
  // The page's fragment, handed over as an event's text; the program
  // answers what it makes of it.
  takeLink: (fragment) => {
    texts(fragment);
    return JSON.parse(Module.UTF8ToString(Module._chato_take_link()));
  },
  replaying: () => Module._chato_replaying(),
  replayedShare: () => Module._chato_replayed_share(),
  // The player (player.js).
  replayFrom: (ms, speed) => Module._chato_replay_from(ms, speed),
  replayPosition: () => Module._chato_replay_position(),
  takeOver: () => Module._chato_take_over(),
  poster: (ms) => Module._chato_poster(ms),
};
