// The English subtitles in the page: "Legendas" shows, under a screen left
// exactly as it is without them, the English of every line the computer
// writes through the whole tour; the choice is remembered, a shared link
// carries it (&sub=en), the screen reader hears the English, and a video
// comes with its subtitles as WebVTT, timed as the lines were written.
// Usage: node --test subtitles.test.mjs (SITE_DIR names the built site folder).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { chromiumOnly, drawsAfter, fastTourWithSound, timesOfDay, useSite, wholeTour } from './browser.mjs';
import { freezeClock } from './script.mjs';

const siteDir = process.env.SITE_DIR;
assert.ok(siteDir, 'SITE_DIR must name the built site');
const MENU = '[0,1,2,3,4,5,6]?';

let straight;
let tour;
const site = useSite(siteDir, async ({ browser, server }) => {
  ({ straightToTheMenu: straight, tour } = await timesOfDay(browser, server.url));
});

// Runs in the page before its own scripts: every screen the program hands
// the page (all its bytes), every caption with what the box under the
// screen showed right after it, and when the program waits for a key.
function watch() {
  const seen = (window.__seen = { frames: [], captions: [], waitingForKey: false });
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set(m) {
      module = m;
      const chato = m && m.chato;
      if (!chato || chato.watched) return;
      chato.watched = true;
      const { present, caption, wait } = chato;
      chato.present = (packed, ...rest) => {
        seen.frames.push(Array.from(packed).join(','));
        present(packed, ...rest);
      };
      chato.caption = (atMs, original, english) => {
        caption(atMs, original, english);
        const box = document.getElementById('captions');
        const last = box.querySelector('p:last-child');
        seen.captions.push({
          atMs,
          original,
          english,
          shown: !box.hidden && last ? last.textContent : null,
          lang: box.lang,
        });
      };
      chato.wait = async (deadline, untilKey) => {
        seen.waitingForKey = untilKey;
        await wait(deadline, untilKey);
        seen.waitingForKey = false;
      };
    },
  });
}

async function openPage(url, time, speed) {
  const page = await site.browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  await page.evaluateOnNewDocument(freezeClock, time, speed);
  await page.evaluateOnNewDocument(watch);
  await page.goto(url, { waitUntil: 'load' });
  page.errors = errors;
  return page;
}

const waitForText = (page, text, timeout = 30000) =>
  page.waitForFunction((t) => document.getElementById('screen-text').textContent.includes(t), { timeout }, text);

async function setSubtitles(page, on) {
  const pressed = await page.$eval('#subtitles', (e) => e.getAttribute('aria-pressed') === 'true');
  if (pressed !== on) await page.click('#subtitles');
  assert.equal(await page.$eval('#subtitles', (e) => e.getAttribute('aria-pressed')), String(on));
}

// The whole tour (tests/data/whole_tour.txt), each key when the program asks.
async function runTheTour(subtitles) {
  const [pianoDraw] = await drawsAfter(site.browser, site.server.url, tour.seed, 35);
  const speed = 20;
  const page = await openPage(`${site.server.url}?nodisk`, tour, speed);
  await setSubtitles(page, subtitles);
  await page.click('#power-button');
  for (const [i, step] of wholeTour(pianoDraw + 10).entries()) {
    if (typeof step === 'object') {
      await waitForText(page, 'TARADO');
      await new Promise((resolve) => setTimeout(resolve, step.after / speed));
      await page.keyboard.press(step.key);
      continue;
    }
    const taken = await page.evaluate(() => window.Module._chato_keys_taken());
    await page
      .waitForFunction(() => window.__seen.waitingForKey, { timeout: 30000, polling: 5 })
      .catch((e) => {
        throw new Error(`key ${i} (${JSON.stringify(step)}) never asked for: ${e.message}`);
      });
    await page.keyboard.press(step === '\r' ? 'Enter' : step);
    await page.waitForFunction((n) => window.Module._chato_keys_taken() > n, { timeout: 30000, polling: 5 }, taken);
  }
  await page.waitForSelector('#restart:not([hidden])', { timeout: 30000 });
  const seen = await page.evaluate(() => window.__seen);
  const heard = await page.$eval('#said p', (p) => ({ lang: p.lang, text: p.textContent })).catch(() => null);
  assert.deepEqual(page.errors, []);
  await page.close();
  return { ...seen, heard };
}

test(
  'Legendas: the whole tour with an English caption for every line, on a screen as it is without',
  fastTourWithSound,
  async (t) => {
    const withThem = await runTheTour(true);
    const without = await runTheTour(false);
    await t.test('every line the computer wrote came with its English, and the box under the screen showed it', () => {
      assert.ok(withThem.captions.length > 200, `${withThem.captions.length} lines`);
      const untranslated = withThem.captions.filter((c) => !c.english).map((c) => c.original);
      assert.deepEqual(untranslated, []);
      const unshown = withThem.captions.filter((c) => c.shown !== c.english);
      assert.deepEqual(unshown, []);
      assert.equal(withThem.captions[0].lang, 'en');
      assert.ok(withThem.captions.some((c) => c.english === 'Pick another subject, you pervert:'));
      assert.equal(withThem.heard?.lang, 'en', 'the screen reader hears the English');
    });
    await t.test('the screens the page was handed are the same bytes with the subtitles as without', () => {
      assert.deepEqual(new Set(withThem.frames), new Set(without.frames));
      assert.ok(
        without.captions.every((c) => c.shown === null),
        'no caption shown with them off'
      );
    });
  }
);

test('the choice is remembered, and a shared link carries it to a page that never chose', async () => {
  const page = await openPage(site.server.url, straight, 4);
  await setSubtitles(page, true);
  await page.click('#power-button');
  await waitForText(page, 'Me diga qual e o seu nome');
  await page.waitForFunction(() =>
    document.getElementById('captions').textContent.includes('Tell me your name, kiddo ->')
  );
  assert.equal(await page.$eval('#captions', (e) => e.lang), 'en');
  await page.keyboard.type('Rodolfo');
  await page.keyboard.press('Enter');
  await waitForText(page, MENU);
  const next = await site.browser.newPage();
  await next.goto(site.server.url, { waitUntil: 'load' });
  assert.equal(await next.$eval('#subtitles', (e) => e.getAttribute('aria-pressed')), 'true', 'remembered');
  await next.close();
  await page.click('#share');
  await page.waitForSelector('#share-link:not([hidden])');
  const link = await page.$eval('#share-link', (e) => e.value);
  assert.match(link, /#r=[^&]+&sub=en$/);
  // A friend's browser: nothing chosen there.
  await setSubtitles(page, false);
  assert.doesNotMatch(await page.evaluate(() => window.chato.replayLink()), /sub=en/);
  assert.deepEqual(page.errors, []);
  await page.close();

  const friend = await openPage(link, straight, 4);
  // The program reads the link once it has loaded, and turns them on.
  await friend.waitForFunction(() => document.getElementById('subtitles').getAttribute('aria-pressed') === 'true');
  await friend.click('#power-button');
  await friend.waitForFunction(() => document.getElementById('captions').textContent.includes('Rodolfo'), {
    timeout: 30000,
  });
  assert.equal(await friend.$eval('#captions', (e) => e.hidden), false);
  assert.deepEqual(friend.errors, []);
  await friend.close();
});

function parseVtt(text) {
  const ms = (t) => {
    const [h, m, s] = t.split(':');
    return (Number(h) * 3600 + Number(m) * 60 + Number(s)) * 1000;
  };
  assert.ok(text.startsWith('WEBVTT\n'), text.slice(0, 40));
  return text
    .split('\n\n')
    .slice(1)
    .filter(Boolean)
    .map((block) => {
      const [times, ...lines] = block.trim().split('\n');
      const [start, end] = times.split(' --> ').map(ms);
      return { start, end, lines };
    });
}

test(
  "the video comes with its subtitles as WebVTT, each cue at its line's moment",
  chromiumOnly('MediaRecorder films the canvas'),
  async () => {
    const page = await openPage(site.server.url, straight, 1);
    await setSubtitles(page, true);
    await page.click('#power-button');
    await waitForText(page, 'Me diga qual e o seu nome');
    await page.keyboard.type('Rodolfo');
    await page.keyboard.press('Enter');
    await waitForText(page, MENU);
    const before = await page.evaluate(() => window.__seen.captions.length);
    const vtt = await page.evaluate(async () => {
      await window.chato.exportVideo();
      return window.chato.videoSubtitles();
    });
    const filmed = (await page.evaluate(() => window.__seen.captions)).slice(before);
    const cues = parseVtt(vtt);
    // Lines written at the same moment are one cue.
    const groups = [];
    for (const c of filmed) {
      const last = groups[groups.length - 1];
      if (last && Math.round(last.atMs) === Math.round(c.atMs)) last.lines.push(c.english);
      else groups.push({ atMs: c.atMs, lines: [c.english] });
    }
    assert.deepEqual(
      cues.map((c) => c.lines),
      groups.map((g) => g.lines)
    );
    assert.ok(cues.length >= 5, `${cues.length} cues`);
    for (let i = 1; i < cues.length; ++i) {
      assert.ok(Math.abs(cues[i].start - cues[0].start - (groups[i].atMs - groups[0].atMs)) <= 2, `cue ${i}`);
      assert.equal(cues[i - 1].end, cues[i].start);
    }
    assert.ok(cues[0].start >= 0 && cues[0].start < 5000, `the first cue at ${cues[0].start} ms`);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
);
