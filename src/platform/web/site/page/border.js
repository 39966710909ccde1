// The page's half of the border (border.h lists it): what the program
// calls in the page (Module.chato), and the Module the program's own
// script (chato.js) reads: how it gets its wasm, and what happens once it
// has loaded or stopped. (The program's half: program.js.)
import { caption, needCatalogue } from './captions.js';
import { fontAfterLoad } from './font.js';
import { forwardEarly } from './keys.js';
import { aborted, ended, run } from './life.js';
import { program } from './program.js';
import { frameSoon, present, setUpScreen } from './screen.js';
import { decode, fail, fromDisk, page, saidAnything } from './state.js';
import { timeOfDay, wait } from './time.js';

// The one word the program takes: the page's query, as in ?NODISK.
const words = [...new URLSearchParams(window.location.search).keys()].filter((w) => w.length > 0 && w !== 'embed');

// The program goes on from what it waited for: the speaker's clocks as
// they read now, for the changes it makes before its next pause.
const goOn = () => window.chatoSound.readClocks();

const border = {
  present(...screen) {
    if (page.quiet) return; // the Break that stops a run quietly draws nothing
    present(...screen);
  },
  // Each change comes with the frame the program says it is heard on.
  tone(atMs, hz, frame) {
    window.chatoSound.setTone(frame, hz);
  },
  beep(atMs, frame) {
    window.chatoSound.beep(frame);
  },
  caption,
  waitForSound: () => window.chatoSound.ready().then(goOn),
  wait: (deadline, untilKey) => wait(deadline, untilKey).then(goOn),
  timeOfDay,
  argument: (n) => words[n - 1] || '',
  ended,
};

function loadWasm(imports) {
  const bytes = fromDisk
    ? Promise.resolve(decode(window.chatoEmbedded['chato.wasm']))
    : fetch('chato.wasm').then(
        (response) => {
          if (!response.ok) throw new Error(`missing ${response.status}`);
          return response.arrayBuffer();
        },
        () => {
          throw new Error('missing');
        }
      );
  return bytes.then((b) =>
    WebAssembly.instantiate(b, imports).catch(() => {
      throw new Error('browser');
    })
  );
}

window.Module = {
  chato: border,
  instantiateWasm(imports, receive) {
    loadWasm(imports).then(
      ({ instance, module }) => receive(instance, module),
      (error) => {
        if (error.message === 'browser')
          fail('O computador não quis ligar: este navegador não roda o programa (WebAssembly).');
        else fail('O programa (chato.wasm) não carregou.');
      }
    );
    return {};
  },
  onAbort() {
    aborted();
    // A part that failed to load has said so already.
    if (!saidAnything()) fail('O computador não quis ligar: o programa parou ao começar.');
  },
  onRuntimeInitialized() {
    page.pc = program.pcFacts();
    window.chatoSound.useProgram(page.pc, program.audioClock);
    setUpScreen();
    page.glyphs = [];
    for (let code = 0; code < 256; ++code) page.glyphs.push(String.fromCodePoint(program.cp850Glyph(code)));
    fontAfterLoad();
    page.runtimeReady = true;
    needCatalogue();
    if (window.chatoShare) window.chatoShare.loaded();
    forwardEarly();
    frameSoon();
    run();
  },
};
