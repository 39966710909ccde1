// The browser engines the page is tested in, each driven as puppeteer's
// Page is (Chromium and Firefox by puppeteer-core itself, WebKitGTK by a
// WebDriver client behind the same few calls), each with a private sound
// device; and the built site served on 127.0.0.1: what the browser tests
// and the benchmark share.
// CHATO_BROWSER picks the engine: chromium (the default), firefox, webkit.
import { spawn, execSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import puppeteer from 'puppeteer-core';
import { removeQuietly, startPulse } from './pulse.mjs';
import { launchWebKit } from './webkit.mjs';

const here = dirname(fileURLToPath(import.meta.url));

export const ENGINES = ['chromium', 'firefox', 'webkit'];
export const engine = process.env.CHATO_BROWSER || 'chromium';
if (!ENGINES.includes(engine)) throw new Error(`CHATO_BROWSER=${engine}: not one of ${ENGINES.join(', ')}`);

// For a test that needs a protocol only Chromium speaks (CDP's input
// methods, lifecycle states, metrics, device emulation): node:test's
// option that skips it elsewhere, saying why.
export function chromiumOnly(why) {
  return { skip: engine === 'chromium' ? false : `Chromium only: ${why}` };
}

// The tours at twenty times the pace: WebKitGTK 2.50's web process crashes
// there (a heap corruption the driver reports as "WebProcess CRASHED"), at
// five times the pace too; nearly always with the page's sound on, now and
// then without it (with no audio context at all, and with the speaker
// handed nothing, it crashed as well). At a visitor's pace it plays the
// same scenes whole.
export const fastTourWithSound =
  engine === 'webkit'
    ? { skip: 'WebKitGTK: its web process crashes when a tour runs at a multiple of the real pace' }
    : {};

const command = (name) => execSync(`command -v ${name}`, { shell: '/bin/sh' }).toString().trim();

// The engine of CHATO_BROWSER, with a private PulseAudio null sink as its
// sound device where pulseaudio starts. Resolves to a browser whose
// newPage() gives a page with puppeteer's calls (in WebKit, the subset the
// tests use) and whose close() ends all it started.
export async function launchBrowser() {
  const pulse = await startPulse();
  const env = { ...process.env, ...(pulse ? pulse.env : {}) };
  let browser;
  try {
    if (engine === 'chromium') browser = await launchChromium(env);
    else if (engine === 'firefox') browser = await launchFirefox(env);
    else browser = await launchWebKit(env);
  } catch (e) {
    await pulse?.stop();
    throw e;
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      await pulse?.stop();
    }
  };
  browser.engine = engine;
  return browser;
}

async function launchChromium(env) {
  const executablePath = command('chromium');
  const userDataDir = mkdtempSync(join(tmpdir(), 'chato-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
    '--autoplay-policy=no-user-gesture-required',
  ];
  // The sandbox cannot start as root; everyone else keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath, headless: false, args, userDataDir, env });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    // Its helpers may still be writing there a moment after it closed.
    removeQuietly(userDataDir);
  };
  return browser;
}

// Debian's firefox-esr over WebDriver BiDi.
function launchFirefox(env) {
  return puppeteer.launch({
    browser: 'firefox',
    executablePath: command('firefox-esr'),
    headless: true,
    env,
    extraPrefsFirefox: {
      // Sound without a click first, as Chromium's autoplay policy above.
      'media.autoplay.default': 0,
      'media.autoplay.blocking_policy': 0,
      'browser.shell.checkDefaultBrowser': false,
      'app.update.enabled': false,
    },
  });
}

// Starts scripts/serve.mjs on a free port; resolves to { url, stop }.
// { bare: true }: no caching header at all; { log: true }: the server's
// `requests` (each { path, status, bytes }, headers included) as served.
export function serveSite(siteDir, { bare = false, log = false } = {}) {
  const flags = [...(bare ? ['--bare'] : []), ...(log ? ['--log'] : [])];
  const child = spawn(process.execPath, [join(here, '../../scripts/serve.mjs'), siteDir, '0', ...flags], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`the site server ended (${code})`)));
    const requests = [];
    let url = null;
    let rest = '';
    child.stdout.on('data', (data) => {
      const lines = (rest + data.toString()).split('\n');
      rest = lines.pop();
      for (const line of lines) {
        if (url === null) {
          url = line.trim();
          resolve({ url, requests, stop: () => child.kill() });
        } else if (line.trim()) {
          requests.push(JSON.parse(line));
        }
      }
    });
  });
}

// A time of day whose seed makes the program's own generator give the
// draws wanted: `wanted(seed, draws)` runs in a page of the site, where
// draws(seed, n1, n2, ...) are the draws below n1, n2, ... after that seed,
// from the program's exports. Resolves to { hours, minute, second,
// hundredth, seed }.
export async function timeOfDayWhere(browser, url, wanted) {
  const page = await browser.newPage();
  try {
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.Module && window.Module.calledRun, { timeout: 20000 });
    return await page.evaluate((source) => {
      const M = window.Module;
      const draws = (seed, ...ns) =>
        ns.map((n) => {
          const draw = M._chato_draw(seed, n);
          seed = M._chato_next_seed(seed);
          return draw;
        });
      const want = (0, eval)(`(${source})`);
      const hours = 12;
      for (let minute = 0; minute < 60; ++minute)
        for (let second = 0; second < 60; ++second)
          for (let hundredth = 0; hundredth < 100; ++hundredth) {
            const seed = M._chato_seed_from_time(hours, minute, second, hundredth) >>> 0;
            if (want(seed, draws)) return { hours, minute, second, hundredth, seed };
          }
      throw new Error('no time of day gives those draws');
    }, wanted.toString());
  } finally {
    await page.close();
  }
}

// The times of day the browser tests run at, found with the program's own
// generator: `straightToTheMenu`, remark 3 on the name and then the echo, so
// the opening goes straight to the menu; `tour`, the clock of the whole tour
// (the echo, the mocked fan, the women topic's grumble).
export async function timesOfDay(browser, url) {
  const straightToTheMenu = await timeOfDayWhere(
    browser,
    url,
    (seed, draws) => draws(seed, 10)[0] === 3 && draws(seed, 3)[0] === 1
  );
  const tour = await timeOfDayWhere(browser, url, (seed, draws) => {
    const [opening] = draws(seed, 3);
    const [mocked, replies, women] = draws(seed, 2, 3, 5);
    return opening === 1 && mocked === 1 && replies === 2 && women === 4;
  });
  return { straightToTheMenu, tour };
}

// The program's draws after a seed, from its exports, in a page of the site.
export async function drawsAfter(browser, url, seed, ...ns) {
  const page = await browser.newPage();
  try {
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.Module && window.Module.calledRun, { timeout: 20000 });
    return await page.evaluate(
      (s, list) =>
        list.map((n) => {
          const draw = window.Module._chato_draw(s, n);
          s = window.Module._chato_next_seed(s);
          return draw;
        }),
      seed,
      ns
    );
  } finally {
    await page.close();
  }
}

// The whole tour's keys (tests/data/whole_tour.txt), as steps: a key
// ('\r' for Enter) or { after: ms, key } for a key pressed that long after
// the one before it was read. `pianoNotes` is how many notes the piano takes;
// with `until`, the tour stops at that mark.
export function wholeTour(pianoNotes, until = null) {
  const steps = [];
  for (const line of readFileSync(join(here, '../data/whole_tour.txt'), 'utf8').split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    const [what, ...rest] = line.split(' ');
    const keys = rest.join(' ').replaceAll('\\r', '\r');
    if (what === 'type') steps.push(...keys);
    else if (what === 'piano') steps.push(...keys[0].repeat(pianoNotes));
    else if (what === 'after') steps.push({ after: Number(rest[0]), key: rest[1] });
    else if (what === 'mark') {
      if (rest.join(' ') === until) return steps;
    } else throw new Error(`unknown step: ${line}`);
  }
  return steps;
}

// What a suite of browser tests shares: the built site served and a
// browser, for the whole file, and both gone at its end. `site.browser`
// and `site.server` are there once the suite's first test runs;
// `prepare(site)`, if given, runs after them (a time of day to find, say).
export function useSite(siteDir, prepare) {
  const site = {};
  before(async () => {
    site.server = await serveSite(siteDir);
    site.browser = await launchBrowser();
    if (prepare) await prepare(site);
  });
  after(async () => {
    try {
      await site.browser?.close();
    } finally {
      site.server?.stop();
    }
  });
  return site;
}
