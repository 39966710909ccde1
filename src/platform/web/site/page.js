// The page's half of the browser edition: it draws the PC's screen, turns
// key events (a keyboard's, a phone's virtual keyboard's, the on-screen
// keys') into the PC's key codes, keeps the program's time and plays its
// speaker through WebAudio. The program (chato.js and its wasm) calls in
// through Module.chato; nothing here decides what the screen says.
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
  const said = document.getElementById('said');
  const keyboard = document.getElementById('keyboard');
  const monitor = document.getElementById('monitor');
  const power = document.getElementById('power');
  const powerButton = document.getElementById('power-button');
  const muteButton = document.getElementById('mute');
  const restartButton = document.getElementById('restart');
  const status = document.getElementById('status');
  const problem = document.getElementById('problem');
  const context2d = canvas.getContext('2d', { alpha: false });
  const image = context2d.createImageData(COLUMNS * CELL_WIDTH, ROWS * CELL_HEIGHT);
  const pixels = new Uint32Array(image.data.buffer);
  // Canvas pixels are RGBA bytes in memory: little-endian words are ABGR.
  let colours = null;

  // What failed to load stays said: the program starting does not wipe it.
  function fail(message) {
    if (!problem.textContent.includes(message)) problem.textContent = `${problem.textContent} ${message}`.trim();
  }

  // ---- The screen -------------------------------------------------------

  const cells = new Uint8Array(COLUMNS * ROWS * 2);
  for (let i = 0; i < cells.length; i += 2) cells[i + 1] = 0x07;
  const cursor = { column: 1, row: 1, visible: false };
  let font = null; // 256 glyphs x 16 rows, one byte a row
  let glyphs = null; // code page 850 code -> the character the PC shows
  let textDirty = true;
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
      // The underline cursor: the PC's scan lines for it, in the cell's text colour.
      const bits = withCursor && line >= pc.cursorLines[0] && line <= pc.cursorLines[1] ? 0xff : font[glyph + line];
      for (let x = 0; x < CELL_WIDTH; ++x) pixels[at + x] = bits & (0x80 >> x) ? fore : back;
    }
    drawn[index * 2] = code;
    drawn[index * 2 + 1] = attribute;
  }

  // Draws the cells that differ from what the canvas shows and hands the
  // canvas only the rectangle around them: a blink or the cursor costs
  // their own cells, not the screen.
  function draw(blinkOn, cursorOn) {
    if (!font || !colours) return;
    const cursorAt = cursor.visible && cursorOn ? (cursor.row - 1) * COLUMNS + (cursor.column - 1) : -1;
    let top = ROWS;
    let bottom = -1;
    let left = COLUMNS;
    let right = -1;
    for (let i = 0; i < COLUMNS * ROWS; ++i) {
      const attribute = cells[i * 2 + 1];
      if (drawnAll && drawn[i * 2] === cells[i * 2] && drawn[i * 2 + 1] === attribute &&
          !((attribute & 0x80) && blinkOn !== drawnBlinkOn) && i !== cursorAt && i !== drawnCursor)
        continue;
      // The cursor's cell stays as it is drawn while the cursor stays.
      if (drawnAll && i === cursorAt && i === drawnCursor && drawn[i * 2] === cells[i * 2] &&
          drawn[i * 2 + 1] === attribute && !((attribute & 0x80) && blinkOn !== drawnBlinkOn))
        continue;
      drawCell(i, blinkOn, i === cursorAt);
      const row = Math.floor(i / COLUMNS);
      const column = i % COLUMNS;
      top = Math.min(top, row);
      bottom = Math.max(bottom, row);
      left = Math.min(left, column);
      right = Math.max(right, column);
    }
    drawnAll = true;
    drawnBlinkOn = blinkOn;
    drawnCursor = cursorAt;
    if (bottom >= 0) {
      context2d.putImageData(image, 0, 0, left * CELL_WIDTH, top * CELL_HEIGHT, (right - left + 1) * CELL_WIDTH,
                             (bottom - top + 1) * CELL_HEIGHT);
    }
    // For the browser's performance tools: when the page first showed a
    // screen, and when the program first did.
    if (!marked.page) marked.page = performance.mark('chato-first-frame');
    if (presented && !marked.program) marked.program = performance.mark('chato-program-frame');
  }

  function screenLines() {
    const lines = [];
    for (let row = 0; row < ROWS; ++row) {
      let line = '';
      for (let column = 0; column < COLUMNS; ++column) line += glyphs[cells[(row * COLUMNS + column) * 2]];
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
  let announced = new Array(ROWS).fill('');
  let announceTimer = 0;

  function announceSoon() {
    if (!announceTimer) announceTimer = setTimeout(announce, ANNOUNCE_AFTER_MS);
  }

  function announce() {
    announceTimer = 0;
    const rows = screenLines();
    // How far the screen scrolled: the shift under which most of the rows
    // heard before are where it moved them (none, when as many).
    let shift = 0;
    let best = -1;
    for (let k = 0; k <= ROWS; ++k) {
      let same = 0;
      for (let i = 0; i + k < ROWS; ++i) if (rows[i] !== '' && rows[i] === announced[i + k]) ++same;
      if (same > best) {
        best = same;
        shift = k;
      }
    }
    const heard = [];
    for (let i = 0; i < ROWS; ++i) {
      const before = i + shift < ROWS ? announced[i + shift] : '';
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
    const blinkOn = Math.floor(now / pc.blinkPhaseMs) % 2 === 0;
    const cursorOn = Math.floor(now / pc.cursorPhaseMs) % 2 === 0;
    draw(blinkOn, cursorOn);
    if (textDirty) {
      updateText();
      textDirty = false;
    }
    clearTimeout(blinkTimer);
    let next = Infinity;
    if (anyBlinking()) next = pc.blinkPhaseMs - (now % pc.blinkPhaseMs);
    if (cursor.visible) next = Math.min(next, pc.cursorPhaseMs - (now % pc.cursorPhaseMs));
    // Just past the boundary, so the phase has turned when it draws.
    if (next < Infinity) blinkTimer = setTimeout(render, next + 1);
  }

  // The typing field sits on the cursor's row. Where a phone's keyboard
  // shrinks the page (the viewport asks for that) the screen shrinks with
  // it and stays whole; where it covers the page instead, the phone scrolls
  // the focused field into view, and so keeps the cursor seen.
  function followCursor() {
    keyboard.style.top = `${((cursor.row - 1) * 100) / ROWS}%`;
  }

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
  // Tab stays the browser's: it leads out of the screen to the buttons, and
  // no question of the program waits for it (any other key does as well).
  const FOCUS_KEY = 'Tab';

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

  // A key by the browser's name: its control code, or 0 and its scan code.
  function queueNamed(name) {
    if (Object.hasOwn(pc.controlCodes, name)) queue(pc.controlCodes[name]);
    else if (Object.hasOwn(pc.scanCodes, name)) queue(0, pc.scanCodes[name]);
  }

  function queueText(text) {
    for (const character of text.replace(/\r\n?/g, '\n')) {
      if (character === '\n') queue(pc.controlCodes.Enter);
      else if (character === '\t') queue(pc.controlCodes.Tab);
      else queue(cp850(character) ?? 0x3f);
    }
  }

  function onKeyDown(event) {
    if (phase === 'off') {
      if (['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', FOCUS_KEY].includes(event.key) || event.ctrlKey || event.metaKey || event.altKey) return;
      if (event.target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ')) return;
      event.preventDefault();
      switchOn();
      return;
    }
    // A virtual keyboard's or an input method's keys ("Unidentified",
    // code 229) arrive as text in the typing field instead.
    if (phase !== 'on' || event.isComposing || event.key === 'Dead' || event.key === 'Unidentified' || event.keyCode === 229) return;
    if (event.altKey || event.metaKey || event.key === FOCUS_KEY) return;
    // On a button, Enter and Space are the button's.
    if (event.target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ')) return;
    if (event.ctrlKey) {
      const letter = event.key.length === 1 ? event.key.toUpperCase() : '';
      if (letter < 'A' || letter > 'Z' || letter.length !== 1 || letter === 'V') return;
      if (letter === 'C') requestBreak();
      else queue(letter.charCodeAt(0) - 64);
      if (CONTROL_LETTERS_TAKEN.has(letter)) event.preventDefault();
      return;
    }
    if (Object.hasOwn(pc.controlCodes, event.key) || Object.hasOwn(pc.scanCodes, event.key)) {
      queueNamed(event.key);
      if (!BROWSER_KEYS.has(event.key)) event.preventDefault();
    } else if ([...event.key].length === 1) {
      const code = cp850(event.key);
      if (code !== null) {
        queue(code);
        // Taken here, so the typing field never sees it: nothing twice.
        event.preventDefault();
      }
    }
  }

  function onPaste(event) {
    if (phase !== 'on') return;
    const text = event.clipboardData ? event.clipboardData.getData('text') : '';
    event.preventDefault();
    queueText(text);
  }

  // The typing field: what a virtual keyboard or an input method puts in
  // it becomes keys, by the difference from what it held before (a word
  // corrected as a whole comes as Backspaces and its new letters). It is
  // emptied whenever no word is being composed.
  let composing = false;
  let fieldText = '';

  function onFieldInput() {
    const text = keyboard.value;
    if (phase === 'on') {
      let same = 0;
      while (same < fieldText.length && same < text.length && fieldText[same] === text[same]) ++same;
      for (let i = same; i < fieldText.length; ++i) queue(pc.controlCodes.Backspace);
      queueText(text.slice(same));
    }
    fieldText = text;
    if (!composing) clearField();
  }

  function clearField() {
    keyboard.value = '';
    fieldText = '';
  }

  keyboard.addEventListener('beforeinput', (event) => {
    if (phase !== 'on' || composing) return;
    // Backspace on an empty field deletes nothing and sends no input.
    if (event.inputType === 'deleteContentBackward' && keyboard.value === '') {
      queue(pc.controlCodes.Backspace);
      event.preventDefault();
    } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      queue(pc.controlCodes.Enter);
      event.preventDefault();
    }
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
  });

  // The keys a phone's keyboard lacks. Pressing one keeps the focus (and
  // the phone's keyboard) where it is.
  for (const button of document.querySelectorAll('#pc-keys button')) {
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      if (phase !== 'on') return;
      if (button.dataset.key === 'Break') requestBreak();
      else queueNamed(button.dataset.key);
    });
  }

  // ---- Starting and ending ----------------------------------------------------

  async function switchOn() {
    if (phase !== 'off') return;
    phase = 'starting';
    power.hidden = true;
    // In the tap itself, so that a phone opens its keyboard.
    focusKeyboard();
    await window.chatoSound.start();
    const lacking = window.chatoSound.unsupported;
    if (lacking) fail(`Este navegador não toca o som do computador (${lacking}): o programa roda sem som.`);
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
    clearField();
    phase = 'on';
    if (document.activeElement !== keyboard) focusKeyboard();
    Module.ccall('chato_run', null, [], [], { async: true });
  }

  function ended(code) {
    phase = 'ended';
    window.chatoSound.silence();
    status.textContent = code === 0 ? 'O computador desligou.' : `O computador desligou (código ${code}).`;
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
  });
  showMute();

  // ---- The program's side ------------------------------------------------------

  const params = new URLSearchParams(window.location.search);
  // The one word the program takes: the page's query, as in ?NODISK.
  const words = [...params.keys()].filter((w) => w.length > 0);
  // Opened from disk, the page cannot fetch the program's files: they come
  // packed in a script (chato-disk.js) instead.
  const fromDisk = window.location.protocol === 'file:';
  const decode = (base64) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));

  function loadWasm(imports) {
    if (typeof WebAssembly !== 'object') return Promise.reject(new Error('browser'));
    const bytes = fromDisk
      ? Promise.resolve(decode(window.chatoEmbedded['chato.wasm']))
      : fetch('chato.wasm').then((response) => {
        if (!response.ok) throw new Error(`missing ${response.status}`);
        return response.arrayBuffer();
      }, () => {
        throw new Error('missing');
      });
    return bytes.then((b) => WebAssembly.instantiate(b, imports).catch(() => {
      throw new Error('browser');
    }));
  }

  window.Module = {
    chato: {
      present(packed, column, row, visible) {
        cells.set(packed);
        presented = true;
        if (row !== cursor.row) {
          cursor.row = row;
          followCursor();
        }
        cursor.column = column;
        cursor.visible = visible;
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
    instantiateWasm(imports, receive) {
      loadWasm(imports).then(({ instance, module }) => receive(instance, module), (error) => {
        if (error.message === 'browser') fail('O computador não quis ligar: este navegador não roda o programa (WebAssembly).');
        else fail('O programa (chato.wasm) não carregou.');
      });
      return {};
    },
    onAbort() {
      phase = 'ended';
      power.hidden = true;
      // A part that failed to load has said so already.
      if (!problem.textContent) fail('O computador não quis ligar: o programa parou ao começar.');
    },
    onRuntimeInitialized() {
      pc = JSON.parse(Module.UTF8ToString(Module._chato_pc_facts()));
      window.chatoSound.useFacts(pc);
      colours = pc.colours.map((rgb) => (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0);
      drawnAll = false;
      glyphs = [];
      for (let code = 0; code < 256; ++code) glyphs.push(String.fromCodePoint(Module._chato_cp850_glyph(code)));
      runtimeReady = true;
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

  function loadScript(src, part) {
    return new Promise((resolve) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = () => fail(part);
      document.body.append(script);
    });
  }

  const FONT_FAILED = 'A fonte da tela (chato.font) não carregou.';
  if (fromDisk) {
    loadScript('chato-disk.js', 'Os arquivos do programa para abrir do disco (chato-disk.js) não carregaram.').then(() => {
      window.chatoSound.preload();
      useFont(decode(window.chatoEmbedded['chato.font']).buffer);
      loadScript('chato.js', 'O programa (chato.js) não carregou.');
    });
  } else {
    window.chatoSound.preload();
    loadScript('chato.js', 'O programa (chato.js) não carregou.');
    fetch('chato.font')
      .then((response) => {
        if (!response.ok) throw new Error(`chato.font: ${response.status}`);
        return response.arrayBuffer();
      })
      .then(useFont)
      .catch(() => fail(FONT_FAILED));
    // Installable as an app; a page from disk has no manifest to read.
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.append(manifest);
    // Kept for a visit without a network; where workers cannot be had
    // (a private window, an old browser) the page works online all the same.
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
  }
})();
