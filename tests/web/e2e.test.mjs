// The browser edition end to end: the built site from 127.0.0.1 in the
// engine CHATO_BROWSER names (browser.mjs), driven by keys and clicks as a person would, read back from the
// page's text, the canvas pixels and the tones the program hands the page
// (what the speaker makes of them: sound.test.mjs).
// Usage: node --test e2e.test.mjs (SITE_DIR names the built site folder).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  chromiumOnly,
  drawsAfter,
  engine,
  fastTourWithSound,
  launchBrowser,
  serveSite,
  timesOfDay,
  wholeTour,
} from './browser.mjs';
import { pcFacts } from './facts.mjs';
import { freezeClock, typeTheTour, watchKeys } from './script.mjs';
import { watch } from './watch.mjs';

const siteDir = process.env.SITE_DIR;
assert.ok(siteDir, 'SITE_DIR must name the built site');

// Times of day that make the program's generator give the draws wanted,
// found with the program's own exports (see before()).
let frozen; // remark 3 ("... e um nome ridiculo, com certeza.") and follow-up 1 (the echo)
let tourTime; // the whole tour's: the echo, the mocked fan, the women topic's grumble
// The speaker's tone as the program gave it: [{ hz, start, end }] in
// milliseconds of its timeline.
function toneSegments() {
  const segments = [];
  const { tones, toneAtMs } = window.__seen;
  for (const [i, hz] of tones.entries()) {
    const atMs = toneAtMs[i];
    const last = segments[segments.length - 1];
    if (last && last.hz === hz) continue;
    if (last) last.end = atMs;
    segments.push({ hz, start: atMs, end: Infinity });
  }
  return segments.filter((s) => s.hz > 0);
}

// The last chime: 2000, 500, 4000 and 1000 Hz for 300, 100, 100 and 200 ms.
function assertLastChime(allSegments) {
  const first = allSegments.map((s) => s.hz).lastIndexOf(2000);
  const segments = allSegments.slice(first, first + 4);
  assert.deepEqual(
    segments.map((s) => s.hz),
    [2000, 500, 4000, 1000]
  );
  const lengths = segments.map((s) => Math.round((s.end - s.start) * 10) / 10);
  for (const [i, ms] of [300, 100, 100, 200].entries())
    assert.ok(Math.abs(lengths[i] - ms) <= 1, `tone ${i}: ${lengths[i]} ms, not ${ms}`);
}

let browser;
let server;
let page;
const problems = [];

async function screenText() {
  return page.$eval('#screen-text', (e) => e.textContent);
}
async function waitForText(text, timeout = 20000) {
  await page.waitForFunction((t) => document.getElementById('screen-text').textContent.includes(t), { timeout }, text);
}
// A key as a keyboard layout delivers it: its character, and before it,
// for an accented letter, the dead key that composed it. Only CDP sends a
// dead key; elsewhere the character comes alone.
async function typeComposed(cdp, character) {
  if (!cdp) {
    await page.keyboard.type(character);
    return;
  }
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Dead', code: 'Quote' });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Dead', code: 'Quote' });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: character, code: 'KeyE', text: character });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: character, code: 'KeyE' });
}
// How many pixels of each colour (the PC's colour numbers) a cell range
// shows on the canvas, the colours as the program paints them.
const YELLOW = 14;
const BLUE = 1;
const RED = 4;
async function countColours(column, row, width, colourNumbers) {
  const { cellWidth, cellHeight, colours } = await pcFacts(page);
  const rgbList = colourNumbers.map((n) => colours[n]);
  return page.evaluate(
    (x, y, w, h, wanted) => {
      const data = document.getElementById('screen').getContext('2d').getImageData(x, y, w, h).data;
      const counts = wanted.map(() => 0);
      for (let i = 0; i < data.length; i += 4) {
        const rgb = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        const k = wanted.indexOf(rgb);
        if (k >= 0) ++counts[k];
      }
      return counts;
    },
    (column - 1) * cellWidth,
    (row - 1) * cellHeight,
    width * cellWidth,
    cellHeight,
    rgbList
  );
}

before(async () => {
  server = await serveSite(siteDir);
  browser = await launchBrowser();
  ({ straightToTheMenu: frozen, tour: tourTime } = await timesOfDay(browser, server.url));
  page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  page.on('console', (m) => {
    // The test's own pixel reads draw the canvas's advice to read less.
    if (m.text().includes('willReadFrequently')) return;
    if (m.type() === 'error' || m.type() === 'warn') problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
  await page.evaluateOnNewDocument(freezeClock, frozen);
  await page.evaluateOnNewDocument(watch);
  await page.goto(server.url, { waitUntil: 'load' });
});

after(async () => {
  await browser?.close();
  server?.stop();
});

test('a visit: switched on, the chime, a name, the alarm, a break, and again', async (t) => {
  const cdp = engine === 'chromium' ? await page.createCDPSession() : null;

  await t.test('the page asks to switch the computer on, and that click is not a key', async () => {
    assert.equal(await page.$eval('#power', (e) => e.hidden), false);
    await page.click('#power-button');
    await waitForText('Me diga qual e o seu nome, meu filho ->');
    const lines = (await screenText()).split('\n');
    assert.equal(lines.length, 25);
    assert.deepEqual(lines.slice(0, 5), [
      'Hoje nao estou afim de trabalhar.',
      'Eu sou um computador chato. Hoje eu to afim de conversar.',
      '',
      'Me diga qual e o seu nome, meu filho ->',
      '',
    ]);
    // Yellow on blue, the standing scheme, on the canvas.
    const [yellow, blue] = await countColours(1, 1, 33, [YELLOW, BLUE]);
    assert.ok(yellow > 0 && blue > 0, `yellow ${yellow}, blue ${blue}`);
  });

  await t.test('the chime: four tones at their lengths, on the timeline', async () => {
    assertLastChime(await page.evaluate(toneSegments));
  });

  await t.test('a name typed with a slip, Backspace and a dead-key accent', async () => {
    await page.keyboard.type('Josx');
    await page.keyboard.press('Backspace');
    await typeComposed(cdp, 'é');
    await waitForText('meu filho ->José');
    await page.keyboard.press('Enter');
    await waitForText('José e um nome ridiculo, com certeza.');
    await waitForText('José... José... José...');
    await waitForText('[0,1,2,3,4,5,6]?');
  });

  await t.test('topic 5: the alarm in PC red, " TARADO!!! " blinking, the siren cycling', async () => {
    const before = (await page.evaluate(toneSegments)).length;
    await page.keyboard.press('5');
    await waitForText('TARADO!!!');
    const lines = (await screenText()).split('\n');
    assert.equal(lines[11].indexOf('TARADO'), 34); // row 12, from column 34 with its blank
    const seen = new Set();
    for (let i = 0; i < 24; ++i) {
      const [yellow, red] = await countColours(34, 12, 11, [YELLOW, RED]);
      assert.ok(red > 0, 'the alarm screen is red');
      seen.add(yellow > 0 ? 'shown' : 'hidden');
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.deepEqual([...seen].sort(), ['hidden', 'shown'], 'the text blinks');
    const [corner] = await countColours(1, 1, 1, [RED]);
    const { cellWidth, cellHeight } = await pcFacts(page);
    assert.equal(corner, cellWidth * cellHeight, 'a blank cell is all background');
    // The siren's top note on the timeline, once a cycle: 170 steps of 1 ms up, 170 down.
    const tops = (await page.evaluate(toneSegments))
      .slice(before)
      .filter((s) => s.hz === 2100)
      .map((s) => s.start);
    assert.ok(tops.length >= 2, `${tops.length} cycles`);
    const cycles = tops
      .slice(1)
      .map((t0, i) => t0 - tops[i])
      .sort((a, b) => a - b);
    const median = cycles[Math.floor(cycles.length / 2)];
    assert.ok(Math.abs(median - 340) <= 1, `siren cycle ${median} ms`);
    await page.keyboard.press(' ');
    await waitForText('Escolha outro assunto, seu pervertido:');
  });

  await t.test('Ctrl+C is the break: "^C", the end, and an offer to start again', async () => {
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyC');
    await page.keyboard.up('Control');
    await page.waitForSelector('#restart:not([hidden])', { timeout: 10000 });
    // The last screen is drawn on the next frame after the end.
    await waitForText('^C');
    assert.match(await page.$eval('#status', (e) => e.textContent), /255/);
  });

  await t.test('starting again without a reload: the chime and the opening anew', async () => {
    const chimes = (await page.evaluate(toneSegments)).filter((s) => s.hz === 4000).length;
    await page.click('#restart');
    await waitForText('Me diga qual e o seu nome, meu filho ->');
    assert.equal(await page.$eval('#restart', (e) => e.hidden), true);
    const segments = await page.evaluate(toneSegments);
    assert.equal(segments.filter((s) => s.hz === 4000).length, chimes + 1);
    assertLastChime(segments);
    assert.doesNotMatch(await screenText(), /\^C/);
  });

  // Firefox hands a paste event made by a script an empty clipboard.
  const pasteMadeUp = engine !== 'firefox';
  await t.test(
    "a paste types the clipboard's text, accents in code page 850",
    { skip: !pasteMadeUp && 'Firefox: no clipboard in a made-up paste' },
    async () => {
      await page.evaluate(() => {
        const data = new DataTransfer();
        data.setData('text/plain', 'Zé Carioca');
        document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
      });
      await waitForText('meu filho ->Zé Carioca');
    }
  );

  await t.test('keys without a character come as 0 and the scan code; Ctrl+S and Esc edit', async () => {
    if (!pasteMadeUp) {
      await page.keyboard.type('Zé Carioca');
      await waitForText('meu filho ->Zé Carioca');
    }
    // The line editor takes the scan code as a character: Up H, Left K, F1 ';', Delete 'S'.
    for (const key of ['ArrowUp', 'ArrowLeft', 'F1', 'Delete']) await page.keyboard.press(key);
    await waitForText('meu filho ->Zé CariocaHK;S');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyS');
    await page.keyboard.up('Control');
    await waitForText('meu filho ->Zé CariocaHK;\n');
    await page.keyboard.press('Escape');
    await page.waitForFunction(
      () =>
        document.getElementById('screen-text').textContent.split('\n')[3] === 'Me diga qual e o seu nome, meu filho ->'
    );
  });

  await t.test('the mute button, remembered on the next visit', async () => {
    await page.click('#mute');
    assert.equal(await page.$eval('#mute', (e) => e.getAttribute('aria-pressed')), 'true');
    const next = await browser.newPage();
    await next.goto(server.url, { waitUntil: 'load' });
    assert.equal(await next.$eval('#mute', (e) => e.getAttribute('aria-pressed')), 'true');
    await next.close();
    await page.click('#mute');
    assert.equal(await page.$eval('#mute', (e) => e.getAttribute('aria-pressed')), 'false');
  });

  await t.test('nothing went wrong in the browser console', () => {
    assert.deepEqual(problems, []);
  });
  await page.close();
});

// The whole conversation, the core's whole-run test's own keys
// (tests/data/whole_tour.txt); each key typed when the program waits for
// one, a key "after" a time once the alarm shows. The page's
// clock runs twenty times as fast, so it takes seconds, not minutes.
test('the whole tour to the farewell, every topic, in the browser', fastTourWithSound, async () => {
  const [pianoDraw] = await drawsAfter(browser, server.url, tourTime.seed, 35);
  const script = wholeTour(pianoDraw + 10);
  const speed = 20;

  const tourPage = await browser.newPage();
  const errors = [];
  tourPage.on('pageerror', (e) => errors.push(e.message));
  tourPage.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  await tourPage.evaluateOnNewDocument(freezeClock, tourTime, speed);
  await tourPage.evaluateOnNewDocument(watch);
  await tourPage.goto(`${server.url}?nodisk`, { waitUntil: 'load' });
  await tourPage.evaluate(watchKeys);
  await tourPage.click('#power-button');
  await typeTheTour(tourPage, script, speed);
  await tourPage.waitForSelector('#restart:not([hidden])', { timeout: 30000 });
  assert.equal(await tourPage.$eval('#status', (e) => e.textContent), 'O computador desligou.');
  // Every line any screen showed, by the screen's width from the program.
  const { columns } = await pcFacts(tourPage);
  const seen = await tourPage.evaluate((width) => {
    const lines = new Set();
    for (const frame of new Set(window.__seen.frames))
      for (let at = 0; at < frame.length; at += width) lines.add(frame.slice(at, at + width).trimEnd());
    return [...lines];
  }, columns);
  for (const line of ['Pronto. Pode mexer agora, mane! Aperte alguma tecla.', 'Muito obrigado. Fico lisonjeado.'])
    assert.ok(seen.includes(line), `"${line}" was never on the screen`);
  // The reader's copy of the last screen follows at the next frame, which a
  // busy machine may hold back a little past the end.
  await tourPage
    .waitForFunction(() => document.getElementById('screen-text').textContent.trim() === '', { timeout: 5000 })
    .catch(() => assert.fail('the last screen is cleared'));
  // The 'm' in the quiz: one bell, one beep for the speaker.
  assert.equal(await tourPage.evaluate(() => window.__seen.beeps.length), 1, 'one beep');
  assert.deepEqual(errors, []);
  await tourPage.close();
});

// A page the browser holds back (a hidden tab's throttled timers, a frozen
// page) must not rush to catch up afterwards, nor lose the screen or keys.
test('a page frozen mid-chime goes on at the pace of the script', chromiumOnly("CDP's lifecycle states"), async () => {
  const frozenPage = await browser.newPage();
  await frozenPage.evaluateOnNewDocument(freezeClock, frozen);
  await frozenPage.evaluateOnNewDocument(watch);
  await frozenPage.goto(server.url, { waitUntil: 'load' });
  const cdp = await frozenPage.createCDPSession();
  await frozenPage.click('#power-button');
  await frozenPage.waitForFunction(() => window.__seen.tones.includes(500), {
    timeout: 10000,
    polling: 1,
  });
  await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
  await new Promise((resolve) => setTimeout(resolve, 1500));
  await cdp.send('Page.setWebLifecycleState', { state: 'active' });
  // Headless chromium gives a page no animation frames after a freeze:
  // look by the clock.
  await frozenPage.waitForFunction(() => document.getElementById('screen-text').textContent.includes('meu filho ->'), {
    timeout: 10000,
    polling: 50,
  });
  // No tone after the stall is cut short to make up for it.
  const segments = (await frozenPage.evaluate(toneSegments)).slice(0, 4);
  assert.deepEqual(
    segments.map((s) => s.hz),
    [2000, 500, 4000, 1000]
  );
  const lengths = segments.map((s) => s.end - s.start);
  for (const [i, ms] of [300, 100, 100, 200].entries())
    assert.ok(lengths[i] >= ms - 1, `tone ${i}: ${lengths[i].toFixed(1)} ms, cut from ${ms}`);
  for (const [i, ms] of [
    [2, 100],
    [3, 200],
  ])
    assert.ok(Math.abs(lengths[i] - ms) <= 1, `tone ${i} after the stall: ${lengths[i]} ms`);
  await frozenPage.keyboard.type('Zeca');
  await frozenPage.waitForFunction(
    () => document.getElementById('screen-text').textContent.includes('meu filho ->Zeca'),
    { timeout: 5000, polling: 50 }
  );
  await frozenPage.close();
});
