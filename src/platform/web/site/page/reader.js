// What a screen reader has of the screen: its text, as a <pre> a reader
// can walk, and a log of what is new on it, heard as it comes.
import { unheard } from './captions.js';
import { screenLines } from './screen.js';
import { $, page } from './state.js';

const screenText = $('screen-text');
const said = $('said');

// The screen's rows as last announced. A reader hears what is new since
// then: a row written further or retyped is heard from where it changed, a scrolled
// screen only for its new rows, a cleared one not at all. The log holds
// the latest of these.
const ANNOUNCE_AFTER_MS = 300;
let announced = [];
let announceTimer = 0;

export function announceSoon() {
  if (!announceTimer) announceTimer = setTimeout(announce, ANNOUNCE_AFTER_MS);
}

function sayInLog(text, lang) {
  const line = document.createElement('p');
  if (lang) line.lang = lang;
  line.textContent = text;
  said.replaceChildren(line);
}

function announce() {
  announceTimer = 0;
  const rows = screenLines();
  // With the subtitles on, a reader hears the computer in English: the
  // lines it wrote since the last announcement.
  if (page.subtitled) {
    announced = rows;
    if (unheard.length > 0) sayInLog(unheard.splice(0).join('\n'), 'en');
    return;
  }
  // How far the screen scrolled: the shift under which most of the rows
  // heard before are where it moved them (none, when as many).
  let shift = 0;
  let best = -1;
  for (let k = 0; k <= rows.length; ++k) {
    let same = 0;
    for (let i = 0; i + k < rows.length; ++i) if (rows[i] !== '' && rows[i] === announced[i + k]) ++same;
    if (same > best) {
      best = same;
      shift = k;
    }
  }
  const heard = [];
  for (let i = 0; i < rows.length; ++i) {
    const before = announced[i + shift] ?? '';
    // Unchanged, emptied or cut back (a Backspace): nothing new to hear;
    // otherwise what follows the part already heard.
    if (rows[i] === before || before.startsWith(rows[i])) continue;
    let same = 0;
    while (same < before.length && rows[i][same] === before[same]) ++same;
    const added = rows[i].slice(same).trim();
    if (added) heard.push(added);
  }
  announced = rows;
  if (heard.length > 0) sayInLog(heard.join('\n'));
}

export function updateText() {
  if (!page.glyphs) return;
  screenText.textContent = screenLines().join('\n');
  announceSoon();
}
