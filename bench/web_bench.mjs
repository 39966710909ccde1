#!/usr/bin/env node
// The browser edition measured in headless chromium, against the built site
// served from 127.0.0.1, and the chime as heard in each engine. Each figure
// is printed with its target and the ratio to it (below 1.00 is within the
// target).
// Usage: node bench/web_bench.mjs [SITE_DIR]  (after `cmake --build --preset web`,
// and `npm ci --prefix tests/web` for puppeteer-core)
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { resolve, dirname, join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { ENGINES, engine, launchBrowser, serveSite } from '../tests/web/browser.mjs';
import { recordTheSpeaker } from '../tests/web/hearing.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const siteDir = resolve(process.argv[2] || `${here}/../build/web/site`);
// The browser helpers read the site (the synth's rate for the private sound
// server) where the test suites name it.
process.env.SITE_DIR ||= siteDir;
const RUNS = 5;
const CHIME_RUNS = 3;

// --chime: run as a child with CHATO_BROWSER set (the engine is chosen as
// the helpers load): the chime's length as heard from the switch-on, in
// ms, for CHIME_RUNS starts of the engine, printed as JSON.
if (process.argv.includes('--chime')) {
  const server = await serveSite(siteDir);
  const heard = [];
  try {
    for (let run = 0; run < CHIME_RUNS; ++run) {
      const browser = await launchBrowser();
      try {
        const page = await browser.newPage();
        await page.evaluateOnNewDocument(recordTheSpeaker);
        await page.goto(server.url, { waitUntil: 'load' });
        await page.click('#power-button');
        await page.waitForFunction(
          () =>
            window.__heard &&
            window.chatoSound.context &&
            window.__heard.sounds().length > 0 &&
            window.__heard.tones().length >= 4,
          { timeout: 10000, polling: 50 }
        );
        await new Promise((r) => setTimeout(r, 300));
        heard.push(
          await page.evaluate(() => {
            const sound = window.__heard.sounds()[0];
            return ((sound.end - sound.start) * 1000) / window.chatoSound.context.sampleRate;
          })
        );
      } catch {
        heard.push(0); // nothing heard
      } finally {
        await browser.close();
      }
    }
  } finally {
    server.stop();
  }
  console.log(JSON.stringify({ engine, heard }));
  process.exit(0);
}

function row(name, value, unit, target) {
  const ratio = target ? (value / target).toFixed(2) : '-';
  console.log(
    `${name.padEnd(46)} ${value.toFixed(unit === 'KB' ? 1 : 2).padStart(9)} ${unit.padEnd(8)} target <= ${String(target ?? '-').padEnd(6)} ratio ${ratio}`
  );
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The site as a host that sends no caching header at all would serve it,
// every response counted as it left the server (headers included).
const server = await serveSite(siteDir, { bare: true, log: true });
const browser = await launchBrowser();
try {
  // ---- A first visit: the switch-on, the bytes and requests it took ------
  // Each run in a fresh profile (no cache, no service worker), the switch
  // pressed as soon as the page shows; to the program's first frame, to
  // its first text, then until the service worker keeps the whole site.
  const firstFrames = [];
  const programFrames = [];
  const firstTexts = [];
  const toText = [];
  const visits = [];
  const mark = (name) => `performance.getEntriesByName('${name}').length > 0`;
  for (let run = 0; run < RUNS; ++run) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const from = server.requests.length;
    await page.goto(server.url, { waitUntil: 'load' });
    await page.waitForFunction(mark('chato-first-frame'), { timeout: 10000, polling: 5 });
    firstFrames.push(await page.evaluate(() => performance.getEntriesByName('chato-first-frame')[0].startTime));
    const clicked = await page.evaluate(() => performance.now());
    await page.click('#power-button');
    await page.waitForFunction(mark('chato-first-text'), { timeout: 10000, polling: 5 });
    const [frame, text, origin] = await page.evaluate(() => [
      ...['chato-program-frame', 'chato-first-text'].map((n) => performance.getEntriesByName(n)[0].startTime),
      performance.timeOrigin,
    ]);
    programFrames.push(frame - clicked);
    firstTexts.push(text - clicked);
    // What was asked of the server before the text was shown (the same
    // machine's clock).
    toText.push(server.requests.slice(from).filter((r) => r.at <= origin + text));
    // The whole visit: the service worker installed with the site kept.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await new Promise((r) => setTimeout(r, 1000));
    visits.push(server.requests.slice(from));
    await context.close();
  }
  const kb = (requests) => requests.reduce((sum, r) => sum + r.bytes, 0) / 1024;
  const twice = (requests) => {
    const seen = new Map();
    for (const r of requests) seen.set(r.path, (seen.get(r.path) || 0) + 1);
    return [...seen].filter(([, n]) => n > 1).map(([path, n]) => `${path} x${n}`);
  };
  console.log(`chato in a browser: ${RUNS} first visits to ${server.url} (no caching headers)`);
  row('page load to first frame (median)', median(firstFrames), 'ms', 200);
  row("switch-on click to the program's first frame", median(programFrames), 'ms', 100);
  row("switch-on click to the program's first text", median(firstTexts), 'ms', 1000);
  row('bytes to the first text, every request (median)', median(toText.map(kb)), 'KB', 100);
  row('requests to the first text', median(toText.map((r) => r.length)), 'count', null);
  for (const r of toText[toText.length - 1])
    console.log(`  ${r.path.padEnd(44)} ${(r.bytes / 1024).toFixed(1).padStart(9)} KB (gzip, headers included)`);
  row("a whole first visit, the service worker's included", median(visits.map(kb)), 'KB', 150);
  row('  its requests', median(visits.map((r) => r.length)), 'count', null);
  const again = [...new Set(visits.flatMap(twice))];
  row('  files fetched more than once in a first visit', again.length, 'files', 0);
  if (again.length) console.log(`  ${again.join(', ')}`);
  // The chime heard from the switch-on, in each engine: about 700 ms whole.
  for (const name of ENGINES) {
    const out = execFileSync(process.execPath, [fileURLToPath(import.meta.url), siteDir, '--chime'], {
      env: { ...process.env, CHATO_BROWSER: name },
      encoding: 'utf8',
    });
    const { heard } = JSON.parse(out.trim().split('\n').pop());
    row(`the chime as heard in ${name} (shortest of ${CHIME_RUNS} starts)`, Math.min(...heard), 'ms', null);
    console.log(`  ${heard.map((ms) => ms.toFixed(1)).join(', ')} ms; whole: 700.0 ms`);
  }
  // What a page opened from disk reads instead of fetching.
  const gzipped = (name) => gzipSync(readFileSync(join(siteDir, name)), { level: 9 }).length;
  row('the pack a page from disk reads (chato-disk.js, gzip)', gzipped('chato-disk.js') / 1024, 'KB', 100);

  // ---- At rest: the browser's work while the program waits at its menu -----
  // CPU of the renderers, the GPU process and the audio service together,
  // over ten seconds, against the same for a page where nothing moves.
  const browserSession = await browser.target().createCDPSession();
  const counted = (p) => p.type === 'renderer' || p.type === 'GPU' || /audio/i.test(p.type);
  const cpuSeconds = async () => {
    const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
    const byType = {};
    for (const p of processInfo.filter(counted)) byType[p.type] = (byType[p.type] || 0) + p.cpuTime;
    return byType;
  };
  const sumOf = (byType) => Object.values(byType).reduce((a, b) => a + b, 0);
  const IDLE_MS = 10000;
  const idleShare = async (setUp) => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await setUp(page);
    await new Promise((r) => setTimeout(r, 2000));
    await page.evaluate(() => {
      window.__frames = 0;
      const request = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (f) =>
        request((t) => {
          ++window.__frames;
          f(t);
        });
    });
    const cpu0 = await cpuSeconds();
    const t0 = performance.now();
    await new Promise((r) => setTimeout(r, IDLE_MS));
    const cpu1 = await cpuSeconds();
    const seconds = (performance.now() - t0) / 1000;
    const share = ((sumOf(cpu1) - sumOf(cpu0)) / seconds) * 100;
    const parts = Object.keys(cpu1).map(
      (type) => `${type} ${(((cpu1[type] - (cpu0[type] || 0)) / seconds) * 100).toFixed(2)} %`
    );
    const frames = await page.evaluate(() => window.__frames);
    await context.close();
    return { share, frames, parts };
  };
  const still = await idleShare((page) =>
    page.setContent('<!doctype html><title>still</title><p>Nothing moves here.</p>')
  );
  const atMenu = await idleShare(async (page) => {
    await page.goto(server.url, { waitUntil: 'load' });
    await page.click('#power-button');
    await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('meu filho ->'), {
      timeout: 20000,
      polling: 100,
    });
    await page.keyboard.type('Zeca');
    await page.keyboard.press('Enter');
    for (let i = 0; i < 200; ++i) {
      const text = await page.$eval('#screen-text', (e) => e.textContent);
      if (text.includes('[0,1,2,3,4,5,6]?')) break;
      if (/\(S\/N\)|saber\?|meu nome\?$/m.test(text)) await page.keyboard.press('n');
      await new Promise((r) => setTimeout(r, 150));
    }
  });
  // The program ended by Ctrl+C at the name prompt: "Ligar de novo" offered.
  const afterTheEnd = await idleShare(async (page) => {
    await page.goto(server.url, { waitUntil: 'load' });
    await page.click('#power-button');
    await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('meu filho ->'), {
      timeout: 20000,
      polling: 100,
    });
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyC');
    await page.keyboard.up('Control');
    await page.waitForSelector('#restart:not([hidden])', { timeout: 10000 });
    // Measured once the page's own first visit is done (the service worker
    // keeping the site) and the speaker has let its device rest.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => window.chatoSound.context?.state !== 'running', { timeout: 5000, polling: 100 });
  });
  row('at rest: a still page, renderer + GPU + audio', still.share, '% core', null);
  row('at rest: the menu waiting, renderer + GPU + audio', atMenu.share, '% core', 1);
  console.log(
    `  ${(atMenu.share / Math.max(still.share, 0.01)).toFixed(1)} times the still page; ${atMenu.frames} animation frames asked for in ${IDLE_MS / 1000} s`
  );
  console.log(`  by process: ${atMenu.parts.join(', ')}`);
  // What a still page costs, give or take the measurement's own noise.
  row('after the end, renderer + GPU + audio', afterTheEnd.share, '% core', Number((still.share + 0.25).toFixed(2)));
  console.log(
    `  ${(afterTheEnd.share / Math.max(still.share, 0.01)).toFixed(1)} times the still page; ${afterTheEnd.frames} animation frames asked for in ${IDLE_MS / 1000} s`
  );
  console.log(`  by process: ${afterTheEnd.parts.join(', ')}`);

  // ---- The running page: pauses, keys, the audio schedule --------------------
  const page = await browser.newPage();
  // The speaker as heard: the synth's own output, recorded in the page.
  await page.evaluateOnNewDocument(recordTheSpeaker);
  await page.goto(server.url, { waitUntil: 'load' });
  await page.waitForFunction(
    () => window.Module && window.Module.chato && performance.getEntriesByName('chato-first-frame').length > 0
  );
  // Pauses on the page's own waiting, on absolute deadlines as the program
  // makes them, before it runs (it has the one waiting slot): lateness of each end, and of the last (the drift).
  for (const [count, ms] of [
    [200, 1],
    [50, 45],
  ]) {
    const r = await page.evaluate(
      async (n, step) => {
        const wait = window.Module.chato.wait;
        const start = performance.now();
        let deadline = start;
        let worst = 0;
        for (let i = 0; i < n; ++i) {
          deadline += step;
          await wait(deadline, false);
          worst = Math.max(worst, performance.now() - deadline);
        }
        return { drift: performance.now() - (start + n * step), worst };
      },
      count,
      ms
    );
    row(`Pause drift over ${count} x ${ms} ms`, r.drift, 'ms', 1);
    row(`  the latest single end among them`, r.worst, 'ms', 2);
  }

  await page.click('#power-button');
  await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('meu filho ->'), {
    timeout: 20000,
  });

  // A key to the frame that shows it, at the name prompt.
  const frames = [];
  const latencies = [];
  for (let i = 0; i < 10; ++i) {
    const letter = 'abcdefghij'[i];
    const shown = page.evaluate(
      (ch) =>
        new Promise((done) => {
          const text = document.getElementById('screen-text');
          const before = text.textContent.split(ch).length;
          window.addEventListener(
            'keydown',
            function watch() {
              window.removeEventListener('keydown', watch, true);
              const pressed = performance.now();
              let count = 0;
              // Looked at once the frame's callbacks (the page's drawing among
              // them) have run: the page asks for its frame only after the key.
              const look = () => {
                ++count;
                setTimeout(() => {
                  if (text.textContent.split(ch).length > before)
                    done({ frames: count, ms: performance.now() - pressed });
                  else requestAnimationFrame(look);
                }, 0);
              };
              requestAnimationFrame(look);
            },
            true
          );
        }),
      letter
    );
    await new Promise((r) => setTimeout(r, 50));
    await page.keyboard.press(letter);
    const r = await shown;
    frames.push(r.frames);
    latencies.push(r.ms);
    await new Promise((r) => setTimeout(r, 30));
  }
  row('key press to the frame showing it (worst)', Math.max(...frames), 'frames', 1);
  row('  the same in time (median)', median(latencies), 'ms', 16.7);

  // The chime as heard live, then rendered offline by the same synth: each
  // tone's length against the script, in samples.
  const SCRIPT_MS = [300, 100, 100, 200];
  const RATE = await page.evaluate(() => window.chato.synthRate());
  await page.waitForFunction(() => window.__heard.tones().length >= 4, { timeout: 5000 });
  const heard = await page.evaluate(() => ({
    tones: window.__heard.tones().slice(0, 4),
    sound: window.__heard.sounds()[0],
  }));
  heard.tones[0].start = heard.sound.start;
  heard.tones[3].end = heard.sound.end;
  const liveErrors = heard.tones.map((t, i) => Math.abs(t.end - t.start - (SCRIPT_MS[i] * RATE) / 1000));
  row('chime tone lengths heard live (worst error)', Math.max(...liveErrors), 'samples', 1);
  const rendered = await page.evaluate(
    async (script, rate) => {
      const events = [];
      let at = 0;
      for (const [ms, hz] of script) {
        events.push({ frame: (at * rate) / 1000, hz });
        at += ms;
      }
      events.push({ frame: (at * rate) / 1000, hz: 0 });
      const wave = await window.chato.renderOffline(events, rate);
      let first = -1;
      let last = -1;
      for (let i = 0; i < wave.length; ++i)
        if (Math.abs(wave[i]) > 0.05) {
          if (first < 0) first = i;
          last = i;
        }
      return (last - first + 1) / (rate / 1000);
    },
    SCRIPT_MS.map((ms, i) => [ms, [2000, 500, 4000, 1000][i]]),
    RATE
  );
  row("the chime rendered offline by the page's synth, length", rendered, 'ms', 700);

  // The program's own pauses: the siren's thousand 1 ms steps, each end
  // against its deadline on the timeline.
  await page.keyboard.type('Zeca');
  await page.keyboard.press('Enter');
  const answer = async () => {
    for (let i = 0; i < 200; ++i) {
      const text = await page.$eval('#screen-text', (e) => e.textContent);
      if (text.includes('[0,1,2,3,4,5,6]?')) return;
      if (/\(S\/N\)|saber\?|meu nome\?$/m.test(text)) await page.keyboard.press('n');
      await new Promise((r) => setTimeout(r, 150));
    }
  };
  await answer();
  await page.evaluate(() => {
    const chato = window.Module.chato;
    const wait = chato.wait;
    window.__late = [];
    chato.wait = async (deadline, untilKey) => {
      await wait(deadline, untilKey);
      if (deadline >= 0) window.__late.push(performance.now() - deadline);
    };
  });
  await page.keyboard.press('5');
  await new Promise((r) => setTimeout(r, 1500));
  const late = await page.evaluate(() => window.__late.splice(0));
  await page.keyboard.press('Space');
  row(`the siren's ${late.length} pauses: latest end`, Math.max(...late), 'ms', 2);
  const sorted = [...late].sort((a, b) => a - b);
  row('  the 99th percentile of their lateness', sorted[Math.floor(sorted.length * 0.99)], 'ms', 1);
  row('  their median lateness', median(late), 'ms', 1);
  console.log(`  ${late.filter((x) => x > 2).length} of them ended more than 2 ms late`);
} finally {
  await browser.close();
  server.stop();
}
