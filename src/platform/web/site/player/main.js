// The player of a shared conversation: play and pause, a seek bar with the
// time, the length and the program's chapters, 1x and 2x, fullscreen, and
// taking over. The program replays deterministically, so every move is a
// run stopped where it stands and a new one armed from the moment wanted
// (the program runs ahead to it silently); between runs the program hands
// over the screen of any moment, shown while paused and before the
// switch-on. While the player plays the keys are its own: nothing a viewer
// presses changes what the replay shows, until "Continuar daqui" (or
// Enter) gives the keyboard back to the program.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const bar = $('player');
  const playButton = $('play');
  const seek = $('seek');
  const chapterMarks = $('chapters');
  const time = $('time');
  const speedButton = $('speed');
  const takeButton = $('take-over');
  const againButton = $('again');
  const keysButton = $('player-keys-button');
  const keyList = $('player-keys');
  const fullButton = $('fullscreen');
  const copyButton = $('copy-text');
  const note = $('share-status');
  const hint = $('power-hint');
  const controls = $('controls');

  const SEEK_STEP_MS = 5000;
  const TICK_MS = 100;
  const NAME_CHAPTER = 'O nome';

  let page = null;
  // none: no link; poster: a link waits for the switch-on; playing, paused, out (the record ran out, the program
  // waits for the visitor), filming (a video's own run), taken (the viewer
  // took over), live (a run of the visitor's own), ended (the program ended).
  let state = 'none';
  let outline = null; // { lengthMs, chapters }
  let speed = 1;
  let at = 0; // where the replay stands while no run plays it
  let goal = 0; // the moment the run armed last lands on
  let takeWhenLanded = false;
  let ownRun = false; // the next run is the player's own (a seek, a resume)
  let endedInReplay = false;
  let ticker = 0;
  let sawReplay = false; // the run has been seen replaying
  let queue = Promise.resolve();

  // Each move waits for the one before it: a run is stopped before the
  // next is armed.
  const act = (move) => {
    queue = queue.then(move).catch(() => {});
    return queue;
  };

  const clock = (ms) => {
    const s = Math.max(0, Math.floor(ms / 1000));
    return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
  };
  const running = () => page && page.phase() === 'on';
  const position = () => (running() && state === 'playing' ? page.program.replayPosition() : at);
  const landing = () => running() && page.program.replayPosition() < goal;

  // ---- What the viewer sees ---------------------------------------------------

  const SAYS = {
    playing: () =>
      `Repetindo a conversa do link${speed > 1 ? ` (${speed}x)` : ''}. ` +
      'Espaço pausa; Enter ou “Continuar daqui” assume dali.',
    paused: () => `Pausado em ${clock(at)}. Espaço continua; Enter ou “Continuar daqui” assume dali.`,
    out: () => 'A conversa compartilhada acabou aqui: “Continuar daqui” ou “Assistir de novo”.',
    taken: () => 'Você assumiu a conversa: o que digitar vai para o computador.',
    filming: () => 'Gravando o vídeo: a conversa passa de novo do começo.',
    ended: () => (endedInReplay ? 'A conversa compartilhada terminou com o computador desligando.' : ''),
    live: () => '',
    poster: () => '',
    none: () => '',
  };

  function show() {
    const watching = ['poster', 'playing', 'paused', 'out'].includes(state);
    bar.hidden = !watching;
    document.documentElement.classList.toggle('replay', watching);
    if (!watching) keyList.hidden = true;
    note.textContent = SAYS[state]();
    const playing = state === 'playing';
    playButton.textContent = playing ? '❚❚' : '▶';
    playButton.setAttribute('aria-label', playing ? 'Pausar' : 'Continuar');
    speedButton.textContent = `${speed}x`;
    againButton.hidden = state !== 'out' && state !== 'ended';
    if (state === 'ended' && !endedInReplay) againButton.hidden = true;
    // After the end "Assistir de novo" stands beside "Ligar de novo".
    if (state === 'ended' && !againButton.hidden) controls.prepend(againButton);
    else if (againButton.parentElement !== bar) takeButton.after(againButton);
    copyButton.classList.toggle('unlit', state === 'none' || state === 'poster');
    takeButton.hidden = state === 'poster';
    showTime();
  }

  function showTime() {
    if (!outline) return;
    const now = Math.min(position(), outline.lengthMs);
    if (document.activeElement !== seek) seek.value = String(now);
    time.textContent = `${clock(now)} / ${clock(outline.lengthMs)}`;
  }

  function useOutline(answer) {
    outline = { lengthMs: answer.length_ms || 0, chapters: answer.chapters || [] };
    seek.max = String(outline.lengthMs);
    chapterMarks.replaceChildren(
      ...outline.chapters.map((chapter) => {
        const mark = document.createElement('button');
        mark.type = 'button';
        mark.className = 'chapter';
        mark.style.left = `${(100 * chapter.ms) / Math.max(1, outline.lengthMs)}%`;
        mark.title = `${chapter.title} (${clock(chapter.ms)})`;
        mark.setAttribute('aria-label', mark.title);
        mark.addEventListener('click', () => seekTo(chapter.ms + 1));
        keepFocus(mark);
        return mark;
      })
    );
  }

  // ---- The runs ---------------------------------------------------------------

  function tick() {
    clearTimeout(ticker);
    ticker = 0;
    if (!running()) return;
    const replaying = page.program.replaying();
    if (replaying === 1) sawReplay = true;
    if (state === 'playing' && sawReplay && !landing()) {
      if (takeWhenLanded) {
        takeWhenLanded = false;
        takeOverNow();
      } else if (replaying === 2) {
        state = 'out';
        at = outline.lengthMs;
        show();
      } else if (replaying === 0) {
        // The record handed the keyboard over itself (it ended with the
        // Ctrl+C that stopped its recording).
        state = 'taken';
        show();
      }
    }
    showTime();
    if (state === 'playing') ticker = setTimeout(tick, TICK_MS);
  }

  // A run armed from `ms` at the player's speed; `then` taken over once it
  // stands there.
  function play(ms, thenTakeOver = false) {
    at = ms;
    goal = ms;
    takeWhenLanded = thenTakeOver;
    page.program.replayFrom(ms, thenTakeOver ? 1 : speed);
    ownRun = true;
    state = 'playing';
    sawReplay = false;
    page.startRun();
    show();
    tick();
  }

  // Where a run stopped now goes on from: just past its place, for what
  // the program drew at that very moment is on the screen already (a run
  // armed from the moment itself lands before it).
  const shownUntil = () => page.program.replayPosition() + 1;

  async function stop() {
    clearTimeout(ticker);
    if (running()) await page.stopRun(true);
  }

  function pause() {
    return act(async () => {
      if (state !== 'playing') return;
      at = shownUntil();
      state = 'paused';
      show();
      await stop();
      show();
    });
  }

  function resume() {
    return act(async () => {
      if (state === 'paused') play(at);
    });
  }

  // Before the switch-on a seek or a speed arms the first run.
  function armFirstRun() {
    page.program.replayFrom(at, speed);
    page.showPoster(at + 1);
    show();
  }

  function seekTo(ms) {
    return act(async () => {
      const target = Math.max(0, Math.min(ms, outline ? outline.lengthMs : 0));
      if (state === 'poster') {
        at = target;
        armFirstRun();
        return;
      }
      if (!['playing', 'paused', 'out'].includes(state)) return;
      const wasPlaying = state === 'playing';
      await stop();
      if (wasPlaying) {
        play(target);
        return;
      }
      at = target;
      state = 'paused';
      page.showPoster(target + 1);
      show();
    });
  }

  function chapterStep(direction) {
    const now = position();
    const marks = outline.chapters.map((c) => c.ms);
    // A step back from just past a chapter goes to the one before it.
    const next = direction > 0 ? marks.find((ms) => ms > now + 500) : marks.reverse().find((ms) => ms < now - 1500);
    seekTo(next === undefined ? (direction > 0 ? outline.lengthMs : 0) : next + 1);
  }

  function setSpeed(next) {
    return act(async () => {
      speed = next;
      if (state === 'poster') armFirstRun();
      if (state === 'playing') {
        const now = shownUntil();
        await stop();
        play(now);
      }
      show();
    });
  }

  function takeOverNow() {
    page.program.takeOver();
    state = 'taken';
    show();
    page.focusKeyboard();
  }

  function takeOver() {
    return act(async () => {
      if (state === 'playing' && !landing()) takeOverNow();
      else if (state === 'playing') takeWhenLanded = true;
      else if (state === 'out') takeOverNow();
      else if (state === 'paused') play(at, true);
    });
  }

  function again() {
    return act(async () => {
      await stop();
      endedInReplay = false;
      play(0);
    });
  }

  function toggle() {
    if (state === 'poster') $('power-button').click();
    if (state === 'playing') return pause();
    if (state === 'paused') return resume();
    if (state === 'out') return again();
    return queue;
  }

  function fullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(() => {});
  }

  function showKeys(open = keyList.hidden) {
    keyList.hidden = !open;
    keysButton.setAttribute('aria-expanded', String(open));
  }

  // ---- Keys -------------------------------------------------------------------

  const holdsKeys = () => ['playing', 'paused', 'filming'].includes(state);

  // Ctrl+A picks the screen's text and Ctrl+C copies a selection, as in any
  // page: neither reaches the program then (Ctrl+C alone is still its break).
  function copyKeys(event) {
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

  function onKey(event) {
    if (copyKeys(event)) return true;
    // The state as it is this moment: the record may have run out since the last look.
    if (state === 'playing') tick();
    const { key } = event;
    // Once the record has run out the program waits for the visitor: a
    // key typed then is theirs, and the conversation with it.
    if (
      state === 'out' &&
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
    if (state === 'filming') return true;
    if (key === ' ') toggle();
    else if (key === 'Enter') takeOver();
    else if (key === 'ArrowLeft') seekTo(position() - SEEK_STEP_MS);
    else if (key === 'ArrowRight') seekTo(position() + SEEK_STEP_MS);
    else if (key === 'ArrowUp') chapterStep(-1);
    else if (key === 'ArrowDown') chapterStep(1);
    else if (/^[0-9]$/.test(key)) seekTo((outline.lengthMs * Number(key)) / 10);
    else if (key === 'f' || key === 'F') fullscreen();
    else if (key === '?') showKeys();
    else if (key === 'Escape') showKeys(false);
    return true;
  }

  // The player's buttons never take the keyboard's focus from the screen.
  function keepFocus(button) {
    button.addEventListener('pointerdown', (event) => event.preventDefault());
  }
  for (const button of bar.querySelectorAll('button')) keepFocus(button);
  keepFocus(copyButton);
  playButton.addEventListener('click', toggle);
  speedButton.addEventListener('click', () => setSpeed(speed === 1 ? 2 : 1));
  takeButton.addEventListener('click', takeOver);
  againButton.addEventListener('click', again);
  keysButton.addEventListener('click', () => showKeys());
  fullButton.addEventListener('click', fullscreen);
  seek.addEventListener('input', () => {
    time.textContent = `${clock(Number(seek.value))} / ${clock(outline.lengthMs)}`;
  });
  seek.addEventListener('change', () => {
    seekTo(Number(seek.value));
    page.focusKeyboard();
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
      page = hooks;
    },
    onKey,
    holdsKeys,
    // A link taken at load: its length and its poster before the switch-on.
    offer(answer) {
      useOutline(answer);
      const name = outline.chapters.find((c) => c.title === NAME_CHAPTER);
      const moment = answer.start_ms || (name ? name.ms + 1 : 1);
      page.showPoster(moment);
      at = answer.start_ms || 0;
      state = 'poster';
      show();
      $('power').classList.add('poster');
      hint.textContent = `Conversa compartilhada, ${Math.round(outline.lengthMs / 1000)} s — toque para assistir`;
    },
    // Before each run: `answer` is the link the run replays (its first
    // run), none for a run of the visitor's own.
    beforeRun(answer) {
      if (ownRun) {
        ownRun = false;
        return;
      }
      if (answer && answer.replay) {
        if (answer.chapters) useOutline(answer);
        // Where the poster's seek bar left it, or the link's own moment.
        goal = state === 'poster' ? at : answer.start_ms || 0;
        at = goal;
        takeWhenLanded = false;
        endedInReplay = false;
        sawReplay = false;
        state = outline ? 'playing' : 'none';
        if (!outline) note.textContent = 'Repetindo a conversa do link. Enter assume dali.';
      } else {
        state = 'live';
        endedInReplay = false;
      }
      show();
      // Once the run has begun, just after this.
      clearTimeout(ticker);
      ticker = setTimeout(tick, 0);
    },
    ended() {
      clearTimeout(ticker);
      endedInReplay = ['playing', 'paused', 'out'].includes(state);
      if (state !== 'filming') state = 'ended';
      show();
    },
    // The video's run: the viewer's place, the run stopped quietly, for
    // `restore` once the video is made or cancelled; null when no link plays.
    async suspend() {
      await queue;
      if (!['playing', 'paused', 'out'].includes(state)) return null;
      const place = { state, at: state === 'playing' ? shownUntil() : at, screen: page.screen() };
      await stop();
      state = 'filming';
      ownRun = true;
      show();
      return place;
    },
    filmingLive() {
      state = 'filming';
      ownRun = true;
      show();
    },
    // A visitor's own run (no place) is left as the video left it.
    async restore(place) {
      if (!place) {
        state = 'live';
        show();
        return;
      }
      await stop();
      if (place.state === 'paused') {
        at = place.at;
        state = 'paused';
        page.showScreen(place.screen);
        show();
      } else {
        play(place.state === 'out' ? outline.lengthMs : place.at);
      }
    },
    state: () => state,
    outline: () => outline,
  };
})();
