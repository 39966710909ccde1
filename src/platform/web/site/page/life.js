// The program's life as the page leads it: the switch-on, each run and
// its end, and what the page says of the sound at the start.
import { clearCaptions } from './captions.js';
import { clearField, focusKeyboard, keyboardFocused } from './keys.js';
import { hasAudioWorklet } from './lacks.js';
import { program } from './program.js';
import { frameSoon } from './screen.js';
import { $, fail, page, unsay } from './state.js';
import { sharingLoaded, toReplay } from './sharing.js';

const power = $('power');
const powerButton = $('power-button');
const restartButton = $('restart');
const status = $('status');

let wantStart = false;
let stopped = null; // what waits for the run being stopped to end

// The program starts at the switch-on; sound starts beside it, and only
// the program's first tone waits for it (border.page.waitForSound).
export function switchOn() {
  // A switch held off (the program cannot run here) stays off, whatever
  // is pressed.
  if (page.phase !== 'off' || powerButton.disabled) return;
  page.phase = 'starting';
  power.hidden = true;
  // In the tap itself, so that a phone opens its keyboard.
  focusKeyboard();
  window.chatoSound.start();
  window.chatoSound.ready().then(soundSaid);
  startRun();
}

// Where sound did not start, said once: what the browser lacks, or that
// no sound came (no output, a context that stayed stopped). No worklet at
// all was named at load already.
function soundSaid(sounding) {
  if (sounding || !hasAudioWorklet) return;
  const lacking = window.chatoSound.unsupported;
  const unloaded = window.chatoSound.unloaded;
  let message =
    'O alto-falante do computador não ligou: o navegador não abriu a saída de som, e o programa roda sem som.';
  if (lacking) message = `Este navegador não toca o som do computador (${lacking}): o programa roda sem som.`;
  else if (unloaded) message = `O som do computador (${unloaded}) não carregou: o programa roda sem som.`;
  fail(message);
  // Sound that came after all takes the message back.
  window.chatoSound.running().then(() => unsay(message));
}

// A run wanted: it starts as soon as the program has loaded.
export function startRun() {
  wantStart = true;
  run();
}

export function run() {
  // A link to replay goes to the first run: sharing has its say first.
  if (!wantStart || !page.runtimeReady || (toReplay && !sharingLoaded())) return;
  wantStart = false;
  status.textContent = '';
  restartButton.hidden = true;
  clearField();
  page.phase = 'on';
  clearCaptions();
  if (!keyboardFocused()) focusKeyboard();
  if (window.chatoShare) window.chatoShare.beforeRun();
  // The program goes on from the clocks as they read now.
  window.chatoSound.readClocks();
  program.run();
}

// The run is being stopped (a video, a seek, another link): `done` once it
// has ended.
export function whenStopped(done) {
  stopped = () => {
    stopped = null;
    done();
  };
}

export function ended(code) {
  page.phase = 'ended';
  window.chatoSound.silence();
  // A run the player stopped (a pause, a seek) leaves its screen and says nothing.
  if (page.quiet) {
    page.quiet = false;
    stopped();
    return;
  }
  // Drawn once more, still: then nothing runs until "Ligar de novo".
  frameSoon();
  status.textContent = code === 0 ? 'O computador desligou.' : `O computador desligou (código ${code}).`;
  restartButton.hidden = false;
  restartButton.focus();
  if (window.chatoShare) window.chatoShare.ended(code);
  if (stopped) stopped();
}

// The program stopped as it started.
export function aborted() {
  page.phase = 'ended';
  power.hidden = true;
}
