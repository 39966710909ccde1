// The page's keyboard in a real browser: keys typed at the switch-on kept
// while the program loads, buttons that never keep the keyboard, and the
// one answer for characters outside the code page. Each case in a context
// of its own (its own storage, no service worker), in Debian's chromium.
// Usage: node --test keys.test.mjs (SITE_DIR names the built site folder).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { chromiumOnly, timesOfDay, useSite } from './browser.mjs';
import { freezeClock, screenHas } from './script.mjs';

const siteDir = process.env.SITE_DIR;
assert.ok(siteDir, 'SITE_DIR must name the built site');

let frozen; // the opening's remark 3 and its echo, then the menu
const site = useSite(siteDir, async ({ browser }) => {
  ({ straightToTheMenu: frozen } = await timesOfDay(browser, site.server.url));
});

// A page in a fresh context; with `wasmLateMs`, chato.wasm answers that late.
async function openPage({ wasmLateMs = 0 } = {}) {
  const context = await site.browser.createBrowserContext();
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => m.type() === 'error' && problems.push(m.text()));
  await page.setViewport({ width: 1280, height: 800 });
  await page.evaluateOnNewDocument(freezeClock, frozen);
  if (wasmLateMs > 0) {
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (request.url().endsWith('/chato.wasm')) setTimeout(() => request.continue(), wasmLateMs);
      else request.continue();
    });
  }
  await page.goto(site.server.url, { waitUntil: 'load' });
  return { page, problems, close: () => context.close() };
}

const nameLine = (page) => page.evaluate(() => document.getElementById('screen-text').textContent.split('\n')[3]);

test('keys typed at the switch-on reach the program whole and in order, however late it loads', async () => {
  for (const wasmLateMs of [0, 2000]) {
    const { page, problems, close } = await openPage({ wasmLateMs });
    const loaded = await page.evaluate(() => Boolean(window.Module?.calledRun));
    if (wasmLateMs > 0) assert.equal(loaded, false, 'the program is still on its way');
    // At the click, without waiting for anything.
    await page.click('#power-button');
    await page.keyboard.type('Ana');
    await page.keyboard.press('Enter');
    await screenHas(page, 'Ana e um nome ridiculo, com certeza.');
    assert.equal(
      await nameLine(page),
      'Me diga qual e o seu nome, meu filho ->Ana',
      `chato.wasm ${wasmLateMs} ms late`
    );
    await screenHas(page, '[0,1,2,3,4,5,6]?');
    assert.deepEqual(problems, []);
    await close();
  }
});

test('a button pressed never keeps the keyboard: Space and Enter reach the program', async () => {
  const { page, problems, close } = await openPage();
  await page.click('#power-button');
  await screenHas(page, 'meu filho ->');
  const pressed = () => page.$eval('#mute', (e) => e.getAttribute('aria-pressed'));
  const focused = () => page.evaluate(() => document.activeElement.id);
  // With the mouse: the sound goes off, the focus stays where typing goes.
  await page.click('#mute');
  assert.equal(await pressed(), 'true');
  assert.equal(await focused(), 'keyboard');
  await page.keyboard.type('Ana Maria');
  await screenHas(page, 'meu filho ->Ana Maria');
  // From the keyboard: Tab to the button, Enter presses it, and the focus
  // comes back.
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'mute');
  await page.keyboard.press('Enter');
  assert.equal(await pressed(), 'false');
  assert.equal(await focused(), 'keyboard');
  await page.keyboard.press('Enter');
  await screenHas(page, 'Ana Maria e um nome ridiculo, com certeza.');
  assert.equal(await pressed(), 'false', "the Enter was the program's, not the button's");
  assert.deepEqual(problems, []);
  await close();
});

test(
  'characters outside the code page: letters spelled, the rest dropped, accents joined',
  chromiumOnly("a whole text handed to the page at once, as CDP's Input.insertText does"),
  async () => {
    const { page, problems, close } = await openPage();
    await page.click('#power-button');
    await screenHas(page, 'meu filho ->');
    // As a phone's keyboard or an input method hands text to the typing
    // field, and as keys.
    const cases = [
      ['\u0141od\u017a', 'Lodz'],
      ['Ana\u{1F600}', 'Ana'],
      ['Jose\u0301', 'José'],
    ];
    for (const [typed, shown] of cases) {
      await page.keyboard.sendCharacter(typed);
      await screenHas(page, `meu filho ->${shown}`);
      assert.equal(await nameLine(page), `Me diga qual e o seu nome, meu filho ->${shown}`, JSON.stringify(typed));
      await page.keyboard.press('Escape');
      await page.waitForFunction(
        () => document.getElementById('screen-text').textContent.split('\n')[3].endsWith('->'),
        { polling: 50 }
      );
    }
    await page.keyboard.type('\u0141');
    await screenHas(page, 'meu filho ->L');
    assert.deepEqual(problems, []);
    await close();
  }
);
