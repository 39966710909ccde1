// The keyboard's forwarding: each key event and each text the browser
// hands the page goes once to the program's keyboard (PageKeys, in the
// wasm), as the browser names it; the answer says whether the page takes
// it from the browser, and whether a key or a break now waits for the
// program. The page decides no key itself: the program does, in every
// phase (at the switch, only the keys that switch the computer on; while
// it runs, those it takes; after the end, none).
import { switchOn } from './life.js';
import { program, texts } from './program.js';
import { $, embedded, page, typing } from './state.js';
import { wake } from './time.js';

const keyboard = $('keyboard');
const monitor = $('monitor');

export const keyDown = (key, modifiers) => {
  texts(key);
  return program.keyDown(modifiers);
};

// What came from the switch-on on while the program was still loading,
// in order: it reaches the program once it has loaded, as a terminal
// keeps what is typed ahead.
const early = [];

// Hands an event over (`send` returns the keyboard's answer), or keeps it
// until the program has loaded. Returns the answer; 0 while kept.
export function forward(send) {
  if (!page.runtimeReady) {
    early.push(send);
    return 0;
  }
  const answer = send();
  if (answer & page.pc.border.answer.forTheProgram) wake();
  return answer;
}

// The program has loaded: what was kept reaches it.
export function forwardEarly() {
  for (const send of early.splice(0)) forward(send);
}

const taken = (answer) => answer & page.pc.border.answer.taken;

function modifiersOf(event) {
  const { ctrl, alt, meta, composing } = page.pc.border.modifiers;
  return (
    (event.ctrlKey ? ctrl : 0) |
    (event.altKey ? alt : 0) |
    (event.metaKey ? meta : 0) |
    (event.isComposing || event.keyCode === 229 ? composing : 0)
  );
}

// While the program loads it cannot say, so no key is taken from the
// browser: what is typed then reaches the program through the typing
// field, kept, as a phone's keyboard types.
function onKeyDown(event) {
  if (!page.runtimeReady) return;
  const { phase } = page;
  // The player's keys while a shared conversation plays, and the
  // browser's copy (player.js): none of them reaches the program.
  if (phase !== 'off' && window.chatoPlayer && window.chatoPlayer.onKey(event)) return;
  if (!(phase === 'off' || typing())) return;
  // On a button reached with Tab, Enter and Space are the button's (which
  // then hands the keyboard back).
  if (event.target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ')) return;
  const { key } = event;
  const modifiers = modifiersOf(event);
  if (phase === 'off') {
    texts(key);
    if (!program.keySwitchesOn(modifiers)) return;
    event.preventDefault();
    switchOn();
    return;
  }
  if (taken(forward(() => keyDown(key, modifiers)))) event.preventDefault();
}

// While a shared conversation plays, nothing typed reaches the program.
export const playerHolds = () => Boolean(window.chatoPlayer && window.chatoPlayer.holdsKeys());

function onPaste(event) {
  if (!typing() || playerHolds()) return;
  const text = event.clipboardData ? event.clipboardData.getData('text') : '';
  event.preventDefault();
  forward(() => {
    texts(text);
    return program.paste();
  });
}

// The typing field: what a virtual keyboard or an input method puts in
// it goes to the keyboard as the change from what it held before (a word
// corrected as a whole is Backspaces and its new letters). It is emptied
// whenever no word is being composed.
let composing = false;
let fieldText = '';

function onFieldInput() {
  const text = keyboard.value;
  const before = fieldText;
  if (typing() && text !== before && !playerHolds()) {
    forward(() => {
      texts(before, text);
      return program.fieldChanged();
    });
  }
  fieldText = text;
  if (!composing) clearField();
}

export function clearField() {
  keyboard.value = '';
  fieldText = '';
}

// The field's own edits, some of which are keys (a Backspace on an empty
// field sends no input at all). While the program loads the field makes
// them, and its change is what is kept.
keyboard.addEventListener('beforeinput', (event) => {
  if (!typing() || composing || !page.runtimeReady) return;
  if (playerHolds()) {
    event.preventDefault();
    return;
  }
  const empty = keyboard.value === '' ? 1 : 0;
  const answer = forward(() => {
    texts(event.inputType);
    return program.fieldEdit(empty);
  });
  if (taken(answer)) event.preventDefault();
});
keyboard.addEventListener('input', onFieldInput);
keyboard.addEventListener('compositionstart', () => {
  composing = true;
});
keyboard.addEventListener('compositionend', () => {
  composing = false;
  onFieldInput();
});

window.addEventListener('keydown', onKeyDown);
window.addEventListener('paste', onPaste);

// A tap or a click on the screen brings the typing field (and a phone's
// keyboard) back.
export function focusKeyboard() {
  keyboard.focus({ preventScroll: true });
}
export const keyboardFocused = () => document.activeElement === keyboard;
monitor.addEventListener('click', () => {
  if (page.phase === 'on') focusKeyboard();
  // Embedded there is no button to start again: the screen is it.
  else if (page.phase === 'ended' && embedded && !playerHolds()) $('restart').click();
});

// No button keeps the keyboard: pressed with a finger or a mouse it never
// takes the focus (nor closes a phone's keyboard), and pressed from the
// keyboard (after Tab) it hands the focus back once it has acted, so that
// Space and Enter go on reaching the program.
for (const button of document.querySelectorAll('#controls button')) {
  button.addEventListener('pointerdown', (event) => event.preventDefault());
  button.addEventListener('click', () => {
    if (page.phase === 'on' && document.activeElement === button) focusKeyboard();
  });
}

// The keys a phone's keyboard lacks, by the browser's names for them.
for (const button of document.querySelectorAll('#pc-keys button')) {
  button.addEventListener('click', () => {
    if (typing()) forward(() => keyDown(button.dataset.key, 0));
  });
}
