// What the page's parts share: where the program's life stands, the PC's
// facts and the screen once the program has loaded, the elements several
// parts touch, how the page was opened, and the one way to say what went
// wrong. The PC's facts (its screen, colours, cursor, blink rates, the
// values both sides of the border use) come from the program itself
// (chato_pc_facts): the page keeps no copy of them.
export const $ = (id) => document.getElementById(id);

export const page = {
  phase: 'off', // off -> starting -> on (the program runs) -> ended
  runtimeReady: false,
  pc: null, // the PC's facts, with the border's values in pc.border
  cells: null, // the screen as the program hands it over (page_model.h)
  glyphs: null, // code page 850 code -> the character the PC shows
  subtitled: false,
  presented: false, // the program has drawn a screen of its own
  quiet: false, // the run being stopped keeps its screen as it is
};

export const typing = () => page.phase === 'starting' || page.phase === 'on';

// ?embed: the page inside someone else's (an iframe), the screen alone.
// It installs nothing there: no service worker, no app manifest.
export const embedded = new URLSearchParams(window.location.search).has('embed');
if (embedded) document.documentElement.classList.add('embed');

// Opened from disk, the page cannot fetch the program's files: they come
// packed in a script (chato-disk.js) instead. So too in a frame a host
// sandboxed without its origin: the page then belongs to no site, and a
// fetch of its own files would need the server's leave (CORS), where a
// script loads anyway.
export const fromDisk = window.location.protocol === 'file:' || window.origin === 'null';
export const decode = (base64) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));

const problem = $('problem');
// What failed to load stays said: the program starting does not wipe it.
export function fail(message) {
  if (!problem.textContent.includes(message)) problem.textContent = `${problem.textContent} ${message}`.trim();
}
// A message taken back (sound that came after all).
export function unsay(message) {
  problem.textContent = problem.textContent.replace(message, '').trim();
}
export const saidAnything = () => problem.textContent !== '';

// A choice (the sound's, the subtitles') kept for the next visit. Where
// storage is off, the choice is only for this one.
export function remembered(key) {
  try {
    return localStorage.getItem(key) === '1';
  } catch {
    return false;
  }
}
export function remember(key, on) {
  try {
    localStorage.setItem(key, on ? '1' : '0');
  } catch {
    // as above
  }
}
