// The player of a shared conversation, as a viewer uses it: the link's
// switch-on, Space, the seek bar's chapters, 2x, the take-over, the status
// at each state, a video made while watching (and one cancelled), copying
// the screen's text, and the player on a phone.
// Usage: node --test player.test.mjs (SITE_DIR names the built site folder).
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { chromiumOnly, useSite } from './browser.mjs';
import { freezeClock } from './script.mjs';
import { watch } from './watch.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const siteDir = process.env.SITE_DIR;
assert.ok(siteDir, 'SITE_DIR must name the built site');
const SPEED = 4;
const record = (name) => readFileSync(join(here, `../data/records/${name}.txt`), 'utf8').trim();
// A short conversation (a name, one topic) and the whole tour.
const short = record('b1-format1-page-link');
const tour = record('b1-format2-tour');
const when = { hours: 3, minute: 4, second: 5, hundredth: 6 };

const site = useSite(siteDir);

async function openLink(fragment, { speed = SPEED, query = '' } = {}) {
  const page = await site.browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.evaluateOnNewDocument(freezeClock, when, speed);
  await page.evaluateOnNewDocument(watch);
  await page.goto(`${site.server.url}${query}#r=${fragment}`, { waitUntil: 'load' });
  await page.waitForFunction(
    () => window.chatoPlayer && document.getElementById('power-hint').textContent.includes('Conversa'),
    { timeout: 30000 }
  );
  page.errors = errors;
  return page;
}

const playerState = (page) => page.evaluate(() => window.chatoPlayer.state());
const waitForState = (page, state, timeout = 60000) =>
  page.waitForFunction((s) => window.chatoPlayer.state() === s, { timeout }, state);
const status = (page) => page.$eval('#share-status', (e) => e.textContent);
const screen = (page) => page.$eval('#screen-text', (e) => e.textContent);
const frameCount = (page) => page.evaluate(() => window.__seen.frames.length);
// The screens one after another, each once however often it was drawn.
const distinct = (frames) => frames.filter((f, i) => f !== frames[i - 1]);
// The frames the page showed: not the ^C of a run the player stopped.
const shown = ({ frames, runEnds }) => frames.filter((f, i) => !(runEnds.includes(i + 1) && f.includes('^C')));
const seenNow = (page) => page.evaluate(() => window.__seen);
// Space, and the run stopped: the player paused.
async function pause(page) {
  const ends = await page.evaluate(() => window.__seen.runEnds.length);
  await page.keyboard.press(' ');
  await waitForState(page, 'paused');
  await page.waitForFunction((n) => window.__seen.runEnds.length > n, { timeout: 10000 }, ends);
  // The screen's text follows the last frame once it is drawn.
  await new Promise((resolve) => setTimeout(resolve, 300));
}
// Clicks the switch-on and waits for the replay to play.
async function switchOn(page) {
  await page.click('#power-button');
  await waitForState(page, 'playing');
}
// The first frame of the run a move of the player starts (once the run
// going, if any, has ended): where a seek or a resume lands, and how soon.
async function landing(page, move) {
  const before = await page.evaluate(() => ({
    ends: window.__seen.runEnds.length,
    frames: window.__seen.frames.length,
    running: ['playing', 'out'].includes(window.chatoPlayer.state()),
    at: performance.now(),
  }));
  await move();
  await page.waitForFunction(
    ({ ends, frames, running }) => {
      const seen = window.__seen;
      if (!running) return seen.frames.length > frames;
      return seen.runEnds.length > ends && seen.frames.length > seen.runEnds.at(-1);
    },
    { timeout: 30000 },
    before
  );
  return page.evaluate(({ frames, running, at }) => {
    const { frames: all, frameAt, runEnds } = window.__seen;
    const first = running ? runEnds.at(-1) : frames;
    return { frame: all[first], after: frameAt[first] - at };
  }, before);
}
const chapters = (page) => page.$$eval('#chapters .chapter', (marks) => marks.map((m) => m.title));

test('a link says what it is before the click, and plays to its end the same through pauses and stray keys', async () => {
  const straight = await openLink(short);
  const hint = await straight.$eval('#power-hint', (e) => e.textContent);
  const length = await straight.$eval('#seek', (e) => Number(e.max));
  assert.equal(hint, `Conversa compartilhada, ${Math.round(length / 1000)} s — toque para assistir`);
  assert.match(await screen(straight), /Me diga qual e o seu nome/, 'the poster: the name question');
  await switchOn(straight);
  assert.match(await status(straight), /^Repetindo a conversa do link\./);
  assert.ok(await straight.$eval('#player', (e) => !e.hidden && e.getBoundingClientRect().height > 0));
  await waitForState(straight, 'out');
  const whole = distinct(shown(await seenNow(straight)));
  assert.match(await status(straight), /acabou aqui/);
  assert.ok(await straight.$eval('#again', (e) => !e.hidden), 'Assistir de novo is offered');
  await straight.close();

  const viewer = await openLink(short);
  await switchOn(viewer);
  await viewer.waitForFunction(() => window.__seen.frames.length > 3);
  await pause(viewer);
  assert.match(await status(viewer), /^Pausado em \d:\d\d\./);
  const paused = await frameCount(viewer);
  const showing = await screen(viewer);
  const last = shown(await seenNow(viewer)).at(-1);
  // Keys a viewer tries meanwhile are the player's or nobody's.
  await viewer.keyboard.type('abc');
  await viewer.keyboard.press('Backspace');
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await frameCount(viewer), paused, 'nothing is drawn while paused');
  assert.equal(await screen(viewer), showing);
  const resumed = await landing(viewer, () => viewer.keyboard.press(' '));
  assert.equal(resumed.frame, last, 'resumed on the screen it paused on');
  await viewer.keyboard.type('xyz');
  await waitForState(viewer, 'out');
  const replayed = distinct(shown(await seenNow(viewer)));
  assert.deepEqual(replayed, whole, 'the same screens in the same order');
  assert.deepEqual(viewer.errors, []);
  await viewer.close();
});

test('a seek to a chapter lands on its screen, in a tour-long record', async (t) => {
  // The tour played straight, fast: the screen at each moment of its timeline.
  const straight = await openLink(tour, { speed: 20 });
  await switchOn(straight);
  await straight.waitForFunction(() => window.chatoPlayer.state() === 'ended', { timeout: 120000 });
  const whole = await seenNow(straight);
  await straight.close();
  const screenAt = (ms) => whole.frames[whole.framePlace.findLastIndex((place) => place <= ms)];

  const page = await openLink(tour);
  const titles = await chapters(page);
  assert.ok(titles.length >= 10, titles.join(', '));
  const moments = (await page.evaluate(() => window.chatoPlayer.outline().chapters)).map((c) => c.ms);
  const picks = [1, Math.floor(titles.length / 2), titles.length - 1];
  const expected = picks.map((i) => screenAt(moments[i]));
  await switchOn(page);
  await page.waitForFunction(() => window.__seen.frames.length > 2);
  for (const [k, i] of picks.entries()) {
    // (The tour's marks crowd each other: the click is the mark's own.)
    const { frame, after } = await landing(page, () =>
      page.$eval(`#chapters .chapter:nth-child(${i + 1})`, (e) => e.click())
    );
    assert.equal(frame, expected[k], `the screen of ${titles[i]}`);
    t.diagnostic(`seek to ${titles[i]} (${moments[i]} ms): its screen after ${Math.round(after / SPEED)} ms`);
  }
  // The digits seek too: 0 is the start, 9 nine tenths in.
  const start = await landing(page, () => page.keyboard.press('0'));
  assert.equal(start.frame, await page.evaluate(() => window.__seen.frames[0]));
  const late = await landing(page, () => page.keyboard.press('9'));
  t.diagnostic(`seek from the start to nine tenths of the tour: its screen after ${Math.round(late.after / SPEED)} ms`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("2x plays the same screens in half the program's time", async () => {
  const paces = [];
  for (const fast of [false, true]) {
    const page = await openLink(short);
    // Chosen before the switch-on, on the poster's player.
    if (fast) await page.click('#speed');
    assert.equal(await page.$eval('#speed', (e) => e.textContent), fast ? '2x' : '1x');
    await switchOn(page);
    if (fast) assert.match(await status(page), /\(2x\)/);
    await waitForState(page, 'out');
    paces.push(await page.evaluate(() => window.__seen));
    await page.close();
  }
  const [slow, fast] = paces;
  assert.deepEqual(distinct(fast.frames), distinct(slow.frames));
  // The sleep the program asked for between its first screen and its last.
  const span = ({ frameWaited }) => frameWaited.at(-1) - frameWaited[0];
  const ratio = span(fast) / span(slow);
  assert.ok(ratio > 0.4 && ratio < 0.6, `2x slept ${span(fast)} ms where 1x slept ${span(slow)} ms`);
});

test('the status line at each state, and the take-over key answers at once', async () => {
  const page = await openLink(short);
  assert.equal(await status(page), '');
  await switchOn(page);
  assert.match(await status(page), /^Repetindo a conversa do link/);
  await pause(page);
  assert.match(await status(page), /^Pausado/);
  // Taken over while paused: the run lands where it stood, then is the visitor's.
  await page.keyboard.press('Enter');
  await waitForState(page, 'taken');
  assert.match(await status(page), /Você assumiu a conversa/);
  assert.ok(await page.$eval('#player', (e) => e.hidden), 'the player is gone');
  const keys = await page.evaluate(() => window.Module._chato_keys_taken());
  const frames = await frameCount(page);
  await page.keyboard.type('Q');
  await page.waitForFunction((k) => window.Module._chato_keys_taken() > k, { timeout: 10000 }, keys);
  await page.waitForFunction((n) => window.__seen.frames.length > n, { timeout: 10000 }, frames);
  assert.equal(
    await page.evaluate(() => window.Module._chato_keys_taken()),
    keys + 1,
    "the first key is the program's"
  );
  // Ended by its own Ctrl+C, then on again: a live run says nothing of a replay.
  await page.click('#pc-keys [data-key="Break"]').catch(() =>
    page.evaluate(() => {
      document.querySelector('#pc-keys [data-key="Break"]').click();
    })
  );
  await page.waitForFunction(() => !document.getElementById('restart').hidden, { timeout: 10000 });
  assert.equal(await playerState(page), 'ended');
  assert.equal(await status(page), '');
  assert.match(await page.$eval('#status', (e) => e.textContent), /O computador desligou/);
  await page.click('#restart');
  await page.waitForFunction(() =>
    /Me diga qual e o seu nome/.test(document.getElementById('screen-text').textContent)
  );
  assert.equal(await playerState(page), 'live');
  assert.equal(await status(page), '');
  await page.keyboard.type('Zeca');
  await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('Zeca'));
  assert.deepEqual(page.errors, []);
  await page.close();

  // The record runs out: a key typed then is the visitor's, and takes over.
  const out = await openLink(short);
  await switchOn(out);
  await waitForState(out, 'out');
  assert.match(await status(out), /acabou aqui/);
  const taken = await out.evaluate(() => window.Module._chato_keys_taken());
  await out.keyboard.type('1');
  await out.waitForFunction((k) => window.Module._chato_keys_taken() > k, { timeout: 10000 }, taken);
  assert.equal(await playerState(out), 'taken');
  assert.match(await status(out), /Você assumiu/);
  await out.close();

  // The tour ends with the program itself: said, and offered again.
  const end = await openLink(tour);
  await switchOn(end);
  await end.keyboard.press('9');
  await end.waitForFunction(() => !document.getElementById('restart').hidden, { timeout: 60000 });
  assert.equal(await playerState(end), 'ended');
  assert.match(await status(end), /terminou/);
  assert.ok(await end.$eval('#again', (e) => !e.hidden));
  await end.click('#again');
  await waitForState(end, 'playing');
  assert.match(await status(end), /^Repetindo/);
  await end.close();
});

// In the page's own clock: what a video says of its length and whether it seeks to its end.
async function videoFacts(page) {
  return page.evaluate(async () => {
    const blob = await window.__made;
    if (!blob) return null;
    const element = document.createElement('video');
    element.muted = true;
    element.src = URL.createObjectURL(blob);
    await new Promise((resolve) => {
      element.onloadedmetadata = resolve;
    });
    const duration = element.duration;
    element.currentTime = Math.max(0, duration - 0.3);
    await new Promise((resolve) => {
      element.onseeked = resolve;
    });
    // A WebM carries its Duration element (0x4489, a float of 8 bytes).
    const head = new Uint8Array(await blob.slice(0, 4096).arrayBuffer());
    const durationElement = head.some((b, i) => b === 0x44 && head[i + 1] === 0x89 && head[i + 2] === 0x88);
    return { type: blob.type, duration, seekedTo: element.currentTime, durationElement };
  });
}

test("a video started 1 s into a replay leaves the replay whole and has the run's length", async (t) => {
  const straight = await openLink(short, { speed: 1 });
  await switchOn(straight);
  await waitForState(straight, 'out', 90000);
  const whole = distinct(shown(await seenNow(straight)));
  await straight.close();

  const page = await openLink(short, { speed: 1 });
  const length = await page.$eval('#seek', (e) => Number(e.max));
  await switchOn(page);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await page.evaluate(() => {
    window.__made = window.chato.exportVideo();
  });
  await waitForState(page, 'filming');
  assert.match(await status(page), /Gravando o vídeo/);
  const video = await videoFacts(page);
  t.diagnostic(`${video.type}: ${video.duration} s for a record of ${length} ms`);
  if (video.type.includes('webm')) assert.ok(video.durationElement, 'the WebM says its duration');
  assert.ok(
    video.duration >= length / 1000 - 0.5 && video.duration < length / 1000 + 8,
    `a ${video.type} of ${video.duration} s for a record of ${length} ms`
  );
  assert.ok(video.seekedTo > video.duration - 1, `seeked to ${video.seekedTo} s of ${video.duration} s`);
  // The viewer's replay goes on from where it stood, to its end.
  await waitForState(page, 'out', 90000);
  // What the viewer saw: their replay up to the video, the video's run
  // (its own, from the start), then their replay from where it stood.
  const { frames, runEnds } = await seenNow(page);
  const viewerSaw = distinct(
    shown({ frames: [...frames.slice(0, runEnds[0]), ...frames.slice(runEnds[1])], runEnds: [runEnds[0]] })
  );
  assert.deepEqual(viewerSaw, whole, "the viewer's replay, whole");
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a cancelled video leaves nothing running', async () => {
  const page = await openLink(short);
  await page.evaluate(() => {
    const recorders = (window.__recorders = []);
    const start = MediaRecorder.prototype.start;
    MediaRecorder.prototype.start = function (...args) {
      recorders.push(this);
      return start.apply(this, args);
    };
  });
  await switchOn(page);
  await page.waitForFunction(() => window.__seen.frames.length > 3);
  await pause(page);
  const before = await screen(page);
  await page.evaluate(() => {
    window.__made = window.chato.exportVideo();
  });
  await page.waitForFunction(() => window.__seen.frames.length > 0 && window.__recorders.length === 1);
  await page.waitForSelector('#video-cancel:not([hidden])');
  await page.click('#video-cancel');
  assert.equal(await page.evaluate(() => window.__made), null);
  assert.equal(await page.evaluate(() => window.chato.filming()), false);
  assert.equal(await page.evaluate(() => window.__recorders[0].state), 'inactive');
  assert.ok(
    (await page.$eval('#video-cancel', (e) => e.hidden)) && (await page.$eval('#video-progress', (e) => e.hidden))
  );
  assert.equal(await playerState(page), 'paused');
  // The viewer's screen comes back with the replay's next frame, which a
  // busy machine may hold back a little after the cancel.
  await page
    .waitForFunction((shown) => document.getElementById('screen-text').textContent === shown, { timeout: 5000 }, before)
    .catch(() => {});
  assert.equal(await screen(page), before, 'back where the viewer paused');
  const frames = await frameCount(page);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await frameCount(page), frames, 'no run goes on');
  assert.match(await status(page), /Vídeo cancelado|Pausado/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the screen's text is copied without a key reaching the program, and the link follows the run", async () => {
  const page = await site.browser.newPage();
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: {
        writeText: async (text) => {
          window.__copied = text;
        },
      },
    });
  });
  await page.evaluateOnNewDocument(freezeClock, when, SPEED);
  await page.goto(site.server.url, { waitUntil: 'load' });
  await page.click('#power-button');
  await page.waitForFunction(() =>
    /Me diga qual e o seu nome/.test(document.getElementById('screen-text').textContent)
  );
  const keys = await page.evaluate(() => window.Module._chato_keys_taken());
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.press('c');
  await page.keyboard.up('Control');
  assert.match(await page.evaluate(() => window.getSelection().toString()), /Me diga qual e o seu nome/);
  await page.click('#copy-text');
  await page.waitForFunction(() => window.__copied);
  assert.match(await page.evaluate(() => window.__copied), /Me diga qual e o seu nome/);
  assert.equal(await page.evaluate(() => window.Module._chato_keys_taken()), keys, 'no key reached the program');
  assert.doesNotMatch(await screen(page), /\^C/);

  await page.click('#share');
  await page.waitForSelector('#share-link:not([hidden])');
  const first = await page.$eval('#share-link', (e) => e.value);
  await page.focus('#keyboard');
  await page.keyboard.type('Zeca');
  await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('Zeca'));
  await page.waitForFunction(
    async () => document.getElementById('share-link').value === (await window.chato.replayLink()),
    { timeout: 10000 }
  );
  assert.notEqual(await page.$eval('#share-link', (e) => e.value), first, 'the link grew with the name');
  await page.close();
});

test('in ?embed the player lies over the screen', async () => {
  const page = await openLink(short, { query: '?embed' });
  await switchOn(page);
  const box = await page.$eval('#player', (e) => {
    const r = e.getBoundingClientRect();
    return { bottom: r.bottom, height: r.height, inner: window.innerHeight };
  });
  assert.ok(box.height > 0 && box.bottom <= box.inner + 1, JSON.stringify(box));
  await page.keyboard.press(' ');
  await waitForState(page, 'paused');
  await page.close();
});

// A phone with its keyboard open leaves the page a strip: the screen whole
// in it, the player beside or below it.
test(
  'the player on a phone, upright and on its side, with the keyboard open',
  chromiumOnly('device emulation'),
  async () => {
    const shots = join(siteDir, '..', 'screenshots');
    mkdirSync(shots, { recursive: true });
    for (const [name, width, height] of [
      ['portrait', 390, 460],
      ['landscape', 844, 220],
    ]) {
      const page = await openLink(short);
      await page.setViewport({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
      await switchOn(page);
      await page.waitForFunction(() => window.__seen.frames.length > 3);
      await page.keyboard.press(' ');
      await waitForState(page, 'paused');
      const fit = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        const monitor = box('monitor');
        const play = box('play');
        const take = box('take-over');
        return {
          monitor: [monitor.left, monitor.top, monitor.right, monitor.bottom],
          play: [play.top, play.bottom],
          take: [take.top, take.bottom],
          width: window.innerWidth,
          height: window.innerHeight,
          scrolls: document.scrollingElement.scrollHeight > window.innerHeight + 1,
        };
      });
      await page.screenshot({ path: join(shots, `player-phone-${name}.png`) });
      const [left, top, right, bottom] = fit.monitor;
      assert.ok(
        left >= 0 && top >= 0 && right <= fit.width + 0.5 && bottom <= fit.height + 0.5,
        `${name}: ${JSON.stringify(fit)}`
      );
      assert.ok(
        fit.play[0] >= 0 && fit.play[1] <= fit.height + 0.5 && fit.take[0] >= 0 && fit.take[1] <= fit.height + 0.5,
        `${name}: the player in view: ${JSON.stringify(fit)}`
      );
      await page.close();
    }
  }
);
