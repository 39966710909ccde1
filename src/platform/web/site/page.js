// The page's half of the browser edition: it draws the PC's screen, hands
// key events (a keyboard's, a phone's virtual keyboard's, the on-screen
// keys') to the program's keyboard, keeps the program's time and plays its
// speaker through WebAudio. The program (chato.js and its wasm) and the
// page call each other only across the border border.h lists (`border`
// below); nothing here decides what the screen says or what a key is.
'use strict';

(() => {
  // The PC's facts (its screen, colours, cursor, blink rates and beep)
  // come from the program itself once it has loaded: the page keeps no copy
  // of them. (The canvas's size is the site's, filled in from them.)
  let pc = null;
  // A pause this close to its end ends at once. The speaker's changes are
  // stamped on the audio clock well ahead of the sound, so running a few
  // milliseconds ahead moves nothing that is heard, and a run of short
  // pauses (the siren's 1 ms steps) takes a few steps per timer instead of
  // spinning until each deadline.
  const AHEAD_MS = 4;
  const MUTE_KEY = 'chato.mute';
  const SUBTITLES_KEY = 'chato.subtitles';
  // ?embed: the page inside someone else's (an iframe), the screen alone.
  // It installs nothing there: no service worker, no app manifest.
  const embedded = new URLSearchParams(window.location.search).has('embed');
  if (embedded) document.documentElement.classList.add('embed');

  const canvas = document.getElementById('screen');
  const screenText = document.getElementById('screen-text');
  const said = document.getElementById('said');
  const keyboard = document.getElementById('keyboard');
  const monitor = document.getElementById('monitor');
  const power = document.getElementById('power');
  const powerButton = document.getElementById('power-button');
  const muteButton = document.getElementById('mute');
  const subtitlesButton = document.getElementById('subtitles');
  const captionsBox = document.getElementById('captions');
  const restartButton = document.getElementById('restart');
  const status = document.getElementById('status');
  const problem = document.getElementById('problem');
  const context2d = canvas.getContext('2d', { alpha: false });
  let image = null;
  let pixels = null;
  // Canvas pixels are RGBA bytes in memory: little-endian words are ABGR.
  let colours = null;

  // What failed to load stays said: the program starting does not wipe it.
  function fail(message) {
    if (!problem.textContent.includes(message)) problem.textContent = `${problem.textContent} ${message}`.trim();
  }

  // ---- The screen -------------------------------------------------------

  // The screen as the program hands it over (page_model.h): for each cell
  // its character, text colour, background colour and whether it blinks.
  let cells = null;
  const CHARACTER = 0;
  const TEXT = 1;
  const BACK = 2;
  const BLINKS = 3;
  const CELL_BYTES = 4;
  const cursor = { column: 1, row: 1, visible: false };
  let blinking = false; // some cell blinks
  let font = null; // 256 glyphs, a byte a row
  let glyphs = null; // code page 850 code -> the character the PC shows
  let textDirty = true;
  let presented = false;
  const marked = { page: null, program: null, text: null };

  // What the canvas shows now, to draw only the cells that change.
  let drawn = null;
  let drawnAll = false;
  let drawnBlinkOn = true;
  let drawnCursor = -1; // the cell index where the canvas shows the cursor

  function unchanged(index, blinkOn) {
    const at = index * CELL_BYTES;
    for (let k = 0; k < CELL_BYTES; ++k) if (drawn[at + k] !== cells[at + k]) return false;
    return !cells[at + BLINKS] || blinkOn === drawnBlinkOn;
  }

  function drawCell(index, blinkOn, withCursor) {
    const { columns, cellWidth, cellHeight } = pc;
    const width = columns * cellWidth;
    const row = Math.floor(index / columns);
    const column = index % columns;
    const cell = index * CELL_BYTES;
    const back = colours[cells[cell + BACK]];
    const fore = cells[cell + BLINKS] && !blinkOn ? back : colours[cells[cell + TEXT]];
    let at = row * cellHeight * width + column * cellWidth;
    const glyph = cells[cell + CHARACTER] * cellHeight;
    for (let line = 0; line < cellHeight; ++line, at += width) {
      // The underline cursor: the PC's scan lines for it, in the cell's text colour.
      const bits = withCursor && line >= pc.cursorLines[0] && line <= pc.cursorLines[1] ? -1 : font[glyph + line];
      for (let x = 0; x < cellWidth; ++x) pixels[at + x] = bits & (0x80 >> x) ? fore : back;
    }
    drawn.set(cells.subarray(cell, cell + CELL_BYTES), cell);
  }

  // Draws the cells that differ from what the canvas shows and hands the
  // canvas only the rectangle around them: a blink or the cursor costs
  // their own cells, not the screen.
  function draw(blinkOn, cursorOn) {
    if (!font || !colours) return;
    const { columns, rows, cellWidth, cellHeight } = pc;
    const cursorAt = cursor.visible && cursorOn ? (cursor.row - 1) * columns + (cursor.column - 1) : -1;
    let top = rows;
    let bottom = -1;
    let left = columns;
    let right = -1;
    for (let i = 0; i < columns * rows; ++i) {
      // The cursor's cell stays as it is drawn while the cursor stays.
      if (drawnAll && unchanged(i, blinkOn) && (i === cursorAt) === (i === drawnCursor)) continue;
      drawCell(i, blinkOn, i === cursorAt);
      const row = Math.floor(i / columns);
      const column = i % columns;
      top = Math.min(top, row);
      bottom = Math.max(bottom, row);
      left = Math.min(left, column);
      right = Math.max(right, column);
    }
    drawnAll = true;
    drawnBlinkOn = blinkOn;
    drawnCursor = cursorAt;
    if (bottom >= 0) {
      context2d.putImageData(
        image,
        0,
        0,
        left * cellWidth,
        top * cellHeight,
        (right - left + 1) * cellWidth,
        (bottom - top + 1) * cellHeight
      );
    }
    // For the browser's performance tools: when the page first showed a
    // screen, and when the program first did.
    if (!marked.page) marked.page = performance.mark('chato-first-frame');
    if (presented && !marked.program) marked.program = performance.mark('chato-program-frame');
    if (presented && !marked.text && showsText()) {
      marked.text = performance.mark('chato-first-text');
      loadSharing();
      afterFirstText();
    }
  }

  // Whether some cell shows a character (not a space, nor the blank 0 or 255).
  function showsText() {
    for (let at = CHARACTER; at < cells.length; at += CELL_BYTES)
      if (cells[at] % 255 !== 0 && cells[at] !== 32) return true;
    return false;
  }

  function screenLines() {
    const lines = [];
    for (let row = 0; row < pc.rows; ++row) {
      let line = '';
      for (let column = 0; column < pc.columns; ++column)
        line += glyphs[cells[(row * pc.columns + column) * CELL_BYTES + CHARACTER]];
      lines.push(line.replace(/ +$/, ''));
    }
    return lines;
  }

  // ---- What a screen reader hears -------------------------------------------

  // The screen's rows as last announced. A reader hears what is new since
  // then: a row written further or retyped is heard from where it changed, a scrolled
  // screen only for its new rows, a cleared one not at all. The log holds
  // the latest of these.
  const ANNOUNCE_AFTER_MS = 300;
  let announced = [];
  let announceTimer = 0;

  function announceSoon() {
    if (!announceTimer) announceTimer = setTimeout(announce, ANNOUNCE_AFTER_MS);
  }

  function announce() {
    announceTimer = 0;
    const rows = screenLines();
    // With the subtitles on, a reader hears the computer in English: the
    // lines it wrote since the last announcement.
    if (subtitled) {
      announced = rows;
      if (unheard.length === 0) return;
      const line = document.createElement('p');
      line.lang = 'en';
      line.textContent = unheard.splice(0).join('\n');
      said.replaceChildren(line);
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
    if (heard.length === 0) return;
    const line = document.createElement('p');
    line.textContent = heard.join('\n');
    said.replaceChildren(line);
  }

  function updateText() {
    if (!glyphs) return;
    screenText.textContent = screenLines().join('\n');
    announceSoon();
  }

  // ---- The subtitles ----------------------------------------------------------

  // Every line the program wrote comes with its English (caption, in the
  // border); under the screen are the last two, while the subtitles are on.
  // The choice is remembered as the sound's is, and a link with sub=en in
  // its fragment opens with them on (the program reads the link).
  let subtitled = remembered(SUBTITLES_KEY);
  const shownCaptions = [];
  const unheard = [];
  // The last lines as written: those that came before the catalogue get
  // their English once it is there.
  const lastLines = [];

  // The English is the catalogue's (en.po), fetched the first time the
  // subtitles are on once the program is there: a visit without them never
  // waits for it.
  let catalogue = null;
  function needCatalogue() {
    if (catalogue || !subtitled || !runtimeReady) return;
    const po = fromDisk
      ? Promise.resolve(window.chatoEmbedded['en.po'])
      : fetch('en.po').then((response) => {
          if (!response.ok) throw new Error(`en.po: ${response.status}`);
          return response.text();
        });
    catalogue = po.then(
      (text) =>
        forward(() => {
          texts(text);
          border.program.takeCatalogue();
          shownCaptions.length = 0;
          for (const line of lastLines) {
            texts(line);
            const english = border.program.translate();
            if (english) shownCaptions.push(english);
          }
          drawCaptions();
          return 0;
        }),
      () => fail('As legendas (en.po) não carregaram: o computador segue sem elas.')
    );
  }

  function showSubtitles() {
    needCatalogue();
    subtitlesButton.setAttribute('aria-pressed', String(subtitled));
    // Embedded, the screen is alone: no room is made for them there.
    document.documentElement.classList.toggle('subtitled', subtitled && !embedded);
    captionsBox.hidden = !subtitled || embedded;
    if (!subtitled) unheard.length = 0;
  }

  function drawCaptions() {
    captionsBox.replaceChildren(
      ...shownCaptions.map((text) => {
        const line = document.createElement('p');
        line.textContent = text;
        return line;
      })
    );
  }

  function caption(atMs, original, english) {
    lastLines.push(original);
    if (lastLines.length > 2) lastLines.shift();
    if (window.chatoShare) window.chatoShare.caption(atMs, english);
    if (!english) return;
    shownCaptions.push(english);
    if (shownCaptions.length > 2) shownCaptions.shift();
    drawCaptions();
    if (subtitled) {
      unheard.push(english);
      announceSoon();
    }
  }

  // ---- Frames -------------------------------------------------------------

  // A frame is asked for only when something changed; blinking text and the
  // cursor have timers of their own, at their phase boundaries, and nothing
  // runs while the screen stands still. Where the browser holds animation
  // frames back (a hidden or frozen page), the timer draws all the same.
  const FRAME_STALL_MS = 250;
  let framePending = false;
  let frameTimer = 0;
  let blinkTimer = 0;

  function frameSoon() {
    if (framePending) return;
    framePending = true;
    requestAnimationFrame(onFrame);
    frameTimer = setTimeout(onFrame, FRAME_STALL_MS);
  }

  function onFrame() {
    if (!framePending) return;
    framePending = false;
    clearTimeout(frameTimer);
    render();
  }

  function render() {
    if (!pc) return;
    const now = performance.now();
    // After the end the last screen stands as it is: its text shown, no
    // cursor, and no timer left to turn either.
    const still = phase === 'ended';
    const blinkOn = still || Math.floor(now / pc.blinkPhaseMs) % 2 === 0;
    const cursorOn = !still && Math.floor(now / pc.cursorPhaseMs) % 2 === 0;
    draw(blinkOn, cursorOn);
    if (textDirty) {
      updateText();
      textDirty = false;
    }
    clearTimeout(blinkTimer);
    blinkTimer = 0;
    if (still) return;
    let next = Infinity;
    if (blinking) next = pc.blinkPhaseMs - (now % pc.blinkPhaseMs);
    if (cursor.visible) next = Math.min(next, pc.cursorPhaseMs - (now % pc.cursorPhaseMs));
    // Just past the boundary, so the phase has turned when it draws.
    if (next < Infinity) blinkTimer = setTimeout(render, next + 1);
  }

  // The typing field sits on the cursor's row. Where a phone's keyboard
  // shrinks the page (the viewport asks for that) the screen shrinks with
  // it and stays whole; where it covers the page instead, the phone scrolls
  // the focused field into view, and so keeps the cursor seen.
  function followCursor() {
    keyboard.style.top = `${((cursor.row - 1) * 100) / pc.rows}%`;
  }

  // ---- Time ---------------------------------------------------------------

  let waiter = null; // { deadline, untilKey, resolve }
  let timer = 0;

  function checkWaiter() {
    const w = waiter;
    if (!w || w.deadline < 0) return;
    const left = w.deadline - performance.now();
    if (left <= AHEAD_MS) {
      waiter = null;
      w.resolve();
    } else {
      // Until the end itself: the steps that follow run ahead from there.
      clearTimeout(timer);
      timer = setTimeout(checkWaiter, left);
    }
  }

  function wait(deadline, untilKey) {
    return new Promise((resolve) => {
      waiter = { deadline, untilKey, resolve };
      checkWaiter();
      if (!waiter) return;
      // The program sleeps: what it said goes to the speaker now, and while
      // it waits for a key the speaker may rest.
      window.chatoSound.flush();
      if (untilKey && deadline < 0) window.chatoSound.rest();
    });
  }

  function timeOfDay() {
    const now = new Date();
    return (
      ((now.getHours() << 24) |
        (now.getMinutes() << 16) |
        (now.getSeconds() << 8) |
        Math.floor(now.getMilliseconds() / 10)) >>>
      0
    );
  }

  // ---- The speaker (speaker.js) ---------------------------------------------

  // A choice (the sound's, the subtitles') kept for the next visit. Where
  // storage is off, the choice is only for this one.
  function remembered(key) {
    try {
      return localStorage.getItem(key) === '1';
    } catch {
      return false;
    }
  }
  function remember(key, on) {
    try {
      localStorage.setItem(key, on ? '1' : '0');
    } catch {
      // as above
    }
  }

  let muted = remembered(MUTE_KEY);

  function showMute() {
    muteButton.textContent = muted ? 'Som: desligado' : 'Som: ligado';
    muteButton.setAttribute('aria-pressed', String(muted));
    window.chatoSound.setMuted(muted);
  }

  // ---- Keys -------------------------------------------------------------------

  // Each key event and each text the browser hands the page goes once to
  // the program's keyboard (PageKeys, in the wasm), as the browser names
  // it; the answer says whether the page takes it from the browser, and
  // whether a key or a break now waits for the program.
  const TAKEN = 1;
  const FOR_THE_PROGRAM = 2;
  const CTRL = 1;
  const ALT = 2;
  const META = 4;
  const COMPOSING = 8;
  // The event's texts go where the keyboard reads them, each ending in a
  // NUL (no ccall: the program may be asleep in a wait).
  function texts(...strings) {
    const sizes = strings.map((t) => Module.lengthBytesUTF8(t) + 1);
    let at = border.program.eventText(sizes.reduce((a, b) => a + b, 0));
    strings.forEach((t, i) => {
      Module.stringToUTF8(t, at, sizes[i]);
      at += sizes[i];
    });
  }
  const keyDown = (key, modifiers) => {
    texts(key);
    return border.program.keyDown(modifiers);
  };

  let phase = 'off'; // off -> starting -> on (the program runs) -> ended
  let runtimeReady = false;
  let wantStart = false;
  // What came from the switch-on on while the program was still loading,
  // in order: it reaches the program once it has loaded, as a terminal
  // keeps what is typed ahead.
  const early = [];

  function typing() {
    return phase === 'starting' || phase === 'on';
  }

  // Hands an event over (`send` returns the keyboard's answer), or keeps it
  // until the program has loaded. Returns the answer; 0 while kept.
  function forward(send) {
    if (!runtimeReady) {
      early.push(send);
      return 0;
    }
    const answer = send();
    if (answer & FOR_THE_PROGRAM && waiter && waiter.untilKey) {
      const w = waiter;
      waiter = null;
      w.resolve();
    }
    return answer;
  }

  const modifiersOf = (event) =>
    (event.ctrlKey ? CTRL : 0) |
    (event.altKey ? ALT : 0) |
    (event.metaKey ? META : 0) |
    (event.isComposing || event.keyCode === 229 ? COMPOSING : 0);

  // Which keys are the page's and which the browser's, the program says
  // (PageKeys), in every phase: at the switch, only those that switch the
  // computer on; while it runs, those it takes; after the end, none. While
  // it loads it cannot say, so no key is taken from the browser: what is
  // typed then reaches the program through the typing field, kept, as a
  // phone's keyboard types.
  function onKeyDown(event) {
    if (!runtimeReady) return;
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
      if (!border.program.keySwitchesOn(modifiers)) return;
      event.preventDefault();
      switchOn();
      return;
    }
    const answer = forward(() => keyDown(key, modifiers));
    if (answer & TAKEN) event.preventDefault();
  }

  // While a shared conversation plays, nothing typed reaches the program.
  const playerHolds = () => Boolean(window.chatoPlayer && window.chatoPlayer.holdsKeys());

  function onPaste(event) {
    if (!typing() || playerHolds()) return;
    const text = event.clipboardData ? event.clipboardData.getData('text') : '';
    event.preventDefault();
    forward(() => {
      texts(text);
      return border.program.paste();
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
        return border.program.fieldChanged();
      });
    }
    fieldText = text;
    if (!composing) clearField();
  }

  function clearField() {
    keyboard.value = '';
    fieldText = '';
  }

  // The field's own edits, some of which are keys (a Backspace on an empty
  // field sends no input at all). While the program loads the field makes
  // them, and its change is what is kept.
  keyboard.addEventListener('beforeinput', (event) => {
    if (!typing() || composing || !runtimeReady) return;
    if (playerHolds()) {
      event.preventDefault();
      return;
    }
    const empty = keyboard.value === '' ? 1 : 0;
    const answer = forward(() => {
      texts(event.inputType);
      return border.program.fieldEdit(empty);
    });
    if (answer & TAKEN) event.preventDefault();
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
  function focusKeyboard() {
    keyboard.focus({ preventScroll: true });
  }
  monitor.addEventListener('click', () => {
    if (phase === 'on') focusKeyboard();
    // Embedded there is no button to start again: the screen is it.
    else if (phase === 'ended' && embedded && !playerHolds()) restartButton.click();
  });

  // No button keeps the keyboard: pressed with a finger or a mouse it never
  // takes the focus (nor closes a phone's keyboard), and pressed from the
  // keyboard (after Tab) it hands the focus back once it has acted, so that
  // Space and Enter go on reaching the program.
  for (const button of document.querySelectorAll('#controls button')) {
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      if (phase === 'on' && document.activeElement === button) focusKeyboard();
    });
  }

  // The keys a phone's keyboard lacks, by the browser's names for them.
  for (const button of document.querySelectorAll('#pc-keys button')) {
    button.addEventListener('click', () => {
      if (typing()) forward(() => keyDown(button.dataset.key, 0));
    });
  }

  // ---- Starting and ending ----------------------------------------------------

  // The program starts at the switch-on; sound starts beside it, and only
  // the program's first tone waits for it (border.page.waitForSound).
  function switchOn() {
    // A switch held off (the program cannot run here) stays off, whatever
    // is pressed.
    if (phase !== 'off' || powerButton.disabled) return;
    phase = 'starting';
    power.hidden = true;
    // In the tap itself, so that a phone opens its keyboard.
    focusKeyboard();
    window.chatoSound.start();
    window.chatoSound.ready().then(soundSaid);
    wantStart = true;
    run();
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
    window.chatoSound.running().then(() => {
      problem.textContent = problem.textContent.replace(message, '').trim();
    });
  }

  function run() {
    // A link to replay goes to the first run: sharing has its say first.
    if (!wantStart || !runtimeReady || (toReplay && !sharingLoaded)) return;
    wantStart = false;
    status.textContent = '';
    restartButton.hidden = true;
    clearField();
    phase = 'on';
    shownCaptions.length = 0;
    drawCaptions();
    if (document.activeElement !== keyboard) focusKeyboard();
    if (window.chatoShare) window.chatoShare.beforeRun();
    border.program.run();
  }

  function ended(code) {
    phase = 'ended';
    window.chatoSound.silence();
    // A run the player stopped (a pause, a seek) leaves its screen and says nothing.
    if (quiet) {
      quiet = false;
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

  function showCells(laidOut) {
    cells.set(laidOut);
    cursor.visible = false;
    textDirty = true;
    frameSoon();
  }

  // ---- Sharing (share.js) and the video's length (webm-duration.js) -----------
  // Loaded when first needed: at once for a page opened with a link (its
  // fragment holds the record to replay), otherwise at the first text, for
  // its buttons. (The player, player.js, comes with the page: it lays out
  // the controls under the screen from the first paint.)
  const toReplay = window.location.hash.length > 1;
  let sharingLoaded = false;
  let sharing = null;
  function loadPart(src, part) {
    return new Promise((resolve) => {
      const script = document.createElement('script');
      script.src = src;
      script.async = false;
      script.onload = resolve;
      script.onerror = () => {
        fail(part);
        resolve();
      };
      document.body.append(script);
    });
  }
  function loadSharing() {
    sharing ||= Promise.all([
      loadPart('webm-duration.js', 'A duração dos vídeos (webm-duration.js) não carregou.'),
      loadPart('share.js', 'O compartilhamento (share.js) não carregou.'),
    ]).then(() => {
      if (window.chatoShare) {
        attachSharing();
        // It lights its buttons before each run: one already going it missed.
        if (phase === 'on') window.chatoShare.beforeRun();
        else if (phase === 'ended') window.chatoShare.ended();
      }
      sharingLoaded = true;
      run();
    });
    return sharing;
  }
  if (toReplay) loadSharing();
  // A link opened in this tab later changes only the fragment: sharing,
  // loaded for it, takes it.
  window.addEventListener('hashchange', () => {
    if (!sharing) loadSharing();
  });

  // A video replays the run from its start: the run going on is ended first.
  let stopped = null;
  let quiet = false; // the run being stopped keeps its screen as it is
  function attachSharing() {
    const hooks = {
      // Declared further down; asked for only once the program runs.
      get program() {
        return border.program;
      },
      phase: () => phase,
      subtitled: () => subtitled,
      // A link that asks for the subtitles: on, for this visit.
      useSubtitles: () => {
        subtitled = true;
        showSubtitles();
      },
      // `quietly`: the screen stays as it is, with nothing said of the end.
      stopRun: (quietly = false) =>
        new Promise((resolve) => {
          if (phase !== 'on') {
            resolve();
            return;
          }
          quiet = quietly;
          stopped = () => {
            stopped = null;
            resolve();
          };
          // The page's own Ctrl+C, as the on-screen key sends it.
          forward(() => keyDown('Break', 0));
          // A run stopped quietly is dropped: it need not sleep out its pause
          // to see the break.
          if (quiet && waiter) {
            const w = waiter;
            waiter = null;
            w.resolve();
          }
        }),
      startRun: () => {
        wantStart = true;
        run();
      },
      // The screen of the last link's record at `ms`, shown between runs;
      // the screen as it is, to be shown again.
      showPoster: (ms) => {
        const at = border.program.poster(ms);
        if (at) showCells(Module.HEAPU8.subarray(at, at + cells.length));
        return Boolean(at);
      },
      screen: () => cells.slice(),
      showScreen: (laidOut) => showCells(laidOut),
      focusKeyboard,
    };
    for (const part of [window.chatoShare, window.chatoPlayer]) if (part) part.attach(hooks);
    // The page's link goes to the program once both are there.
    if (runtimeReady) window.chatoShare.loaded();
  }

  // The controls below the screen take the room they need, which the
  // screen leaves them: it is never cut, whatever the player (loaded
  // later) shows there. Measured from the first paint, so nothing shifts.
  const controls = document.getElementById('controls');
  // Only where the style's own room may not do: a replay's player, or a
  // window a phone's keyboard has left short; elsewhere the style's room
  // stands from the first paint, and nothing shifts.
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
    if (phase !== 'ended') return;
    wantStart = true;
    run();
  });
  muteButton.addEventListener('click', () => {
    muted = !muted;
    remember(MUTE_KEY, muted);
    showMute();
  });
  showMute();
  subtitlesButton.addEventListener('click', () => {
    subtitled = !subtitled;
    remember(SUBTITLES_KEY, subtitled);
    showSubtitles();
  });
  showSubtitles();

  // ---- What this browser lacks ---------------------------------------------

  // Each part the page needs from the browser, and what it says when the
  // browser lacks it. Whatever else there is still runs.
  // Over plain http from another machine the browser keeps the audio
  // worklet and the service worker from the page: then the address is to
  // blame, not the browser.
  const insecure = window.isSecureContext === false;
  const NO_HTTPS = 'Esta página não veio por https, e sem isso o navegador não dá';
  const LACKS = {
    webAssembly: 'Este navegador não tem WebAssembly, que roda o programa: o computador não pode ligar aqui.',
    audioWorklet: insecure
      ? `${NO_HTTPS} o AudioWorklet, que toca o alto-falante: o computador funciona, mas sem som.`
      : 'Este navegador não tem AudioWorklet, que toca o alto-falante: o computador funciona, mas sem som.',
    font: 'A fonte da tela (chato.font) não carregou: as letras saem na fonte do sistema.',
    serviceWorker: insecure
      ? `${NO_HTTPS} o service worker, que guarda o computador para usar sem internet: ele só funciona com a internet ligada.`
      : 'Este navegador não guarda o computador para usar sem internet (service worker): ele só funciona com a internet ligada.',
  };
  const hasWebAssembly = typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function';
  const hasAudioWorklet =
    typeof AudioWorkletNode === 'function' && typeof (window.AudioContext || window.webkitAudioContext) === 'function';

  // ---- The program's side ------------------------------------------------------

  const params = new URLSearchParams(window.location.search);
  // The one word the program takes: the page's query, as in ?NODISK.
  const words = [...params.keys()].filter((w) => w.length > 0 && w !== 'embed');
  // Opened from disk, the page cannot fetch the program's files: they come
  // packed in a script (chato-disk.js) instead. So too in a frame a host
  // sandboxed without its origin: the page then belongs to no site, and a
  // fetch of its own files would need the server's leave (CORS), where a
  // script loads anyway.
  const fromDisk = window.location.protocol === 'file:' || window.origin === 'null';
  const decode = (base64) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));

  function loadWasm(imports) {
    const bytes = fromDisk
      ? Promise.resolve(decode(window.chatoEmbedded['chato.wasm']))
      : fetch('chato.wasm').then(
          (response) => {
            if (!response.ok) throw new Error(`missing ${response.status}`);
            return response.arrayBuffer();
          },
          () => {
            throw new Error('missing');
          }
        );
    return bytes.then((b) =>
      WebAssembly.instantiate(b, imports).catch(() => {
        throw new Error('browser');
      })
    );
  }

  // ---- The border (border.h) ---------------------------------------------------

  // Every function across the border between the page and the program, both
  // ways, as border.h lists them: `page`, what the program calls (it is
  // Module.chato), and `program`, what the page calls in the program once it
  // has loaded. (The browser tests call the generator's exports themselves.)
  const border = {
    page: {
      present(laidOut, column, row, visible, anyBlinking) {
        if (quiet) return; // the Break that stops a run quietly draws nothing
        cells.set(laidOut);
        presented = true;
        if (row !== cursor.row) {
          cursor.row = row;
          followCursor();
        }
        cursor.column = column;
        cursor.visible = visible;
        blinking = anyBlinking;
        textDirty = true;
        frameSoon();
      },
      tone(atMs, hz) {
        window.chatoSound.setTone(atMs, hz);
      },
      beep(atMs) {
        window.chatoSound.beep(atMs);
      },
      caption,
      waitForSound: () => window.chatoSound.ready(),
      wait,
      timeOfDay,
      argument: (n) => words[n - 1] || '',
      ended,
    },
    program: {
      // It sleeps (in pauses and waits for keys), so it runs asynchronously.
      run: () => Module.ccall('chato_run', null, [], [], { async: true }),
      pcFacts: () => JSON.parse(Module.UTF8ToString(Module._chato_pc_facts())),
      cp850Glyph: (code) => Module._chato_cp850_glyph(code),
      // The keyboard (PageKeys): the event's texts first, then the event.
      eventText: (size) => Module._chato_event_text(size),
      keyDown: (modifiers) => Module._chato_key_down(modifiers),
      keySwitchesOn: (modifiers) => Module._chato_key_switches_on(modifiers),
      paste: () => Module._chato_paste(),
      fieldChanged: () => Module._chato_field_changed(),
      fieldEdit: (fieldEmpty) => Module._chato_field_edit(fieldEmpty),
      // The speaker's clock (speaker.js reads the browser's clocks, the
      // program says where each change is heard).
      audioClock: {
        frameOf: (timelineMs, { audioSeconds, pageMs, deviceSeconds }, sounding) =>
          Module._chato_audio_frame_of(timelineMs, audioSeconds, pageMs, deviceSeconds, sounding ? 1 : 0),
        rendered: (frame, deviceSeconds) => Module._chato_audio_rendered(frame, deviceSeconds),
        restart: () => Module._chato_audio_clock_restart(),
        reset: () => Module._chato_audio_clock_reset(),
        msUntilLast: (frame) => Module._chato_audio_ms_until_last(frame),
        backlogged: (deviceSeconds) => Module._chato_audio_backlogged(deviceSeconds) === 1,
      },
      // Sharing (share.js). Called directly, never through ccall: ccall
      // would wait for the program, which may be waiting for a key.
      loaded: () => runtimeReady,
      takeCatalogue: () => Module._chato_take_catalogue(),
      translate: () => Module.UTF8ToString(Module._chato_translate()),
      recordLink: (withSubtitles) => Module.UTF8ToString(Module._chato_record_link(withSubtitles ? 1 : 0)),
      // The page's fragment, handed over as an event's text; the program
      // answers what it makes of it.
      takeLink: (fragment) => {
        texts(fragment);
        return JSON.parse(Module.UTF8ToString(Module._chato_take_link()));
      },
      replaying: () => Module._chato_replaying(),
      replayedShare: () => Module._chato_replayed_share(),
      // The player (player.js).
      replayFrom: (ms, speed) => Module._chato_replay_from(ms, speed),
      replayPosition: () => Module._chato_replay_position(),
      takeOver: () => Module._chato_take_over(),
      poster: (ms) => Module._chato_poster(ms),
    },
  };

  window.Module = {
    chato: border.page,
    instantiateWasm(imports, receive) {
      loadWasm(imports).then(
        ({ instance, module }) => receive(instance, module),
        (error) => {
          if (error.message === 'browser')
            fail('O computador não quis ligar: este navegador não roda o programa (WebAssembly).');
          else fail('O programa (chato.wasm) não carregou.');
        }
      );
      return {};
    },
    onAbort() {
      phase = 'ended';
      power.hidden = true;
      // A part that failed to load has said so already.
      if (!problem.textContent) fail('O computador não quis ligar: o programa parou ao começar.');
    },
    onRuntimeInitialized() {
      pc = border.program.pcFacts();
      window.chatoSound.useProgram(pc, border.program.audioClock);
      cells = new Uint8Array(pc.columns * pc.rows * CELL_BYTES);
      drawn = new Uint8Array(cells.length);
      image = context2d.createImageData(pc.columns * pc.cellWidth, pc.rows * pc.cellHeight);
      pixels = new Uint32Array(image.data.buffer);
      colours = pc.colours.map((rgb) => (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0);
      drawnAll = false;
      glyphs = [];
      for (let code = 0; code < 256; ++code) glyphs.push(String.fromCodePoint(border.program.cp850Glyph(code)));
      if (fontFailed) useSystemFont();
      runtimeReady = true;
      needCatalogue();
      if (window.chatoShare) window.chatoShare.loaded();
      for (const send of early.splice(0)) forward(send);
      textDirty = true;
      frameSoon();
      run();
    },
  };

  function useFont(buffer) {
    font = new Uint8Array(buffer);
    drawnAll = false;
    frameSoon();
  }

  // Without the PC's font the glyphs come from the system's monospaced
  // one, drawn once into the same form: a byte a row.
  let fontFailed = false;
  function useSystemFont() {
    fontFailed = true;
    if (!pc || font) return;
    const { cellWidth, cellHeight } = pc;
    const board = document.createElement('canvas');
    board.width = cellWidth * glyphs.length;
    board.height = cellHeight;
    const pen = board.getContext('2d', { willReadFrequently: true });
    pen.font = `${cellHeight - 2}px monospace`;
    pen.textBaseline = 'bottom';
    pen.fillStyle = '#fff';
    glyphs.forEach((glyph, code) => pen.fillText(glyph, code * cellWidth, cellHeight - 2, cellWidth));
    const alpha = pen.getImageData(0, 0, board.width, cellHeight).data;
    const bytes = new Uint8Array(glyphs.length * cellHeight);
    for (let code = 0; code < glyphs.length; ++code)
      for (let line = 0; line < cellHeight; ++line)
        for (let x = 0; x < cellWidth; ++x)
          if (alpha[(line * board.width + code * cellWidth + x) * 4 + 3] >= 128)
            bytes[code * cellHeight + line] |= 0x80 >> x;
    useFont(bytes.buffer);
  }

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
      powerButton.disabled = true;
      return;
    }
    loadScript('chato.js', 'O programa (chato.js) não carregou.');
  }
  if (!hasAudioWorklet) fail(LACKS.audioWorklet);

  // What the first text does not need comes after it, once sharing has
  // loaded and the page is idle: the app's manifest and the service worker,
  // which keeps what the page has loaded (from the browser's cache) and
  // fetches what is left, so that nothing is asked for twice. A page never
  // switched on keeps nothing. Embedded in another site's page, the page is
  // no app of its own and keeps nothing offline; a page from disk has
  // neither to read.
  let later = false;
  async function afterFirstText() {
    if (later || embedded || fromDisk) return;
    later = true;
    await loadSharing();
    const idle = window.requestIdleCallback || ((f) => setTimeout(f, 200));
    idle(
      () => {
        const manifest = document.createElement('link');
        manifest.rel = 'manifest';
        manifest.href = 'manifest.webmanifest';
        document.head.append(manifest);
        // Kept for a visit without a network. Where the browser refuses a
        // worker (a private window) the page works online all the same.
        if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
      },
      { timeout: 1000 }
    );
  }

  if (fromDisk) {
    loadScript('chato-disk.js', 'Os arquivos do programa para abrir do disco (chato-disk.js) não carregaram.').then(
      () => {
        if (hasWebAssembly) window.chatoSound.preload();
        useFont(decode(window.chatoEmbedded['chato.font']).buffer);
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
      .then(useFont)
      .catch(fontMissing);
    if (!embedded && !('serviceWorker' in navigator)) fail(LACKS.serviceWorker);
  }
})();
