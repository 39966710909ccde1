// A browser without one of the parts the page needs (WebAssembly, the
// audio worklet, the screen's font, the service worker): the page names the
// part this browser lacks in its own words, and runs what it can; and a
// page over plain http, whose browser keeps parts from it, blames the
// address instead. Each part taken away in Debian's chromium before the
// page's scripts run.
// Usage: node --test features.test.mjs (SITE_DIR names the built site folder).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { useSite } from './browser.mjs';

const siteDir = process.env.SITE_DIR;
assert.ok(siteDir, 'SITE_DIR must name the built site');

const site = useSite(siteDir);

// Each part as a browser lacks it: `stub` runs before the page's scripts
// (or `block` names a file the browser cannot have); `said` is what the page
// must say, and `runs` whether the program still starts.
const PARTS = [
  {
    part: 'WebAssembly',
    stub: () => {
      delete window.WebAssembly;
    },
    said: /não tem WebAssembly.*não pode ligar/,
    runs: false,
  },
  {
    part: 'the audio worklet',
    stub: () => {
      delete window.AudioWorkletNode;
      delete window.AudioWorklet;
    },
    said: /não tem AudioWorklet.*sem som/,
    runs: true,
  },
  {
    part: 'the font',
    block: 'chato.font',
    said: /fonte da tela \(chato\.font\).*fonte do sistema/,
    runs: true,
  },
  {
    part: 'the service worker',
    stub: () => {
      delete Navigator.prototype.serviceWorker;
    },
    said: /sem internet \(service worker\)/,
    runs: true,
  },
  {
    // What a browser does to a page over plain http from another machine.
    part: 'https, for the audio worklet and the service worker',
    stub: () => {
      Object.defineProperty(window, 'isSecureContext', { value: false });
      delete window.AudioWorkletNode;
      delete window.AudioWorklet;
      delete Navigator.prototype.serviceWorker;
    },
    said: /não veio por https.*AudioWorklet.*sem som.*não veio por https.*service worker/,
    runs: true,
  },
];

test('each part the browser lacks is named, and the rest runs', async (t) => {
  for (const { part, stub, block, said, runs } of PARTS) {
    await t.test(part, async () => {
      const context = await site.browser.createBrowserContext();
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
      await page.setViewport({ width: 1280, height: 800 });
      if (stub) await page.evaluateOnNewDocument(stub);
      if (block) {
        await page.setRequestInterception(true);
        page.on('request', (request) => (request.url().endsWith(`/${block}`) ? request.abort() : request.continue()));
      }
      await page.goto(site.server.url, { waitUntil: 'load' });
      await page.waitForFunction(() => document.getElementById('problem').textContent !== '', {
        timeout: 10000,
        polling: 50,
      });
      if (runs) {
        await page.click('#power-button');
        await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('meu filho ->'), {
          timeout: 20000,
          polling: 50,
        });
        // The prompt is drawn: its row on the canvas holds more than one colour.
        const colours = await page.evaluate(() => {
          const data = document
            .getElementById('screen')
            .getContext('2d')
            .getImageData(0, 3 * 16, 640, 16).data;
          const seen = new Set();
          for (let i = 0; i < data.length; i += 4) seen.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
          return seen.size;
        });
        assert.ok(colours > 1, `${part}: the prompt is on the screen`);
      } else {
        assert.equal(
          await page.$eval('#power-button', (b) => b.disabled),
          true,
          `${part}: the switch cannot be pressed`
        );
        // Neither a key nor a click on the screen switches it on.
        await page.keyboard.press('a');
        await page.click('#power');
        assert.equal(
          await page.$eval('#power', (p) => p.hidden),
          false,
          `${part}: the switch stays, with the reason beside it`
        );
      }
      const problem = await page.$eval('#problem', (e) => e.textContent);
      assert.match(problem, said, `${part}: ${problem}`);
      assert.doesNotMatch(problem, /parou ao começar/, `${part}: not the start's failure`);
      // The only part missing is the one named, and the browser is blamed
      // only where it lacks the part.
      for (const other of PARTS.filter((p) => p.part !== part))
        assert.doesNotMatch(problem, other.said, `${part}: ${problem}`);
      if (part.startsWith('https')) assert.doesNotMatch(problem, /Este navegador/, `${part}: ${problem}`);
      assert.deepEqual(errors, [], part);
      await context.close();
    });
  }
});
