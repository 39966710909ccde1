// What the viewer sees of the player: the bar, its buttons' faces, the
// time and the chapters' marks, and what the status line says.
import { seekTo } from './runs.js';
import {
  againButton,
  bar,
  chapterMarks,
  clock,
  controls,
  copyButton,
  keyList,
  note,
  playButton,
  player,
  position,
  seek,
  speedButton,
  takeButton,
  time,
} from './state.js';

const SAYS = {
  playing: () =>
    `Repetindo a conversa do link${player.speed > 1 ? ` (${player.speed}x)` : ''}. ` +
    'Espaço pausa; Enter ou “Continuar daqui” assume dali.',
  paused: () => `Pausado em ${clock(player.at)}. Espaço continua; Enter ou “Continuar daqui” assume dali.`,
  out: () => 'A conversa compartilhada acabou aqui: “Continuar daqui” ou “Assistir de novo”.',
  taken: () => 'Você assumiu a conversa: o que digitar vai para o computador.',
  filming: () => 'Gravando o vídeo: a conversa passa de novo do começo.',
  ended: () => (player.endedInReplay ? 'A conversa compartilhada terminou com o computador desligando.' : ''),
  live: () => '',
  poster: () => '',
  none: () => '',
};

export function show() {
  const watching = ['poster', 'playing', 'paused', 'out'].includes(player.state);
  bar.hidden = !watching;
  document.documentElement.classList.toggle('replay', watching);
  if (!watching) keyList.hidden = true;
  note.textContent = SAYS[player.state]();
  const playing = player.state === 'playing';
  playButton.textContent = playing ? '❚❚' : '▶';
  playButton.setAttribute('aria-label', playing ? 'Pausar' : 'Continuar');
  speedButton.textContent = `${player.speed}x`;
  againButton.hidden = player.state !== 'out' && player.state !== 'ended';
  if (player.state === 'ended' && !player.endedInReplay) againButton.hidden = true;
  // After the end "Assistir de novo" stands beside "Ligar de novo".
  if (player.state === 'ended' && !againButton.hidden) controls.prepend(againButton);
  else if (againButton.parentElement !== bar) takeButton.after(againButton);
  copyButton.classList.toggle('unlit', player.state === 'none' || player.state === 'poster');
  takeButton.hidden = player.state === 'poster';
  showTime();
}

export function showTime() {
  if (!player.outline) return;
  const now = Math.min(position(), player.outline.lengthMs);
  if (document.activeElement !== seek) seek.value = String(now);
  time.textContent = `${clock(now)} / ${clock(player.outline.lengthMs)}`;
}

export function useOutline(answer) {
  player.outline = { lengthMs: answer.length_ms || 0, chapters: answer.chapters || [] };
  seek.max = String(player.outline.lengthMs);
  chapterMarks.replaceChildren(
    ...player.outline.chapters.map((chapter) => {
      const mark = document.createElement('button');
      mark.type = 'button';
      mark.className = 'chapter';
      mark.style.left = `${(100 * chapter.ms) / Math.max(1, player.outline.lengthMs)}%`;
      mark.title = `${chapter.title} (${clock(chapter.ms)})`;
      mark.setAttribute('aria-label', mark.title);
      mark.addEventListener('click', () => seekTo(chapter.ms + 1));
      keepFocus(mark);
      return mark;
    })
  );
}

// The player's buttons never take the keyboard's focus from the screen.
export function keepFocus(button) {
  button.addEventListener('pointerdown', (event) => event.preventDefault());
}
