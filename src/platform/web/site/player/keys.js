// The player's keys while a shared conversation plays: none of them
// reaches the program; the browser's own and a focused control's stay
// theirs; and the browser's copy (Ctrl+A, Ctrl+C on a selection).
import { chapterStep, seekTo, takeOver, takeOverNow, tick, toggle } from './runs.js';
import { $, keyList, keysButton, player, position } from './state.js';

const SEEK_STEP_MS = 5000;

export function fullscreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(() => {});
}

export function showKeys(open = keyList.hidden) {
  keyList.hidden = !open;
  keysButton.setAttribute('aria-expanded', String(open));
}

// ---- Keys -------------------------------------------------------------------

export const holdsKeys = () => ['playing', 'paused', 'filming'].includes(player.state);

// Ctrl+A picks the screen's text and Ctrl+C copies a selection, as in any
// page: neither reaches the program then (Ctrl+C alone is still its break).
export function copyKeys(event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return false;
  const key = event.key.toLowerCase();
  if (key === 'a') {
    event.preventDefault();
    const range = document.createRange();
    range.selectNodeContents($('screen-text'));
    window.getSelection().removeAllRanges();
    window.getSelection().addRange(range);
    return true;
  }
  return key === 'c' && window.getSelection().toString() !== '';
}

export function onKey(event) {
  if (copyKeys(event)) return true;
  // The state as it is this moment: the record may have run out since the last look.
  if (player.state === 'playing') tick();
  const { key } = event;
  // Once the record has run out the program waits for the visitor: a
  // key typed then is theirs, and the conversation with it.
  if (
    player.state === 'out' &&
    !['Shift', 'Control', 'Alt', 'Meta', 'Tab'].includes(key) &&
    !event.ctrlKey &&
    !event.metaKey &&
    !event.altKey &&
    !(event.target instanceof HTMLButtonElement)
  ) {
    takeOverNow();
    return false;
  }
  if (!holdsKeys()) return false;
  // The browser's own keys and a focused control's stay theirs.
  if (event.ctrlKey || event.metaKey || event.altKey || key === 'Tab') return true;
  if (event.target instanceof HTMLButtonElement && (key === 'Enter' || key === ' ')) return true;
  event.preventDefault();
  if (player.state === 'filming') return true;
  if (key === ' ') toggle();
  else if (key === 'Enter') takeOver();
  else if (key === 'ArrowLeft') seekTo(position() - SEEK_STEP_MS);
  else if (key === 'ArrowRight') seekTo(position() + SEEK_STEP_MS);
  else if (key === 'ArrowUp') chapterStep(-1);
  else if (key === 'ArrowDown') chapterStep(1);
  else if (/^[0-9]$/.test(key)) seekTo((player.outline.lengthMs * Number(key)) / 10);
  else if (key === 'f' || key === 'F') fullscreen();
  else if (key === '?') showKeys();
  else if (key === 'Escape') showKeys(false);
  return true;
}
