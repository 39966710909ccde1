// The page's half of the browser edition: it draws the PC's screen, turns
// key events into the PC's key codes, keeps the program's time and plays
// its speaker through WebAudio. The program (chato.js and its wasm) calls
// in through Module.chato; nothing here decides what the screen says.
'use strict';

(() => {
  const COLUMNS = 80;
  const ROWS = 25;
  const CELL_WIDTH = 8;
  const CELL_HEIGHT = 16;
  // The PC's facts (its colours, blink rates, beep and key codes) come from
  // the program itself once it has loaded: the page keeps no copy of them.
  let pc = null;
  // A pause this close to its end ends at once. The speaker's changes are
  // stamped on the audio clock well ahead of the sound, so running a few
  // milliseconds ahead moves nothing that is heard, and a run of short
  // pauses (the siren's 1 ms steps) takes a few steps per timer instead of
  // spinning until each deadline.
  const AHEAD_MS = 4;
  const KEY_QUEUE_LIMIT = 4096;
  const MUTE_KEY = 'chato.mute';

  const canvas = document.getElementById('screen');
  const screenText = document.getElementById('screen-text');
  const power = document.getElementById('power');
  const powerButton = document.getElementById('power-button');
  const muteButton = document.getElementById('mute');
  const restartButton = document.getElementById('restart');
  const status = document.getElementById('status');
  const context2d = canvas.getContext('2d', { alpha: false });
  const image = context2d.createImageData(COLUMNS * CELL_WIDTH, ROWS * CELL_HEIGHT);
  const pixels = new Uint32Array(image.data.buffer);
  // Canvas pixels are RGBA bytes in memory: little-endian words are ABGR.
  let colours = null;

  // ---- The screen -------------------------------------------------------

  const cells = new Uint8Array(COLUMNS * ROWS * 2);
  for (let i = 0; i < cells.length; i += 2) cells[i + 1] = 0x07;
  const cursor = { column: 1, row: 1, visible: false };
  let font = null; // 256 glyphs x 16 rows, one byte a row
  let glyphs = null; // code page 850 code -> the character the PC shows
  let dirty = true;
  let textDirty = true;
  let shown = { blinkOn: true, cursorOn: true };
  let presented = false;
  const marked = { page: null, program: null };

  function anyBlinking() {
    for (let i = 1; i < cells.length; i += 2) if (cells[i] & 0x80) return true;
    return false;
  }

  // What the canvas shows now, to draw only the cells that change.
  const drawn = new Uint8Array(cells.length);
  let drawnAll = false;
  let drawnBlinkOn = true;
  let drawnCursor = -1; // the cell index where the canvas shows the cursor

  function drawCell(index, blinkOn, withCursor) {
    const width = COLUMNS * CELL_WIDTH;
    const row = Math.floor(index / COLUMNS);
    const column = index % COLUMNS;
    const code = cells[index * 2];
    const attribute = cells[index * 2 + 1];
    const back = colours[(attribute >> 4) & 7];
    const fore = (attribute & 0x80) && !blinkOn ? back : colours[attribute & 15];
    let at = row * CELL_HEIGHT * width + column * CELL_WIDTH;
    const glyph = code * CELL_HEIGHT;
    for (let line = 0; line < CELL_HEIGHT; ++line, at += width) {
      // The underline cursor: scan lines 13 and 14, in the cell's text colour.
      const bits = withCursor && (line === 13 || line === 14) ? 0xff : font[glyph + line];
      for (let x = 0; x < CELL_WIDTH; ++x) pixels[at + x] = bits & (0x80 >> x) ? fore : back;
    }
    drawn[index * 2] = code;
    drawn[index * 2 + 1] = attribute;
  }

  function draw(blinkOn, cursorOn) {
    if (!font || !colours) return;
    const cursorAt = cursor.visible && cursorOn ? (cursor.row - 1) * COLUMNS + (cursor.column - 1) : -1;
    for (let i = 0; i < COLUMNS * ROWS; ++i) {
      const attribute = cells[i * 2 + 1];
      if (drawnAll && drawn[i * 2] === cells[i * 2] && drawn[i * 2 + 1] === attribute &&
          !((attribute & 0x80) && blinkOn !== drawnBlinkOn) && i !== cursorAt && i !== drawnCursor)
        continue;
      drawCell(i, blinkOn, i === cursorAt);
    }
    drawnAll = true;
    drawnBlinkOn = blinkOn;
    drawnCursor = cursorAt;
    context2d.putImageData(image, 0, 0);
    // For the browser's performance tools: when the page first showed a
    // screen, and when the program first did.
    if (!marked.page) marked.page = performance.mark('chato-first-frame');
    if (presented && !marked.program) marked.program = performance.mark('chato-program-frame');
  }

  function updateText() {
    if (!glyphs) return;
    const lines = [];
    for (let row = 0; row < ROWS; ++row) {
      let line = '';
      for (let column = 0; column < COLUMNS; ++column) line += glyphs[cells[(row * COLUMNS + column) * 2]];
      lines.push(line.replace(/ +$/, ''));
    }
    screenText.textContent = lines.join('\n');
  }

  // Frames come from requestAnimationFrame; where the browser holds those
  // back (a hidden or frozen page), a timer keeps the screen and its text
  // current all the same.
  const FRAME_STALL_MS = 250;
  let lastFrameAt = 0;
  let fallbackPending = false;

  function frameSoon() {
    if (fallbackPending || performance.now() - lastFrameAt < FRAME_STALL_MS) return;
    fallbackPending = true;
    setTimeout(() => {
      fallbackPending = false;
      if (performance.now() - lastFrameAt >= FRAME_STALL_MS) render(performance.now());
    }, FRAME_STALL_MS / 5);
  }

  function onFrame(now) {
    lastFrameAt = performance.now();
    render(now);
    requestAnimationFrame(onFrame);
  }

  function render(now) {
    if (!pc) return;
    const blinkOn = Math.floor(now / pc.blinkPhaseMs) % 2 === 0;
    const cursorOn = Math.floor(now / pc.cursorPhaseMs) % 2 === 0;
    if (dirty || (blinkOn !== shown.blinkOn && anyBlinking()) || (cursor.visible && cursorOn !== shown.cursorOn)) {
      draw(blinkOn, cursorOn);
      shown = { blinkOn, cursorOn };
      dirty = false;
    }
    if (textDirty) {
      updateText();
      textDirty = false;
    }
  }

  // Whole device pixels per PC pixel, as large as the window allows.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = document.getElementById('controls').offsetHeight + 24;
    const scale = Math.max(1, Math.floor(Math.min((window.innerWidth * ratio) / canvas.width,
                                                  ((window.innerHeight - room) * ratio) / canvas.height)));
    canvas.style.width = `${(canvas.width * scale) / ratio}px`;
    canvas.style.height = `${(canvas.height * scale) / ratio}px`;
  }
  window.addEventListener('resize', fit);
  fit();

  // ---- Time ---------------------------------------------------------------

  let waiter = null; // { deadline, untilKey, resolve }
  let timer = 0;

  function checkWaiter() {
    const w = waiter;
    if (!w) return;
    if (w.untilKey && (keys.length > 0 || breakRequested)) {
      waiter = null;
      w.resolve();
      return;
    }
    if (w.deadline < 0) return;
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
    return ((now.getHours() << 24) | (now.getMinutes() << 16) | (now.getSeconds() << 8) |
            Math.floor(now.getMilliseconds() / 10)) >>> 0;
  }

  // ---- The speaker (speaker.js) ---------------------------------------------

  let muted = false;
  try {
    muted = localStorage.getItem(MUTE_KEY) === '1';
  } catch {
    // storage may be off: the choice is then only for this visit
  }

  function showMute() {
    muteButton.textContent = muted ? 'Som: desligado' : 'Som: ligado';
    muteButton.setAttribute('aria-pressed', String(muted));
    window.chatoSound.setMuted(muted);
  }

  // ---- Keys -------------------------------------------------------------------

  const keys = [];
  let breakRequested = false;
  let phase = 'off'; // off -> on (the program runs) -> ended
  let runtimeReady = false;
  let wantStart = false;

  // Keys without a character come as 0, then the PC's scan code
  // (pc.scanCodes, by the browser's key names); pc.controlCodes are the
  // keys with a control character of their own.
  // Function keys the browser keeps for itself as well: reload,
  // full screen, developer tools.
  const BROWSER_KEYS = new Set(['F5', 'F11', 'F12']);
  // Ctrl+letters the program acts on (the break, the line editor's keys);
  // the rest still reach it but keep their browser meaning. Ctrl+V is the
  // paste, typed as text.
  const CONTROL_LETTERS_TAKEN = new Set(['A', 'C', 'D', 'F', 'H', 'M', 'S']);

  function queue(...codes) {
    for (const code of codes) if (keys.length < KEY_QUEUE_LIMIT) keys.push(code);
    if (waiter && waiter.untilKey) checkWaiter();
  }

  function cp850(character) {
    const code = Module._chato_cp850_from_unicode(character.codePointAt(0));
    return code >= 0 ? code : null;
  }

  function requestBreak() {
    breakRequested = true;
    if (waiter && waiter.untilKey) checkWaiter();
  }

  function onKeyDown(event) {
    if (phase === 'off') {
      if (['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'Tab'].includes(event.key) || event.ctrlKey || event.metaKey || event.altKey) return;
      event.preventDefault();
      switchOn();
      return;
    }
    if (phase !== 'on' || event.isComposing || event.key === 'Dead') return;
    if (event.altKey || event.metaKey) return;
    if (event.target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ')) event.target.blur();
    if (event.ctrlKey) {
      const letter = event.key.length === 1 ? event.key.toUpperCase() : '';
      if (letter < 'A' || letter > 'Z' || letter.length !== 1 || letter === 'V') return;
      if (letter === 'C') requestBreak();
      else queue(letter.charCodeAt(0) - 64);
      if (CONTROL_LETTERS_TAKEN.has(letter)) event.preventDefault();
      return;
    }
    if (Object.hasOwn(pc.controlCodes, event.key)) {
      queue(pc.controlCodes[event.key]);
      event.preventDefault();
    } else if (Object.hasOwn(pc.scanCodes, event.key)) {
      queue(0, pc.scanCodes[event.key]);
      if (!BROWSER_KEYS.has(event.key)) event.preventDefault();
    } else if ([...event.key].length === 1) {
      const code = cp850(event.key);
      if (code !== null) {
        queue(code);
        event.preventDefault();
      }
    }
  }

  function onPaste(event) {
    if (phase !== 'on') return;
    const text = event.clipboardData ? event.clipboardData.getData('text') : '';
    event.preventDefault();
    for (const character of text.replace(/\r\n?/g, '\n')) {
      if (character === '\n') queue(13);
      else if (character === '\t') queue(9);
      else queue(cp850(character) ?? 0x3f);
    }
  }

  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('paste', onPaste);
  canvas.addEventListener('click', () => canvas.focus());
  canvas.tabIndex = 0;

  // ---- Starting and ending ----------------------------------------------------

  async function switchOn() {
    if (phase !== 'off') return;
    phase = 'starting';
    power.hidden = true;
    await window.chatoSound.start();
    wantStart = true;
    run();
  }

  function run() {
    if (!wantStart || !runtimeReady) return;
    wantStart = false;
    keys.length = 0;
    breakRequested = false;
    status.textContent = '';
    restartButton.hidden = true;
    phase = 'on';
    canvas.focus();
    Module.ccall('chato_run', null, [], [], { async: true });
  }

  function ended(code) {
    phase = 'ended';
    window.chatoSound.silence();
    status.textContent = code === 0 ? 'O computador desligou.' : `O computador desligou (codigo ${code}).`;
    restartButton.hidden = false;
    restartButton.focus();
  }

  powerButton.addEventListener('click', switchOn);
  power.addEventListener('click', switchOn);
  restartButton.addEventListener('click', () => {
    if (phase !== 'ended') return;
    wantStart = true;
    run();
  });
  muteButton.addEventListener('click', () => {
    muted = !muted;
    try {
      localStorage.setItem(MUTE_KEY, muted ? '1' : '0');
    } catch {
      // as above
    }
    showMute();
    muteButton.blur();
    canvas.focus();
  });
  showMute();

  // ---- The program's side ------------------------------------------------------

  const params = new URLSearchParams(window.location.search);
  // The one word the program takes: the page's query, as in ?NODISK.
  const words = [...params.keys()].filter((w) => w.length > 0);

  window.Module = {
    chato: {
      present(packed, column, row, visible) {
        cells.set(packed);
        presented = true;
        cursor.column = column;
        cursor.row = row;
        cursor.visible = visible;
        dirty = true;
        textDirty = true;
        frameSoon();
      },
      tone(atMs, hz) {
        window.chatoSound.setTone(atMs, hz);
      },
      beep(atMs) {
        window.chatoSound.beep(atMs);
      },
      breakRequested: () => breakRequested,
      keyCount: () => keys.length,
      takeKey: () => keys.shift(),
      wait,
      timeOfDay,
      argument: (n) => words[n - 1] || '',
      ended,
    },
    onAbort() {
      phase = 'ended';
      power.hidden = true;
      status.textContent = 'O computador nao quis ligar: este navegador nao roda o programa.';
    },
    onRuntimeInitialized() {
      pc = JSON.parse(Module.UTF8ToString(Module._chato_pc_facts()));
      window.chatoSound.useFacts(pc);
      colours = pc.colours.map((rgb) => (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0);
      dirty = true;
      glyphs = [];
      for (let code = 0; code < 256; ++code) glyphs.push(String.fromCodePoint(Module._chato_cp850_glyph(code)));
      runtimeReady = true;
      textDirty = true;
      run();
    },
  };


  fetch('chato.font')
    .then((response) => {
      if (!response.ok) throw new Error(`chato.font: ${response.status}`);
      return response.arrayBuffer();
    })
    .then((buffer) => {
      font = new Uint8Array(buffer);
      dirty = true;
    })
    .catch(() => {
      status.textContent = 'A fonte da tela nao carregou.';
    });

  requestAnimationFrame(onFrame);
})();
