// What the page shows outside itself: the link preview a shared address
// unfolds into, the app's icons, and the page framed in someone else's
// (?embed). The built site in Debian's chromium, as in page.test.mjs.
// Usage: node --test preview.test.mjs (SITE_DIR names the built site folder).
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { serveSite, useSite } from './browser.mjs';

const siteDir = process.env.SITE_DIR;
assert.ok(siteDir, 'SITE_DIR must name the built site');

const PROMPT = 'Me diga qual e o seu nome, meu filho ->';

const site = useSite(siteDir);

async function openPage(url, context = site.browser) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => m.type() === 'error' && problems.push(m.text()));
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(url, { waitUntil: 'load' });
  return { page, problems };
}

// Runs in a page of the site: the picture at `src` as the browser decodes
// it, into RGBA pixels.
async function decoded(src, width, height) {
  const image = new Image();
  image.src = src;
  await image.decode();
  const canvas = document.createElement('canvas');
  canvas.width = width ?? image.naturalWidth;
  canvas.height = height ?? image.naturalHeight;
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0, canvas.width, canvas.height);
  return {
    width: image.naturalWidth,
    height: image.naturalHeight,
    pixels: context.getImageData(0, 0, canvas.width, canvas.height).data,
  };
}

test('the link preview: its tags in Portuguese, and a 1200x630 PNG of the opening screen as the page draws it', async () => {
  const { page, problems } = await openPage(site.server.url);
  const tags = await page.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll('meta[property^="og:"], meta[name^="twitter:"]')].map((m) => [
        m.getAttribute('property') ?? m.name,
        m.content,
      ])
    )
  );
  assert.equal(tags['og:title'], 'O computador chato');
  assert.match(tags['og:description'], /só quer conversar/, 'written with its accents');
  assert.equal(tags['twitter:card'], 'summary_large_image');
  // Named from the page, or in full where the build was given the site's
  // address (CHATO_SITE_URL).
  assert.match(tags['og:image'], /^(preview\.png|https?:\/\/.+\/preview\.png)$/);
  assert.deepEqual(
    [tags['og:image:width'], tags['og:image:height'], tags['og:image:type']],
    ['1200', '630', 'image/png']
  );
  for (const [name, value] of Object.entries(tags)) assert.doesNotMatch(value, /@/, `${name} is filled in`);
  const served = await fetch(new URL('preview.png', site.server.url));
  assert.equal(served.headers.get('content-type'), 'image/png');

  // The page's own screen at the name's question, the cursor's cell aside
  // (it blinks), beside the preview at one and a half times its pixels in
  // the middle of the picture, the rest black.
  await page.click('#power-button');
  await page.waitForFunction(
    (p) => document.getElementById('screen-text').textContent.split('\n')[3] === p,
    { timeout: 20000, polling: 50 },
    PROMPT
  );
  // The canvas takes the screen at the next frame.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50))));
  const compared = await page.evaluate(
    async (decodedSource, cursorColumn) => {
      const decode = (0, eval)(`(${decodedSource})`);
      const preview = await decode('preview.png');
      const facts = JSON.parse(window.Module.UTF8ToString(window.Module._chato_pc_facts()));
      const { cellWidth, cellHeight } = facts;
      const width = facts.columns * cellWidth;
      const screen = document
        .getElementById('screen')
        .getContext('2d')
        .getImageData(0, 0, width, facts.rows * cellHeight).data;
      const black = facts.colours[0];
      const rgb = (data, at) => (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
      const left = (1200 - 960) / 2;
      const top = (630 - 600) / 2;
      let differ = 0;
      let margin = 0;
      let yellow = 0;
      for (let y = 0; y < 630; ++y) {
        for (let x = 0; x < 1200; ++x) {
          const at = (y * 1200 + x) * 4;
          const inside = x >= left && x < left + 960 && y >= top && y < top + 600;
          if (!inside) {
            if (rgb(preview.pixels, at) !== black) ++margin;
            continue;
          }
          const sx = Math.floor(((x - left) * 2) / 3);
          const sy = Math.floor(((y - top) * 2) / 3);
          if (Math.floor(sy / cellHeight) === 3 && Math.floor(sx / cellWidth) === cursorColumn - 1) continue;
          const shown = rgb(screen, (sy * width + sx) * 4);
          if (rgb(preview.pixels, at) !== shown) ++differ;
          if (shown === facts.colours[14]) ++yellow;
        }
      }
      return { width: preview.width, height: preview.height, differ, margin, yellow };
    },
    decoded.toString(),
    PROMPT.length + 1
  );
  assert.deepEqual([compared.width, compared.height], [1200, 630], 'decoded at the size previews take');
  assert.equal(compared.differ, 0, 'the preview shows the pixels the page draws');
  assert.equal(compared.margin, 0, 'black around the screen');
  assert.ok(compared.yellow > 1000, `the greeting's letters are there (${compared.yellow} yellow pixels)`);
  assert.deepEqual(problems, []);
  await page.close();
});

test("the manifest's PNG icons: at their sizes, the SVG icon's very pixels", async () => {
  const { page, problems } = await openPage(site.server.url);
  const manifest = await (await fetch(new URL('manifest.webmanifest', site.server.url))).json();
  const icons = manifest.icons.filter((icon) => icon.type === 'image/png');
  assert.deepEqual(
    icons.map((icon) => icon.sizes),
    ['192x192', '512x512']
  );
  assert.ok(
    manifest.icons.some((icon) => icon.src === 'icon.svg'),
    'beside the SVG'
  );
  for (const icon of icons) {
    const size = Number(icon.sizes.split('x')[0]);
    const result = await page.evaluate(
      async (decodedSource, src, n) => {
        const decode = (0, eval)(`(${decodedSource})`);
        const png = await decode(src);
        const svg = await decode('icon.svg', n, n);
        let differ = 0;
        for (let i = 0; i < png.pixels.length; ++i) if (png.pixels[i] !== svg.pixels[i]) ++differ;
        return { width: png.width, height: png.height, differ };
      },
      decoded.toString(),
      icon.src,
      size
    );
    assert.deepEqual([result.width, result.height], [size, size], icon.src);
    assert.equal(result.differ, 0, `${icon.src} is the SVG drawn at ${size}`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test("?embed in an iframe on another site: the screen alone fills the frame and runs, with only the sound's button and no service worker", async () => {
  // Someone else's page: another origin, a frame of their own size.
  const hostDir = mkdtempSync(join(tmpdir(), 'chato-host-'));
  writeFileSync(
    join(hostDir, 'index.html'),
    `<!doctype html><title>Outro site</title><link rel="icon" href="data:,"><p>Olhe isto:</p>
<iframe id="chato" src="${site.server.url}?embed" width="800" height="500" allow="autoplay" style="border:0"></iframe>
<iframe id="square" src="${site.server.url}?embed" width="400" height="400" style="border:0"></iframe>`
  );
  const host = await serveSite(hostDir);
  try {
    assert.notEqual(new URL(host.url).origin, new URL(site.server.url).origin);
    // A visitor new to the site: no worker kept from a visit of its own.
    const context = await site.browser.createBrowserContext();
    const { page, problems } = await openPage(host.url, context);
    const frame = await (await page.waitForSelector('#chato')).contentFrame();
    await frame.waitForFunction(() => window.Module && window.Module.calledRun, { timeout: 20000 });
    await frame.click('#power-button');
    await frame.waitForFunction(
      (p) => document.getElementById('screen-text').textContent.includes(p),
      { timeout: 20000, polling: 50 },
      PROMPT
    );
    await page.keyboard.type('Zeca');
    await frame.waitForFunction(
      (p) => document.getElementById('screen-text').textContent.includes(`${p}Zeca`),
      { timeout: 5000, polling: 50 },
      PROMPT
    );

    const look = await frame.evaluate(async () => {
      const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
      return {
        buttons: [...document.querySelectorAll('button')].filter(shown).map((b) => b.id),
        screen: document.getElementById('screen').getBoundingClientRect().toJSON(),
        workers: (await navigator.serviceWorker.getRegistrations()).length,
        manifest: document.querySelector('link[rel="manifest"]') !== null,
      };
    });
    assert.deepEqual(look.buttons, ['mute'], "no buttons but the sound's");
    assert.deepEqual(
      [look.screen.left, look.screen.top, look.screen.width, look.screen.height],
      [0, 0, 800, 500],
      'the screen fills the frame'
    );
    // A frame of another shape: as wide as it, in the middle, at 16:10.
    const square = await (await page.$('#square')).contentFrame();
    const squareScreen = await square.evaluate(() =>
      document.getElementById('screen').getBoundingClientRect().toJSON()
    );
    assert.deepEqual(
      [squareScreen.left, squareScreen.top, squareScreen.width, squareScreen.height],
      [0, 75, 400, 250],
      'a square frame: the screen across it'
    );
    assert.equal(look.workers, 0, 'no service worker registered');
    assert.equal(look.manifest, false, "no app to install from someone else's page");

    // At the end no button: a click on the screen starts it again.
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    await frame.waitForFunction(() => document.getElementById('status').textContent !== '', {
      timeout: 10000,
      polling: 50,
    });
    assert.deepEqual(
      await frame.evaluate(() =>
        [...document.querySelectorAll('button')].filter((b) => b.getClientRects().length > 0).map((b) => b.id)
      ),
      ['mute'],
      "ended, still no buttons but the sound's"
    );
    await frame.click('#screen');
    await frame.waitForFunction(
      (p) => document.getElementById('screen-text').textContent.split('\n')[3] === p,
      { timeout: 20000, polling: 50 },
      PROMPT
    );
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    host.stop();
    rmSync(hostDir, { recursive: true, force: true });
  }
});

// Frames as hosts give them: the smallest a host would, sizes around the
// screen's, and the attributes a host may set (a sandbox without the
// site's origin, no sound allowed, a border, lazy loading). In each, a
// click at the middle or at a corner of the switch switches the computer
// on, never the sound off.
test('?embed in any frame a host gives it: a click anywhere on the switch switches on', async () => {
  const frames = [
    ['100x60 middle', 'width="100" height="60"', 0.5, 0.5],
    ['100x60 corner', 'width="100" height="60"', 0.95, 0.9],
    ['160x100 middle', 'width="160" height="100"', 0.5, 0.5],
    ['160x100 corner', 'width="160" height="100"', 0.97, 0.95],
    ['200x125 middle', 'width="200" height="125"', 0.5, 0.5],
    ['120x300 middle', 'width="120" height="300"', 0.5, 0.5],
    ['800x500 corner', 'width="800" height="500"', 0.98, 0.98],
    ['sandboxed', 'width="320" height="200" sandbox="allow-scripts"', 0.5, 0.5],
    [
      'no sound allowed, a border',
      'width="300" height="190" allow="autoplay \'none\'" style="border:6px solid red"',
      0.9,
      0.9,
    ],
    [
      'lazy, no referrer',
      'width="240" height="150" loading="lazy" referrerpolicy="no-referrer" allowfullscreen',
      0.5,
      0.5,
    ],
  ];
  const hostDir = mkdtempSync(join(tmpdir(), 'chato-host-'));
  writeFileSync(
    join(hostDir, 'index.html'),
    `<!doctype html><title>Outro site</title><link rel="icon" href="data:,">
${frames.map(([, attributes], i) => `<iframe id="f${i}" src="${site.server.url}?embed" ${attributes}></iframe>`).join('\n')}`
  );
  const host = await serveSite(hostDir);
  try {
    for (const [name, , x, y] of frames) {
      const i = frames.findIndex((f) => f[0] === name);
      const context = await site.browser.createBrowserContext();
      const { page, problems } = await openPage(host.url, context);
      const element = await page.waitForSelector(`#f${i}`);
      await element.scrollIntoView();
      const frame = await element.contentFrame();
      await frame.waitForFunction(() => window.Module && window.Module.calledRun, { timeout: 20000 });
      const box = await element.boundingBox();
      await page.mouse.click(box.x + box.width * x, box.y + box.height * y);
      await frame
        .waitForFunction(
          (p) => document.getElementById('screen-text').textContent.includes(p),
          { timeout: 20000, polling: 50 },
          PROMPT
        )
        .catch(() => assert.fail(`${name}: the click did not switch the computer on`));
      assert.deepEqual(
        await frame.$eval('#mute', (b) => [b.getAttribute('aria-pressed'), b.getClientRects().length > 0]),
        ['false', true],
        `${name}: the click muted the sound, or the sound's button is not there once on`
      );
      assert.deepEqual(problems, [], name);
      await context.close();
    }
  } finally {
    host.stop();
    rmSync(hostDir, { recursive: true, force: true });
  }
});
