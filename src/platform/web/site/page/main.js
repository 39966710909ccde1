// The page's half of the browser edition (page.js, bundled from the parts
// in this folder): it draws the PC's screen (screen.js, font.js), lets a
// screen reader have it (reader.js) with the subtitles (captions.js),
// hands key events to the program's keyboard (keys.js), keeps the
// program's time (time.js), leads its life (life.js), carries its sharing
// (sharing.js) and its buttons (controls.js). The program (chato.js and
// its wasm) and the page call each other only across the border border.h
// lists (border.js, program.js); nothing here decides what the screen says
// or what a key is. This part loads the program and its font.
import './border.js';
import './controls.js';
import { takeFont, useSystemFont } from './font.js';
import { hasAudioWorklet, hasWebAssembly, LACKS } from './lacks.js';
import { afterFirstText } from './sharing.js';
import { onFirstText } from './screen.js';
import { $, decode, embedded, fail, fromDisk } from './state.js';

onFirstText(afterFirstText);

function fontMissing() {
  fail(LACKS.font);
  useSystemFont();
}

function loadScript(src, part) {
  return new Promise((resolve) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = resolve;
    script.onerror = () => fail(part);
    document.body.append(script);
  });
}

// The program itself: not even loaded where it cannot run (its script
// would stop at once), and the switch then says why instead.
function loadProgram() {
  if (!hasWebAssembly) {
    fail(LACKS.webAssembly);
    $('power-button').disabled = true;
    return;
  }
  loadScript('chato.js', 'O programa (chato.js) não carregou.');
}
if (!hasAudioWorklet) fail(LACKS.audioWorklet);

if (fromDisk) {
  loadScript('chato-disk.js', 'Os arquivos do programa para abrir do disco (chato-disk.js) não carregaram.').then(
    () => {
      if (hasWebAssembly) window.chatoSound.preload();
      takeFont(decode(window.chatoEmbedded['chato.font']).buffer);
      loadProgram();
    }
  );
} else {
  if (hasWebAssembly) window.chatoSound.preload();
  loadProgram();
  fetch('chato.font')
    .then((response) => {
      if (!response.ok) throw new Error(`chato.font: ${response.status}`);
      return response.arrayBuffer();
    })
    .then(takeFont)
    .catch(fontMissing);
  if (!embedded && !('serviceWorker' in navigator)) fail(LACKS.serviceWorker);
}
