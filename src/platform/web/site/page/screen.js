// The PC's screen on the canvas: the cells the program hands over drawn
// with the PC's font in the PC's colours, the blink and the underline
// cursor at their phases, each frame asked for only when something
// changed. What a reader hears of it: reader.js; the font: font.js.
import { updateText } from './reader.js';
import { $, page } from './state.js';

const canvas = $('screen');
const keyboard = $('keyboard');
const context2d = canvas.getContext('2d', { alpha: false });
let image = null;
let pixels = null;
// Canvas pixels are RGBA bytes in memory: little-endian words are ABGR.
let colours = null;
let cell = null; // a cell's bytes, as page_model.h lays them out
export const cursor = { column: 1, row: 1, visible: false };
let blinking = false; // some cell blinks
let font = null; // 256 glyphs, a byte a row
let textDirty = true;
const marked = { page: null, program: null, text: null };
let firstText = () => {};

// What the canvas shows now, to draw only the cells that change.
let drawn = null;
let drawnAll = false;
let drawnBlinkOn = true;
let drawnCursor = -1; // the cell index where the canvas shows the cursor

// Once the program has loaded: the screen's room, as its facts say.
export function setUpScreen() {
  const { pc } = page;
  cell = pc.border.cell;
  page.cells = new Uint8Array(pc.columns * pc.rows * cell.bytes);
  drawn = new Uint8Array(page.cells.length);
  image = context2d.createImageData(pc.columns * pc.cellWidth, pc.rows * pc.cellHeight);
  pixels = new Uint32Array(image.data.buffer);
  colours = pc.colours.map((rgb) => (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0);
  drawnAll = false;
  textDirty = true;
}

// Called once, the first time the program's screen shows some text.
export function onFirstText(f) {
  firstText = f;
}

export function useFont(bytes) {
  font = bytes;
  drawnAll = false;
  frameSoon();
}
export const hasFont = () => font !== null;

function unchanged(index, blinkOn) {
  const { cells } = page;
  const at = index * cell.bytes;
  for (let k = 0; k < cell.bytes; ++k) if (drawn[at + k] !== cells[at + k]) return false;
  return !cells[at + cell.blinks] || blinkOn === drawnBlinkOn;
}

function drawCell(index, blinkOn, withCursor) {
  const { pc, cells } = page;
  const { columns, cellWidth, cellHeight } = pc;
  const width = columns * cellWidth;
  const row = Math.floor(index / columns);
  const column = index % columns;
  const at0 = index * cell.bytes;
  const back = colours[cells[at0 + cell.back]];
  const fore = cells[at0 + cell.blinks] && !blinkOn ? back : colours[cells[at0 + cell.text]];
  let at = row * cellHeight * width + column * cellWidth;
  const glyph = cells[at0 + cell.character] * cellHeight;
  for (let line = 0; line < cellHeight; ++line, at += width) {
    // The underline cursor: the PC's scan lines for it, in the cell's text colour.
    const bits = withCursor && line >= pc.cursorLines[0] && line <= pc.cursorLines[1] ? -1 : font[glyph + line];
    for (let x = 0; x < cellWidth; ++x) pixels[at + x] = bits & (0x80 >> x) ? fore : back;
  }
  drawn.set(cells.subarray(at0, at0 + cell.bytes), at0);
}

// Draws the cells that differ from what the canvas shows and hands the
// canvas only the rectangle around them: a blink or the cursor costs
// their own cells, not the screen.
function draw(blinkOn, cursorOn) {
  if (!font || !colours) return;
  const { columns, rows, cellWidth, cellHeight } = page.pc;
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
  if (page.presented && !marked.program) marked.program = performance.mark('chato-program-frame');
  if (page.presented && !marked.text && showsText()) {
    marked.text = performance.mark('chato-first-text');
    firstText();
  }
}

// Whether some cell shows a character (not a space, nor the blank 0 or 255).
function showsText() {
  const { cells } = page;
  for (let at = cell.character; at < cells.length; at += cell.bytes)
    if (cells[at] % 255 !== 0 && cells[at] !== 32) return true;
  return false;
}

// The screen's rows as text, each without its trailing blanks.
export function screenLines() {
  const { pc, cells, glyphs } = page;
  const lines = [];
  for (let row = 0; row < pc.rows; ++row) {
    let line = '';
    for (let column = 0; column < pc.columns; ++column)
      line += glyphs[cells[(row * pc.columns + column) * cell.bytes + cell.character]];
    lines.push(line.replace(/ +$/, ''));
  }
  return lines;
}

// The program's screen: its cells, the cursor, whether any cell blinks.
export function present(laidOut, column, row, visible, anyBlinking) {
  page.cells.set(laidOut);
  page.presented = true;
  if (row !== cursor.row) {
    cursor.row = row;
    followCursor();
  }
  cursor.column = column;
  cursor.visible = visible;
  blinking = anyBlinking;
  textDirty = true;
  frameSoon();
}

// A screen shown between runs (a replay's poster, a moment kept).
export function showCells(laidOut) {
  page.cells.set(laidOut);
  cursor.visible = false;
  textDirty = true;
  frameSoon();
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

export function frameSoon() {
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
  const { pc } = page;
  if (!pc) return;
  const now = performance.now();
  // After the end the last screen stands as it is: its text shown, no
  // cursor, and no timer left to turn either.
  const still = page.phase === 'ended';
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
  keyboard.style.top = `${((cursor.row - 1) * 100) / page.pc.rows}%`;
}
