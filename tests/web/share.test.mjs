// Sharing in the browser: a run's "Compartilhar" link opened in another
// page under another time of day replays the same screens and tones, &t=
// starts at a later moment, a record made by the terminal replays in the
// page, and a bad link is refused with a note before a live program.
// Usage: node --test share.test.mjs (SITE_DIR names the built site folder).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { chromiumOnly, timesOfDay, useSite } from './browser.mjs';
import { freezeClock, waitForText } from './script.mjs';
import { openWatched } from './watch.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const siteDir = process.env.SITE_DIR;
assert.ok(siteDir, 'SITE_DIR must name the built site');
const SPEED = 4;
const MENU = '[0,1,2,3,4,5,6]?';

let straight;

const openPage = (url, time) => openWatched(site.browser, url, time, SPEED);
const seen = (page) => page.evaluate(() => window.__seen);

const site = useSite(siteDir, async ({ browser }) => {
  ({ straightToTheMenu: straight } = await timesOfDay(browser, site.server.url));
});

const elsewhere = { hours: 3, minute: 4, second: 5, hundredth: 6 };

test('a run shared, then replayed in another page at another time of day, then the visitor goes on', async (t) => {
  const live = await openPage(site.server.url, straight);
  await live.click('#power-button');
  await waitForText(live, 'Me diga qual e o seu nome');
  assert.equal(
    await live.$eval('#share', (e) => getComputedStyle(e).visibility),
    'visible',
    'Compartilhar is there once switched on'
  );
  await live.keyboard.type('Rodolfo');
  await live.keyboard.press('Enter');
  await waitForText(live, MENU);
  // A while at the menu: a stretch of the run where nothing changes, for &t=.
  await new Promise((resolve) => setTimeout(resolve, 3000));
  await live.keyboard.press('5');
  await waitForText(live, 'TARADO');
  await new Promise((resolve) => setTimeout(resolve, 400));
  await live.keyboard.press('x');
  await live.waitForFunction(
    (m) =>
      window.__seen.frames.filter((f) => f.includes(m)).length >= 2 &&
      document.getElementById('screen-text').textContent.includes(m),
    { timeout: 30000 },
    MENU
  );
  await new Promise((resolve) => setTimeout(resolve, 300));

  await live.click('#share');
  await live.waitForSelector('#share-link:not([hidden])');
  const link = await live.$eval('#share-link', (e) => e.value);
  assert.equal(await live.evaluate(() => window.chato.replayLink()), link);
  assert.ok(link.startsWith(`${site.server.url}#r=`), link);
  assert.ok(link.length <= 2048, `a link of ${link.length} bytes`);
  const recorded = await seen(live);
  assert.deepEqual(live.errors, []);
  await live.close();

  const replay = await openPage(link, elsewhere);
  await replay.click('#power-button');
  await t.test('the same screens in the same order, and the same tones, without a key typed', async () => {
    await replay.waitForFunction((n) => window.__seen.frames.length >= n, { timeout: 60000 }, recorded.frames.length);
    const replayed = await seen(replay);
    assert.deepEqual(replayed.frames.slice(0, recorded.frames.length), recorded.frames);
    assert.deepEqual(replayed.tones.slice(0, recorded.tones.length), recorded.tones);
    // Still replaying, or the record has just run out: the status says which.
    assert.match(
      await replay.$eval('#share-status', (e) => e.textContent),
      /Repetindo a conversa do link|A conversa compartilhada acabou aqui/
    );
  });
  await t.test("then the keyboard is the visitor's", async () => {
    await replay.waitForFunction(() => window.Module._chato_replaying() !== 1, { timeout: 30000 });
    // At the menu nothing is drawn until a key comes: a new frame is the key taken.
    const frames = await replay.evaluate(() => window.__seen.frames.length);
    await replay.keyboard.press('1');
    await replay.waitForFunction((n) => window.__seen.frames.length > n, { timeout: 30000 }, frames);
  });
  assert.deepEqual(replay.errors, []);
  await replay.close();

  await t.test("&t= runs ahead silently and lands on that moment's screen, then plays on", async () => {
    // The program's timeline starts with its first screen; the moment is
    // seconds into the wait at the menu.
    const origin = recorded.frameAt[0];
    const menu = recorded.frames.findIndex((f) => f.includes(MENU));
    const seconds = Math.floor((recorded.frameAt[menu] - origin) / 1000) + 6;
    const at = origin + seconds * 1000;
    const showing = recorded.frameAt.findLastIndex((when) => when <= at);
    assert.ok(recorded.frames[showing].includes(MENU));
    const late = await openPage(`${link}&t=${seconds}`, elsewhere);
    await late.click('#power-button');
    const rest = recorded.frames.length - showing;
    await late.waitForFunction((n) => window.__seen.frames.length >= n, { timeout: 60000 }, rest);
    const { frames, tones } = await seen(late);
    assert.deepEqual(frames.slice(0, rest), recorded.frames.slice(showing));
    const after = recorded.tones.filter((hz, i) => recorded.toneAt[i] > at);
    assert.deepEqual(tones.slice(0, after.length), after, 'nothing sounded before the moment');
    await late.close();
  });
});

test('a record made in the terminal replays in the page', async () => {
  const text = readFileSync(join(here, '../data/records/b1-format1-terminal-break.txt'), 'utf8').trim();
  const page = await openPage(`${site.server.url}#r=${text}`, elsewhere);
  await page.click('#power-button');
  await waitForText(page, 'Rodolfo');
  await waitForText(page, MENU);
  // The terminal's run ended with a Ctrl+C: there the replay hands the
  // keyboard over instead.
  await page.waitForFunction(() => window.Module._chato_replaying() === 2, { timeout: 30000 });
  assert.ok(!(await page.$eval('#screen-text', (e) => e.textContent)).includes('^C'));
  await page.keyboard.type('2');
  await waitForText(page, 'comida');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// What the recorded machine said travels with the record: this page's own
// name for the computer (the site's host) never shows.
const computerNamed = readFileSync(join(here, '../data/records/b1-format2-computer-name.txt'), 'utf8').trim();

test('a record of a computer named VM says VM in the page', async () => {
  const page = await openPage(`${site.server.url}#r=${computerNamed}`, elsewhere);
  await page.click('#power-button');
  await waitForText(page, 'Pois meu nome e o volume VM');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// A link opened in a tab that shows the site already changes only the
// fragment: at the power screen the switch-on replays it; during a run
// the visitor is asked, and a yes replays it at once.
test('a link that arrives in an open page is taken, at the power screen and during a run', async () => {
  const page = await openPage(site.server.url, elsewhere);
  await page.waitForFunction(() => window.Module && window.Module._chato_take_link);
  await page.evaluate((text) => {
    window.location.hash = `#r=${text}`;
  }, computerNamed);
  await page.waitForFunction(() =>
    /Conversa compartilhada, \d+ s/.test(document.getElementById('power-hint').textContent)
  );
  await page.click('#power-button');
  await waitForText(page, 'Pois meu nome e o volume VM');
  await waitForText(page, MENU);

  // Live now: the visitor answers the menu, then another link comes.
  page.on('dialog', (dialog) => dialog.accept());
  await page.keyboard.type('0');
  await waitForText(page, 'que time e teu');
  await page.evaluate((text) => {
    window.location.hash = `#t=0&r=${text}`;
  }, computerNamed);
  await page.waitForFunction(() => !document.getElementById('screen-text').textContent.includes('que time e teu'));
  await waitForText(page, 'Pois meu nome e o volume VM');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// A record of another behaviour is never replayed wrong: refused, and
// where the site keeps that behaviour's own build (behaviour/N/), the
// visitor is sent there with the link.
test(
  'a record of another behaviour goes to the build the site keeps for it',
  chromiumOnly("CDP's request interception past the service worker"),
  async () => {
    const bytes = Buffer.from(computerNamed, 'base64url');
    bytes[3] = 7;
    const other = bytes.toString('base64url');
    const page = await site.browser.newPage();
    // The site's service worker would fetch past the stand-in build.
    await page.setBypassServiceWorker(true);
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      const { pathname } = new URL(request.url());
      if (pathname === '/behaviour/7/chato.wasm') request.respond({ status: 200, body: '' });
      else if (pathname === '/behaviour/7/')
        request.respond({ status: 200, contentType: 'text/html', body: '<title>kept</title>' });
      else request.continue();
    });
    await page.goto(`${site.server.url}?nodisk#r=${other}`, { waitUntil: 'load' });
    await page.waitForFunction(() => document.title === 'kept', { timeout: 30000 });
    const url = new URL(page.url());
    assert.equal(url.pathname, '/behaviour/7/');
    assert.equal(url.search, '?nodisk');
    assert.equal(url.hash, `#r=${other}`);
    await page.close();

    // Where the site keeps none, the page says what made it and starts live.
    const alone = await openPage(`${site.server.url}#r=${other}`, straight);
    await alone.click('#power-button');
    await waitForText(alone, 'Me diga qual e o seu nome');
    assert.match(await alone.$eval('#share-status', (e) => e.textContent), /versao mais nova do chato/);
    await alone.close();
  }
);

test('a bad link is refused with a note, and the computer starts live', async () => {
  const page = await openPage(`${site.server.url}#r=isto-nao-e-nada&t=5`, straight);
  await page.click('#power-button');
  await waitForText(page, 'Me diga qual e o seu nome');
  assert.match(await page.$eval('#share-status', (e) => e.textContent), /não trouxe uma conversa/);
  await page.keyboard.type('Zeca');
  await waitForText(page, 'Zeca');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Baixar vídeo: the run replayed from its start as a video with a picture and a sound track, one at a time', async () => {
  const page = await openWatched(site.browser, site.server.url, straight, 1);
  await page.click('#power-button');
  await waitForText(page, 'Me diga qual e o seu nome');
  await page.keyboard.type('Rodolfo');
  await page.keyboard.press('Enter');
  await waitForText(page, MENU);
  assert.equal(await page.$eval('#video', (e) => getComputedStyle(e).visibility), 'visible');
  // The run to its last screen: what the replay must show all of.
  const ran = await page.evaluate((m) => {
    const { frames, frameAt } = window.__seen;
    return (frameAt[frames.findIndex((f) => f.includes(m))] - frameAt[0]) / 1000;
  }, MENU);
  const video = await page.evaluate(async () => {
    // A second call while the first films is refused at once, with the reason.
    const filming = window.chato.exportVideo();
    const second = await window.chato.exportVideo().then(
      () => 'a second video',
      (e) => e.message
    );
    const blob = await filming;
    const head = String.fromCharCode(...new Uint8Array(await blob.slice(0, 8000).arrayBuffer()));
    const element = document.createElement('video');
    element.muted = true;
    element.src = URL.createObjectURL(blob);
    await new Promise((resolve) => {
      element.onloadedmetadata = resolve;
    });
    // A recording made live says its length only once read to the end.
    if (!Number.isFinite(element.duration)) {
      element.currentTime = 1e9;
      await new Promise((resolve) => {
        element.ondurationchange = resolve;
      });
    }
    const mp4 = blob.type.startsWith('video/mp4');
    return {
      second,
      type: blob.type,
      duration: element.duration,
      picture: mp4 ? head.includes('vide') : /V_VP[89]|V_AV1/.test(head),
      sound: mp4 ? head.includes('soun') : head.includes('A_OPUS'),
    };
  });
  assert.match(video.second, /já está sendo gravado/);
  assert.match(video.type, /^video\/(mp4|webm)/);
  assert.ok(video.picture, 'a picture track');
  assert.ok(video.sound, 'a sound track');
  assert.ok(video.duration >= ran - 0.5, `a video of ${video.duration} s for a run of ${ran} s`);
  // The replay ended at the record's end: the menu is there, the keyboard the visitor's.
  await waitForText(page, MENU);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('on a phone Compartilhar hands the link to the share sheet, and shows it too', async () => {
  const page = await site.browser.newPage();
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(navigator, 'share', {
      configurable: true,
      value: async (data) => {
        window.__shared = data;
      },
    });
  });
  await page.evaluateOnNewDocument(freezeClock, straight, SPEED);
  await page.goto(`${site.server.url}?nodisk`, { waitUntil: 'load' });
  await page.click('#power-button');
  await waitForText(page, 'Me diga qual e o seu nome');
  await page.keyboard.type('Zeca');
  await waitForText(page, 'Zeca');
  await page.click('#share');
  await page.waitForFunction(() => window.__shared, { timeout: 10000 });
  const { shared, field, link } = await page.evaluate(async () => ({
    shared: window.__shared,
    field: document.getElementById('share-link').value,
    link: await window.chato.replayLink(),
  }));
  assert.equal(shared.url, field);
  assert.equal(link, field, 'the program waited meanwhile: the same link');
  // The site's own address, its query kept; the record only in the fragment.
  assert.ok(field.startsWith(`${site.server.url}?nodisk#r=`), field);
  await page.close();
});
