// The buttons under the screen that are the page's own (the switch, a new
// start, the sound, the subtitles), and the room the controls take.
import { showSubtitles, SUBTITLES_KEY } from './captions.js';
import { startRun, switchOn } from './life.js';
import { $, embedded, page, remember, remembered } from './state.js';

const MUTE_KEY = 'chato.mute';
const power = $('power');
const powerButton = $('power-button');
const restartButton = $('restart');
const muteButton = $('mute');
const subtitlesButton = $('subtitles');
const controls = $('controls');

// The controls below the screen take the room they need, which the
// screen leaves them: it is never cut, whatever the player (loaded
// later) shows there. Only where the style's own room may not do: a
// replay's player, or a window a phone's keyboard has left short;
// elsewhere the style's room stands from the first paint, and nothing
// shifts.
function fitControls() {
  const root = document.documentElement;
  const needed = root.classList.contains('replay') || window.innerHeight <= 300;
  const beside = getComputedStyle(controls.parentElement).flexDirection === 'row';
  const room = !needed || root.classList.contains('embed') || beside ? '' : `${controls.offsetHeight}px`;
  root.style.setProperty('--bar', room || null);
}
fitControls();
if (window.ResizeObserver) new ResizeObserver(fitControls).observe(controls);

powerButton.addEventListener('click', switchOn);
power.addEventListener('click', switchOn);
// Embedded, the frame is the switch: however small a host made it, a
// click anywhere in it switches on, the screen's margins too.
if (embedded) document.addEventListener('click', switchOn);
restartButton.addEventListener('click', () => {
  if (page.phase === 'ended') startRun();
});

let muted = remembered(MUTE_KEY);
function showMute() {
  muteButton.textContent = muted ? 'Som: desligado' : 'Som: ligado';
  muteButton.setAttribute('aria-pressed', String(muted));
  window.chatoSound.setMuted(muted);
}
muteButton.addEventListener('click', () => {
  muted = !muted;
  remember(MUTE_KEY, muted);
  showMute();
});
showMute();

subtitlesButton.addEventListener('click', () => {
  page.subtitled = !page.subtitled;
  remember(SUBTITLES_KEY, page.subtitled);
  showSubtitles();
});
showSubtitles();
