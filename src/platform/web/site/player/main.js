// The player of a shared conversation (player.js, bundled from the parts
// in this folder): play and pause, a seek bar with the time, the length
// and the program's chapters (view.js), 1x and 2x, fullscreen, and taking
// over (runs.js), and its keys (keys.js). The program replays
// deterministically, so every move is a run stopped where it stands and a
// new one armed from the moment wanted (the program runs ahead to it
// silently); between runs the program hands
// over the screen of any moment, shown while paused and before the
// switch-on. While the player plays the keys are its own: nothing a viewer
// presses changes what the replay shows, until "Continuar daqui" (or
// Enter) gives the keyboard back to the program.
import { fullscreen, holdsKeys, onKey, showKeys } from './keys.js';
import { again, play, seekTo, setSpeed, shownUntil, stop, takeOver, tick, toggle } from './runs.js';
import {
  $,
  bar,
  clock,
  copyButton,
  fullButton,
  hint,
  keysButton,
  note,
  player,
  seek,
  speedButton,
  takeButton,
  againButton,
  playButton,
  time,
} from './state.js';
import { keepFocus, show, useOutline } from './view.js';

const NAME_CHAPTER = 'O nome';

for (const button of bar.querySelectorAll('button')) keepFocus(button);
keepFocus(copyButton);
playButton.addEventListener('click', toggle);
speedButton.addEventListener('click', () => setSpeed(player.speed === 1 ? 2 : 1));
takeButton.addEventListener('click', takeOver);
againButton.addEventListener('click', again);
keysButton.addEventListener('click', () => showKeys());
fullButton.addEventListener('click', fullscreen);
seek.addEventListener('input', () => {
  time.textContent = `${clock(Number(seek.value))} / ${clock(player.outline.lengthMs)}`;
});
seek.addEventListener('change', () => {
  seekTo(Number(seek.value));
  player.page.focusKeyboard();
});
if (!document.documentElement.requestFullscreen) fullButton.hidden = true;

// "Copiar texto": the screen's text, as the screen reader's copy has it.
copyButton.addEventListener('click', async () => {
  const text = $('screen-text').textContent;
  try {
    await navigator.clipboard.writeText(text);
    note.textContent = 'Texto da tela copiado.';
  } catch {
    note.textContent = 'Não deu para copiar: Ctrl+A e Ctrl+C pegam o texto da tela.';
  }
});

// ---- What share.js and page.js call -------------------------------------------

window.chatoPlayer = {
  attach(hooks) {
    player.page = hooks;
  },
  onKey,
  holdsKeys,
  // A link taken at load: its length and its poster before the switch-on.
  offer(answer) {
    useOutline(answer);
    const name = player.outline.chapters.find((c) => c.title === NAME_CHAPTER);
    const moment = answer.start_ms || (name ? name.ms + 1 : 1);
    player.page.showPoster(moment);
    player.at = answer.start_ms || 0;
    player.state = 'poster';
    show();
    $('power').classList.add('poster');
    hint.textContent = `Conversa compartilhada, ${Math.round(player.outline.lengthMs / 1000)} s — toque para assistir`;
  },
  // Before each run: `answer` is the link the run replays (its first
  // run), none for a run of the visitor's own.
  beforeRun(answer) {
    if (player.ownRun) {
      player.ownRun = false;
      return;
    }
    if (answer && answer.replay) {
      if (answer.chapters) useOutline(answer);
      // Where the poster's seek bar left it, or the link's own moment.
      player.goal = player.state === 'poster' ? player.at : answer.start_ms || 0;
      player.at = player.goal;
      player.takeWhenLanded = false;
      player.endedInReplay = false;
      player.sawReplay = false;
      player.state = player.outline ? 'playing' : 'none';
      if (!player.outline) note.textContent = 'Repetindo a conversa do link. Enter assume dali.';
    } else {
      player.state = 'live';
      player.endedInReplay = false;
    }
    show();
    // Once the run has begun, just after this.
    clearTimeout(player.ticker);
    player.ticker = setTimeout(tick, 0);
  },
  ended() {
    clearTimeout(player.ticker);
    player.endedInReplay = ['playing', 'paused', 'out'].includes(player.state);
    if (player.state !== 'filming') player.state = 'ended';
    show();
  },
  // The video's run: the viewer's place, the run stopped quietly, for
  // `restore` once the video is made or cancelled; null when no link plays.
  async suspend() {
    await player.queue;
    if (!['playing', 'paused', 'out'].includes(player.state)) return null;
    const place = {
      state: player.state,
      at: player.state === 'playing' ? shownUntil() : player.at,
      screen: player.page.screen(),
    };
    await stop();
    player.state = 'filming';
    player.ownRun = true;
    show();
    return place;
  },
  filmingLive() {
    player.state = 'filming';
    player.ownRun = true;
    show();
  },
  // A visitor's own run (no place) is left as the video left it.
  async restore(place) {
    if (!place) {
      player.state = 'live';
      show();
      return;
    }
    await stop();
    if (place.state === 'paused') {
      player.at = place.at;
      player.state = 'paused';
      player.page.showScreen(place.screen);
      show();
    } else {
      play(place.state === 'out' ? player.outline.lengthMs : place.at);
    }
  },
  state: () => player.state,
  outline: () => player.outline,
};
