// The English subtitles in the page: "Legendas" shows, under a screen left
// exactly as it is without them, the English of every line the computer
// writes through the whole tour; the choice is remembered, a shared link
// carries it (&sub=en), the screen reader hears the English, and a video
// comes with its subtitles as WebVTT, timed as the lines were written.
// Usage: node --test subtitles.test.mjs (SITE_DIR names the built site folder).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { chromiumOnly, drawsAfter, fastTourWithSound, timesOfDay, useSite, wholeTour } from './browser.mjs';
import { typeTheTour, waitForText, watchKeys } from './script.mjs';
import { openWatched } from './watch.mjs';

const siteDir = process.env.SITE_DIR;
assert.ok(siteDir, 'SITE_DIR must name the built site');
const MENU = '[0,1,2,3,4,5,6]?';

let straight;
let tour;
const site = useSite(siteDir, async ({ browser, server }) => {
  ({ straightToTheMenu: straight, tour } = await timesOfDay(browser, server.url));
});

// Every screen the program hands the page is kept with all its bytes.
const openPage = (url, time, speed) => openWatched(site.browser, url, time, speed, { bytes: true });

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
  await page.evaluate(watchKeys);
  await page.click('#power-button');
  await typeTheTour(page, wholeTour(pianoDraw + 10), speed);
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
      assert.deepEqual(new Set(withThem.frameBytes), new Set(without.frameBytes));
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
