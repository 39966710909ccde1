// The screen's font: the PC's (chato.font, or the pack of a page opened
// from disk), or, where it did not load, the system's monospaced one drawn
// into the same form: 256 glyphs, a byte a row.
import { hasFont, useFont } from './screen.js';
import { page } from './state.js';

let fontFailed = false;

export function takeFont(buffer) {
  useFont(new Uint8Array(buffer));
}

// Drawn once the glyphs and the cell's size are known (the program has
// loaded), and only where the PC's font failed.
export function useSystemFont() {
  fontFailed = true;
  const { pc, glyphs } = page;
  if (!pc || hasFont()) return;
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
  useFont(bytes);
}

// The program has loaded: a font that failed before is drawn now.
export function fontAfterLoad() {
  if (fontFailed) useSystemFont();
}
