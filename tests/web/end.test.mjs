// The page after the program has ended: the last screen stands, and until
// "Ligar de novo" nothing of the page runs (no frame, no timer, no canvas
// draw, no audio thread). The built site in Debian's chromium.
// Usage: node --test end.test.mjs (SITE_DIR names the built site folder).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { useSite } from './browser.mjs';
import { pcFacts } from './facts.mjs';
import { screenHas } from './script.mjs';

const siteDir = process.env.SITE_DIR;
assert.ok(siteDir, 'SITE_DIR must name the built site');

const site = useSite(siteDir);

// Runs before the page's scripts: every animation frame, timer callback
// and canvas draw counted by kind while window.__ran.counting is set.
function instrument() {
  const ran = (window.__ran = { counting: false, frames: 0, timers: 0, draws: 0 });
  const counted =
    (kind, f) =>
    (...args) => {
      if (ran.counting) ++ran[kind];
      return typeof f === 'function' ? f(...args) : undefined;
    };
  const requestFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (f) => requestFrame(counted('frames', f));
  const setTimer = window.setTimeout.bind(window);
  window.setTimeout = (f, ...rest) => setTimer(counted('timers', f), ...rest);
  const setRepeating = window.setInterval.bind(window);
  window.setInterval = (f, ...rest) => setRepeating(counted('timers', f), ...rest);
  for (const name of ['putImageData', 'drawImage', 'fillRect']) {
    const real = CanvasRenderingContext2D.prototype[name];
    CanvasRenderingContext2D.prototype[name] = function (...args) {
      if (ran.counting) ++ran.draws;
      return real.apply(this, args);
    };
  }
}

// What ran in `ms` of the page's time, counted from now.
async function ranFor(page, ms) {
  await page.evaluate(() => {
    Object.assign(window.__ran, { frames: 0, timers: 0, draws: 0, counting: true });
  });
  await new Promise((resolve) => setTimeout(resolve, ms));
  return page.evaluate(() => {
    const { frames, timers, draws } = window.__ran;
    window.__ran.counting = false;
    return { frames, timers, draws };
  });
}

test('after the end nothing runs: no cursor, no blink, no frames, no timers, no audio, until "Ligar de novo"', async () => {
  const page = await site.browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await page.setViewport({ width: 1280, height: 800 });
  await page.evaluateOnNewDocument(instrument);
  await page.goto(site.server.url, { waitUntil: 'load' });
  const facts = await pcFacts(page);
  // Long enough for several turns of the cursor and the blink.
  const watchMs = Math.max(8 * facts.cursorPhaseMs, 4 * facts.blinkPhaseMs);

  await page.click('#power-button');
  await screenHas(page, 'meu filho ->');
  // While the program runs and waits, the cursor blinks: the count sees it.
  const running = await ranFor(page, watchMs);
  assert.ok(running.draws > 0 && running.timers > 0, `the cursor blinks while it runs: ${JSON.stringify(running)}`);

  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  await page.waitForSelector('#restart:not([hidden])', { timeout: 10000 });
  assert.match(await page.$eval('#status', (e) => e.textContent), /desligou/);
  // The page's last steps settle: the final drawing, what a screen reader
  // hears, the speaker falling silent and its device resting.
  await page.waitForFunction(
    () => {
      const context = window.chatoSound.context;
      return !context || context.state !== 'running';
    },
    { timeout: 5000, polling: 50 }
  );
  await new Promise((resolve) => setTimeout(resolve, 1000));

  const ended = await ranFor(page, watchMs);
  assert.deepEqual(ended, { frames: 0, timers: 0, draws: 0 }, 'nothing ran after the end');
  assert.notEqual(
    await page.evaluate(() => window.chatoSound.context?.state ?? 'none'),
    'running',
    'the audio device rests'
  );
  // The last screen stands without the cursor: every blank cell is all
  // background (the cursor sits on a blank one).
  const marked = await page.evaluate(({ columns, rows, cellWidth: w, cellHeight: h }) => {
    const text = document.getElementById('screen-text').textContent.split('\n');
    const width = columns * w;
    const data = document
      .getElementById('screen')
      .getContext('2d')
      .getImageData(0, 0, width, rows * h).data;
    const rgb = (x, y) => {
      const at = (y * width + x) * 4;
      return (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
    };
    const cells = [];
    for (let row = 0; row < rows; ++row)
      for (let column = 0; column < columns; ++column) {
        if ((text[row] ?? '')[column] !== undefined && text[row][column] !== ' ') continue;
        const back = rgb(column * w, row * h);
        let uniform = true;
        for (let y = row * h; y < (row + 1) * h; ++y)
          for (let x = column * w; x < (column + 1) * w; ++x) uniform &&= rgb(x, y) === back;
        if (!uniform) cells.push([column + 1, row + 1]);
      }
    return cells;
  }, facts);
  assert.deepEqual(marked, [], 'no cursor on the last screen');

  // "Ligar de novo": the program, the cursor and its timers are back.
  await page.click('#restart');
  await screenHas(page, 'meu filho ->');
  const again = await ranFor(page, watchMs);
  assert.ok(again.draws > 0 && again.timers > 0, `the cursor blinks again: ${JSON.stringify(again)}`);
  assert.deepEqual(problems, []);
  await page.close();
});
