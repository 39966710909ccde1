// The page for every visitor: a phone with only its touch screen and its
// virtual keyboard, windows of every shape, a screen reader, a page at
// rest, no network, a double-click on index.html, and a site with a file
// missing. The built site in the engine CHATO_BROWSER names, as in
// e2e.test.mjs; phones, window shapes, offline and JavaScript off need
// Chromium's emulation.
// Usage: node --test page.test.mjs (SITE_DIR names the built site folder).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { chromiumOnly, engine, launchBrowser, serveSite, timesOfDay } from './browser.mjs';
import { pcFacts, synthRate } from './facts.mjs';
import { freezeClock, screenHas } from './script.mjs';

const siteDir = process.env.SITE_DIR;
const sourceDir = join(dirname(fileURLToPath(import.meta.url)), '../..');
assert.ok(siteDir, 'SITE_DIR must name the built site');
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const PHONE_LANDSCAPE = {
  width: 844,
  height: 390,
  deviceScaleFactor: 3,
  isMobile: true,
  hasTouch: true,
  isLandscape: true,
};
const DESKTOP = { width: 1280, height: 800 };

let browser;
let server;
let frozen; // the opening's remark 3 and its echo, then the menu

before(async () => {
  server = await serveSite(siteDir);
  browser = await launchBrowser();
  ({ straightToTheMenu: frozen } = await timesOfDay(browser, server.url));
});
after(async () => {
  await browser?.close();
  server?.stop();
});

// Runs before the page's scripts, after the clock is frozen: every
// animation frame asked for and every rectangle handed to the canvas
// counted, the layout shifts summed and the keydowns seen.
function instrument() {
  const seen = (window.__seen = { frames: 0, puts: [], shift: 0, keydowns: [] });
  const requestFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (f) => {
    ++seen.frames;
    return requestFrame(f);
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, ...rect) {
    seen.puts.push(rect.length ? rect : [0, 0, image.width, image.height]);
    return put.call(this, image, x, y, ...rect);
  };
  if (PerformanceObserver.supportedEntryTypes?.includes('layout-shift')) {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) seen.shift += entry.value;
    }).observe({ type: 'layout-shift', buffered: true });
  }
  window.addEventListener('keydown', (e) => seen.keydowns.push(e.key), true);
}

async function openPage(viewport, url = server.url) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => m.type() === 'error' && problems.push(m.text()));
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(freezeClock, frozen);
  await page.evaluateOnNewDocument(instrument);
  await page.goto(url, { waitUntil: 'load' });
  return { page, problems };
}

async function noAccessibilityViolations(page, when) {
  await page.addScriptTag({ content: axeSource });
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
    });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  assert.deepEqual(violations, [], when);
}

test(
  'a phone, touch only: switched on by a tap, a name and answers from its keyboard, a topic',
  chromiumOnly("touch emulation and CDP's input methods"),
  async () => {
    const { page, problems } = await openPage(PHONE);
    const cdp = await page.createCDPSession();
    await noAccessibilityViolations(page, 'a phone, switched off');
    await page.tap('#power-button');
    await screenHas(page, 'meu filho ->');
    assert.equal(
      await page.evaluate(() => document.activeElement.id),
      'keyboard',
      'the typing field has the focus, so the keyboard opens'
    );
    assert.equal(await page.$eval('#pc-keys', (e) => getComputedStyle(e).display), 'flex', 'the on-screen keys show');

    // A word as an input method composes it, then the committed text: typed once.
    await cdp.send('Input.imeSetComposition', { text: 'Z', selectionStart: 1, selectionEnd: 1 });
    await cdp.send('Input.imeSetComposition', { text: 'Zé', selectionStart: 2, selectionEnd: 2 });
    await cdp.send('Input.insertText', { text: 'Zé' });
    await screenHas(page, 'meu filho ->Zé');
    // The on-screen Esc: the line editor's Esc empties the typed line.
    await page.tap('#pc-keys [data-key="Escape"]');
    await page.waitForFunction(() => document.getElementById('screen-text').textContent.split('\n')[3].endsWith('->'));
    assert.equal(
      await page.evaluate(() => document.activeElement.id),
      'keyboard',
      'an on-screen key keeps the keyboard open'
    );
    await cdp.send('Input.insertText', { text: 'Josx' });
    await screenHas(page, 'meu filho ->Josx');
    // Backspace from the virtual keyboard on an empty field.
    await page.evaluate(() => {
      const field = document.getElementById('keyboard');
      field.dispatchEvent(
        new InputEvent('beforeinput', { inputType: 'deleteContentBackward', bubbles: true, cancelable: true })
      );
    });
    await cdp.send('Input.insertText', { text: 'é' });
    await screenHas(page, 'meu filho ->José');
    await cdp.send('Input.insertText', { text: '\n' });
    await screenHas(page, 'José e um nome ridiculo, com certeza.');

    await test('the log tells a screen reader the new line, and only that', async () => {
      await page.waitForFunction(
        () => document.getElementById('said').textContent.includes('José e um nome ridiculo, com certeza.'),
        { timeout: 5000, polling: 50 }
      );
      const said = await page.$eval('#said', (e) => ({ text: e.textContent, children: e.children.length }));
      assert.equal(said.children, 1, 'it holds the latest');
      assert.doesNotMatch(
        said.text,
        /Hoje nao estou afim|Eu sou um computador/,
        'lines heard before are not heard again'
      );
    });

    await screenHas(page, '[0,1,2,3,4,5,6]?');
    await noAccessibilityViolations(page, 'a phone, at the menu');
    await cdp.send('Input.insertText', { text: '5' });
    await screenHas(page, 'TARADO!!!');
    // The on-screen break key: the program ends as for Ctrl+C.
    await page.tap('#pc-keys [data-key="Break"]');
    await page.waitForSelector('#restart:not([hidden])', { timeout: 10000 });
    assert.match(await page.$eval('#status', (e) => e.textContent), /255/);
    const keydowns = await page.evaluate(() => window.__seen.keydowns);
    assert.deepEqual(keydowns, [], 'no keydown came: the phone typed everything');
    assert.deepEqual(problems, []);
    await page.close();
  }
);

test(
  'the screen fills every window, whole, at 16:10, clear of the controls, with no sideways scroll or shift',
  chromiumOnly('phone emulation and layout shifts'),
  async () => {
    // [window, the least share of its limiting side the screen fills]
    const windows = [
      [PHONE, 0.9],
      [PHONE_LANDSCAPE, 0.9],
      [{ width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true }, 0.9],
      // A phone whose open keyboard takes half of the page's height.
      [{ width: 390, height: 420, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, 0.9],
      [{ width: 1366, height: 657 }, 0.8],
      [{ width: 1280, height: 800 }, 0.8],
      [{ width: 1920, height: 1080 }, 0.8],
      [{ width: 800, height: 600 }, 0.8],
    ];
    for (const [viewport, least] of windows) {
      const name = `${viewport.width}x${viewport.height}`;
      const { page } = await openPage(viewport);
      const look = () =>
        page.evaluate(() => {
          const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
          const root = document.documentElement;
          return {
            screen: box('screen'),
            controls: box('controls'),
            width: root.clientWidth,
            height: root.clientHeight,
            scrollWidth: root.scrollWidth,
            shift: window.__seen.shift,
          };
        });
      const off = await look();
      await (viewport.hasTouch ? page.tap('#power-button') : page.click('#power-button'));
      await screenHas(page, 'meu filho ->');
      const on = await look();
      const { screen, controls } = on;
      assert.deepEqual(on.screen, off.screen, `${name}: the screen stays where it was painted first`);
      assert.equal(on.shift, 0, `${name}: no layout shift`);
      assert.ok(on.scrollWidth <= on.width, `${name}: no sideways scroll`);
      assert.ok(
        screen.left >= 0 && screen.top >= 0 && screen.right <= on.width + 0.5 && screen.bottom <= on.height + 0.5,
        `${name}: all of the screen in view`
      );
      const filled = Math.max(screen.width / on.width, screen.height / on.height);
      assert.ok(filled >= least, `${name}: the screen fills ${(filled * 100).toFixed(0)} % of the limiting side`);
      assert.ok(Math.abs(screen.width / screen.height - 1.6) < 0.01, `${name}: 16:10`);
      const overlap =
        controls.left < screen.right &&
        screen.left < controls.right &&
        controls.top < screen.bottom &&
        screen.top < controls.bottom;
      assert.ok(!overlap, `${name}: the controls are clear of the screen`);
      await page.close();
    }
  }
);

test("a desktop: no accessibility violations, Tab leads to the buttons, keys with the program's codes", async () => {
  const { page, problems } = await openPage(DESKTOP);
  await noAccessibilityViolations(page, 'a desktop, switched off');
  await page.click('#power-button');
  await screenHas(page, 'meu filho ->');
  assert.equal(
    await page.$eval('#pc-keys', (e) => getComputedStyle(e).display),
    'none',
    'no on-screen keys without touch'
  );
  await noAccessibilityViolations(page, 'a desktop, running');
  // The way to the buttons is said to a screen reader.
  const hint = await page.$eval(
    '#keyboard',
    (e) => document.getElementById(e.getAttribute('aria-describedby')).textContent
  );
  assert.match(hint, /Tab/);

  // Each key reaches the program's keyboard, which says what the page
  // takes from the browser: F11 is the program's and the browser's too,
  // the arrow only the program's. (Their codes: PageKeys' own tests.)
  const facts = await pcFacts(page);
  await page.evaluate(() => {
    window.__prevented = [];
    window.addEventListener('keydown', (e) => window.__prevented.push([e.key, e.defaultPrevented]));
  });
  const before = await page.evaluate(() => window.Module._chato_keys_taken());
  await page.keyboard.press('F11');
  await page.keyboard.press('ArrowLeft');
  await page.waitForFunction((n) => window.Module._chato_keys_taken() >= n + 4, { timeout: 5000, polling: 50 }, before);
  assert.deepEqual(await page.evaluate(() => window.__prevented), [
    ['F11', false],
    ['ArrowLeft', true],
  ]);

  // The page's basics, in the PC's colours as the program has them.
  const hex = (n) => `#${facts.colours[n].toString(16).padStart(6, '0')}`;
  const basics = await page.evaluate(async () => {
    const meta = (name) => document.querySelector(`meta[name="${name}"]`)?.content;
    const icon = await fetch(document.querySelector('link[rel="icon"]').href).then((r) => r.text());
    const manifest = await fetch(document.querySelector('link[rel="manifest"]').href).then((r) => r.json());
    return { title: document.title, description: meta('description'), theme: meta('theme-color'), icon, manifest };
  });
  assert.equal(basics.title, 'O computador chato');
  assert.ok(basics.description.length > 40, 'a description');
  assert.equal(basics.theme, hex(1));
  assert.equal(basics.manifest.theme_color, hex(1));
  assert.ok(
    basics.icon.startsWith('<svg') && basics.icon.includes(hex(1)) && basics.icon.includes(hex(14)),
    "an icon in the PC's blue and yellow"
  );
  assert.ok(basics.manifest.icons.length > 0 && basics.manifest.name);

  // Tab goes to the buttons and back, and typing reaches the program again.
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'mute');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'keyboard');
  await page.keyboard.type('Zeca');
  await screenHas(page, 'Zeca');
  assert.deepEqual(problems, []);
  await page.close();
});

// The browser's keys, each with the modifiers that make it (a Mac's with
// Meta), handed to the page as the browser hands them; the answer: the
// keys whose default the page prevented.
const BROWSERS_KEYS = [
  ['F5'],
  ['F11'],
  ['F12'],
  ['r', 'ctrl'],
  ['R', 'ctrl', 'shift'],
  ['l', 'ctrl'],
  ['t', 'ctrl'],
  ['T', 'ctrl', 'shift'],
  ['w', 'ctrl'],
  ['n', 'ctrl'],
  ['+', 'ctrl'],
  ['-', 'ctrl'],
  ['0', 'ctrl'],
  ['r', 'meta'],
  ['l', 'meta'],
  ['t', 'meta'],
  ['w', 'meta'],
  ['+', 'meta'],
  ['0', 'meta'],
  ['f', 'ctrl', 'meta'],
];
const prevented = (page, keys) =>
  page.evaluate(
    (keys) =>
      keys
        .filter(([key, ...modifiers]) => {
          const event = new KeyboardEvent('keydown', {
            key,
            bubbles: true,
            cancelable: true,
            ctrlKey: modifiers.includes('ctrl'),
            metaKey: modifiers.includes('meta'),
            shiftKey: modifiers.includes('shift'),
          });
          return !(document.activeElement || document.body).dispatchEvent(event);
        })
        .map((k) => k.join('+')),
    keys
  );

test("the browser's keys stay the browser's: at the switch, while the program runs, and after the end", async () => {
  const { page, problems } = await openPage(DESKTOP);
  await page.evaluate(async () => {
    while (!window.Module?.calledRun) await new Promise((r) => setTimeout(r, 20));
  });
  const poweredOff = () => page.$eval('#power', (e) => !e.hidden);
  // At the switch: none of them switches the computer on, nor is taken.
  assert.deepEqual(await prevented(page, BROWSERS_KEYS), [], 'at the switch');
  assert.equal(await poweredOff(), true, "a browser's key switched the computer on");
  // A key that types does.
  await page.keyboard.press('a');
  await screenHas(page, 'meu filho ->');
  // Running: the program may see them, the browser still acts.
  assert.deepEqual(await prevented(page, BROWSERS_KEYS), [], 'while the program runs');
  await page.keyboard.press('Escape');
  await page.keyboard.type('exit');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.getElementById('restart').hidden, { timeout: 20000, polling: 50 });
  // After the end, no key is the page's, not even one that types.
  assert.deepEqual(await prevented(page, [...BROWSERS_KEYS, ['a'], ['Escape']]), [], 'after the end');
  assert.equal(await page.$eval('#restart', (e) => e.hidden), false, 'a key started it again');
  assert.deepEqual(problems, []);
  await page.close();
});

test("at rest the page asks for no frames; the cursor and the blink redraw their own cells on the program's phases", async () => {
  const { page } = await openPage(DESKTOP);
  const facts = await pcFacts(page);
  await page.click('#power-button');
  await screenHas(page, 'meu filho ->');
  await page.keyboard.type('Zeca');
  await page.keyboard.press('Enter');
  await screenHas(page, '[0,1,2,3,4,5,6]?', 30000);
  await page.waitForFunction(() => document.getElementById('said').textContent.includes('[0,1,2,3,4,5,6]?'), {
    timeout: 5000,
    polling: 50,
  });
  // The menu waits: the screen stands, only the cursor blinks.
  const before = await page.evaluate(() => ({ frames: window.__seen.frames, puts: window.__seen.puts.length }));
  await page.waitForFunction((n) => window.__seen.puts.length >= n + 6, { timeout: 10000, polling: 50 }, before.puts);
  const rest = await page.evaluate(
    (n) => ({ frames: window.__seen.frames, puts: window.__seen.puts.slice(n) }),
    before.puts
  );
  assert.equal(rest.frames, before.frames, 'no animation frame asked for at rest');
  assert.ok(
    rest.puts.every(([x, y, w, h]) => w === 8 && h === 16 && x === rest.puts[0][0] && y === rest.puts[0][1]),
    `only the cursor's cell: ${JSON.stringify(rest.puts)}`
  );

  // The cursor, and then the alarm's blinking text, shown or not as the
  // program's phases say at each moment the canvas takes them.
  const { cellWidth, cellHeight, columns } = facts;
  const watch = (row, column) =>
    page.evaluate(
      (r, c, cw, ch, width) => {
        window.__shown = [];
        window.__watched = [r, c];
        const context = document.getElementById('screen').getContext('2d');
        if (context.putImageData.watching) return;
        const put = context.putImageData;
        context.putImageData = function (image, ...rest) {
          const [wr, wc] = window.__watched;
          const colours = new Set();
          for (let y = 0; y < ch; ++y)
            for (let x = 0; x < cw; ++x) {
              const at = (((wr - 1) * ch + y) * width * cw + (wc - 1) * cw + x) * 4;
              colours.add((image.data[at] << 16) | (image.data[at + 1] << 8) | image.data[at + 2]);
            }
          window.__shown.push({ at: performance.now(), shown: colours.size > 1 });
          return put.call(this, image, ...rest);
        };
        context.putImageData.watching = true;
      },
      row,
      column,
      cellWidth,
      cellHeight,
      columns
    );
  const agree = async (phaseMs, what) => {
    await page.waitForFunction(() => window.__shown.length >= 6, { timeout: 10000, polling: 50 });
    const shown = await page.evaluate(() => window.__shown);
    for (const s of shown) assert.equal(s.shown, Math.floor(s.at / phaseMs) % 2 === 0, `${what} at ${s.at}`);
    assert.ok(new Set(shown.map((s) => s.shown)).size === 2, `${what} turns`);
  };
  const [column, row] = [rest.puts[0][0] / cellWidth + 1, rest.puts[0][1] / cellHeight + 1];
  await watch(row, column);
  await agree(facts.cursorPhaseMs, 'the cursor');
  await page.keyboard.press('5');
  await screenHas(page, 'TARADO!!!');
  await watch(12, 35);
  await agree(facts.blinkPhaseMs, 'the blinking text');
  await page.close();
});

test(
  "offline: a reload with no network starts the program from the service worker's cache",
  chromiumOnly('offline emulation'),
  async () => {
    const own = await serveSite(siteDir);
    const { page } = await openPage(DESKTOP, own.url);
    // Kept once the program has shown its first text.
    await page.click('#power-button');
    await screenHas(page, 'meu filho ->');
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload({ waitUntil: 'load' });
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), 'the worker controls the page');
    // The cache is named after the build's contents.
    const caches = await page.evaluate(() => window.caches.keys());
    assert.equal(caches.length, 1);
    assert.match(caches[0], /^chato-[0-9a-f]{16}$/);
    assert.match(readFileSync(join(siteDir, 'sw.js'), 'utf8'), new RegExp(`'${caches[0]}'`));
    own.stop();
    await page.setOfflineMode(true);
    await page.reload({ waitUntil: 'load' });
    await page.click('#power-button');
    await screenHas(page, 'meu filho ->');
    assert.equal(await page.$eval('#problem', (e) => e.textContent), '');
    await page.close();
  }
);

// A host that sends Cache-Control: no-cache, or no caching header at all,
// and never a validator: all the browser's cache could answer is what it
// holds already.
// Under WebDriver, WebKitGTK's worker is not ready within the script timeout.
const withWorkers = {
  skip: engine === 'webkit' && 'WebKitGTK: under WebDriver its service worker is not ready within the script timeout',
};

test(
  "a first visit asks the host for each file once, the service worker's copy of the site included",
  withWorkers,
  async (t) => {
    for (const bare of [false, true]) {
      await t.test(bare ? 'no caching header' : 'Cache-Control: no-cache', async () => {
        const own = await serveSite(siteDir, { bare, log: true });
        const { page } = await openPage(DESKTOP, own.url);
        await page.click('#power-button');
        await screenHas(page, 'meu filho ->');
        await page.evaluate(() => navigator.serviceWorker.ready);
        const kept = await page.evaluate(async () => {
          const cache = await caches.open((await caches.keys())[0]);
          return (await cache.keys()).map((r) => new URL(r.url).pathname);
        });
        const asked = own.requests.map((r) => r.path);
        own.stop();
        assert.deepEqual(
          asked.filter((path, i) => asked.indexOf(path) !== i),
          [],
          `asked twice, of ${asked.join(' ')}`
        );
        // The whole site is kept, each file as asked for once.
        const site = [
          '/',
          ...readdirSync(siteDir)
            .filter((n) => !['index.html', 'sw.js', 'chato-disk.js'].includes(n))
            .map((n) => `/${n}`),
        ];
        assert.deepEqual([...kept].sort(), [...site].sort());
        for (const path of site) assert.ok(asked.includes(path), `${path} asked for`);
        await page.close();
      });
    }
  }
);

// A copy of the site, changed and its worker written again as the build
// writes it: the next visit's service worker keeps the changed site.
test(
  'a new build reaches the visit after it, kept by its service worker in place of the old',
  withWorkers,
  async () => {
    const dir = mkdtempSync(join(tmpdir(), 'chato-site-'));
    cpSync(siteDir, dir, { recursive: true });
    const own = await serveSite(dir);
    try {
      const { page } = await openPage(DESKTOP, own.url);
      await page.click('#power-button');
      await screenHas(page, 'meu filho ->');
      await page.evaluate(() => navigator.serviceWorker.ready);
      const [before] = await page.evaluate(() => caches.keys());
      writeFileSync(join(dir, 'page.js'), `${readFileSync(join(dir, 'page.js'), 'utf8')}// the next build\n`);
      execFileSync('cmake', [
        `-DSITE_DIR=${dir}`,
        `-DIN=${join(sourceDir, 'src/platform/web/site/sw.js')}`,
        `-DOUT=${join(dir, 'sw.js')}`,
        '-P',
        join(sourceDir, 'src/platform/web/site_version.cmake'),
      ]);
      await page.reload({ waitUntil: 'load' });
      await page.click('#power-button');
      await screenHas(page, 'meu filho ->');
      // The old cache dropped once the new one holds the whole site.
      await page.waitForFunction(
        async (old) => {
          const names = await caches.keys();
          return names.length === 1 && names[0] !== old;
        },
        { timeout: 20000, polling: 200 },
        before
      );
      const kept = await page.evaluate(async () => {
        const cache = await caches.open((await caches.keys())[0]);
        return (await cache.match('page.js')).text();
      });
      assert.ok(kept.endsWith('// the next build\n'), 'the new page.js kept');
      await page.close();
    } finally {
      own.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  }
);

test('index.html opened from disk starts the program', async () => {
  const { page, problems } = await openPage(DESKTOP, `file://${resolve(siteDir)}/index.html`);
  await page.click('#power-button');
  await screenHas(page, 'meu filho ->');
  assert.equal(await page.$eval('#problem', (e) => e.textContent), '');
  // The speaker's synth came from the pack too: from disk it cannot be fetched.
  assert.equal(await page.evaluate(() => window.chato.synthRate()), await synthRate(siteDir));
  assert.deepEqual(problems, []);
  await page.close();
});

test('without JavaScript the page says so, in view', chromiumOnly('JavaScript turned off'), async () => {
  const page = await browser.newPage();
  await page.setViewport(PHONE);
  await page.setJavaScriptEnabled(false);
  await page.goto(server.url, { waitUntil: 'load' });
  const box = await page.$eval('.noscript', (e) => ({ ...e.getBoundingClientRect().toJSON(), text: e.textContent }));
  assert.match(box.text, /JavaScript/);
  assert.ok(
    box.top >= 0 && box.bottom <= PHONE.height && box.height > 0 && box.right <= PHONE.width,
    JSON.stringify(box)
  );
  await page.close();
});

test('a file of the site missing: the page names it, and the message stays', async () => {
  const cases = [
    ['chato.js', /chato\.js/],
    ['chato.wasm', /chato\.wasm/],
    ['chato.font', /chato\.font/],
    ['page.js', /page\.js/],
  ];
  for (const [missing, named] of cases) {
    const dir = mkdtempSync(join(tmpdir(), 'chato-site-'));
    cpSync(siteDir, dir, { recursive: true });
    rmSync(join(dir, missing));
    const own = await serveSite(dir);
    const page = await browser.newPage();
    await page.setViewport(DESKTOP);
    await page.goto(own.url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.getElementById('problem').textContent !== '', { timeout: 10000 });
    const said = await page.$eval('#problem', (e) => e.textContent);
    assert.match(said, named, `${missing}: ${said}`);
    assert.doesNotMatch(said, /navegador/, `${missing}: the browser is not to blame`);
    if (missing === 'chato.font') {
      // The program still starts; the message stays.
      await page.click('#power-button');
      await screenHas(page, 'meu filho ->');
      assert.match(await page.$eval('#problem', (e) => e.textContent), named);
    }
    await page.close();
    own.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
