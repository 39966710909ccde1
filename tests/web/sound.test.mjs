// The page's speaker as heard: the program's own synth in the browser's
// audio worklet (the engine CHATO_BROWSER names, browser.mjs), its output
// recorded sample by sample. (The mapping of the program's timeline onto
// the audio clock is the program's: audio_clock_test.cpp.)
// Usage: node --test sound.test.mjs (SITE_DIR names the built site folder).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { cpus, tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { drawsAfter, engine, fastTourWithSound, launchBrowser, serveSite, timesOfDay, wholeTour } from './browser.mjs';
import { synthRate } from './facts.mjs';
import { recordTheSpeaker } from './hearing.mjs';
import { freezeClock, pressWhenAsked, typeTheTour, waitForText, watchKeys } from './script.mjs';

const siteDir = process.env.SITE_DIR;
assert.ok(siteDir, 'SITE_DIR must name the built site');
// The synth's own rate: frames on the audio clock are its samples.
const RATE = await synthRate(siteDir);
const MS = RATE / 1000;
// How close a siren cycle heard is to 340.0 ms: to the frame, but in
// WebKitGTK, which drops or repeats a render quantum now and then on a
// loaded machine, to two quanta.
const CYCLE_WITHIN_MS = engine === 'webkit' ? (2 * 128) / MS + 0.05 : 0.05;
// A change that came too late for the audio thread (the page held up
// longer than its lead: a busy machine) is heard late, and the program's
// clock counts it. Where it counted some, that many tones or cycles may be
// off, by no more than this; the rest still to the frame.
const LATE_WITHIN_MS = 60;
const lateChanges = (page) => page.evaluate(() => window.Module._chato_audio_late_changes());
function assertNear(values, wanted, within, late, what) {
  const list = values.map((v) => v.toFixed(2)).join(', ');
  // A hiccup or two; a page late all along is a fault of its own.
  assert.ok(late <= 3, `${late} changes late for the audio thread; ${what} of ${list} ms`);
  const off = values.map((v, i) => Math.abs(v - wanted[i])).filter((d) => d > within);
  assert.ok(
    off.length <= late && off.every((d) => d <= LATE_WITHIN_MS),
    `${what} of ${list} ms (${late} changes late)`
  );
  if (late) console.log(`${late} changes came late for the audio thread; ${what} heard: ${list} ms`);
}

// ---- In the browser ---------------------------------------------------------

let browser;
let server;
const problems = [];
// The tests' times of day (see timesOfDay) and the whole tour the core's
// whole-run test types (tests/data/whole_tour.txt), to the closing question.
let straightToTheMenu;
let tour;
let tourToTheQuestion;

before(async () => {
  server = await serveSite(siteDir);
  browser = await launchBrowser();
  ({ straightToTheMenu, tour } = await timesOfDay(browser, server.url));
  const [pianoDraw] = await drawsAfter(browser, server.url, tour.seed, 35);
  tourToTheQuestion = wholeTour(pianoDraw + 10, 'the closing question');
});
after(async () => {
  await browser?.close();
  server?.stop();
});

// `stub`, if any, runs in the page before its scripts, after the recording.
async function openPage(t, speed = 1, query = '', stub = null) {
  const page = await browser.newPage();
  page.on('console', (m) => (m.type() === 'error' || m.type() === 'warn') && problems.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await page.evaluateOnNewDocument(freezeClock, t, speed);
  await page.evaluateOnNewDocument(recordTheSpeaker);
  if (stub) await page.evaluateOnNewDocument(stub);
  await page.goto(`${server.url}${query}`, { waitUntil: 'load' });
  await page.evaluate(watchKeys);
  return page;
}

// The name typed, to the menu.
async function toTheMenu(page) {
  await page.keyboard.type('Zeca');
  await pressWhenAsked(page, 'Enter', 'the name');
  await waitForText(page, '[0,1,2,3,4,5,6]?');
}
// From the name's question to topic 5's siren.
async function toTheSiren(page) {
  await toTheMenu(page);
  await pressWhenAsked(page, '5', 'the menu');
  await waitForText(page, 'TARADO');
}
// Waits until the speaker has been heard for `seconds` from its frame `from`.
const heardFor = (page, from, seconds) =>
  page.waitForFunction(
    (f, frames) => window.__heard.samples(f).samples.length > frames,
    { timeout: 10000 },
    from,
    RATE * seconds
  );
// The siren's cycles heard, each 340.0 ms but for changes that came late.
function assertSirenCycles(cycles, late) {
  assert.ok(cycles.length >= 3, `${cycles.length} cycles heard`);
  assertNear(
    cycles,
    cycles.map(() => 340),
    CYCLE_WITHIN_MS,
    late,
    'cycles'
  );
}

test("the chime rendered offline in the browser is the native synth's, sample for sample", async () => {
  const page = await browser.newPage();
  await page.goto(server.url, { waitUntil: 'load' });
  // The changes of the native recording (tests/chime_recording_test.cpp).
  const events = [];
  let frame = 10 * MS;
  for (const [hz, ms] of [
    [2000, 300],
    [500, 100],
    [4000, 100],
    [1000, 200],
    [0, 0],
  ]) {
    events.push({ frame, hz });
    frame += ms * MS;
  }
  const buffer = readFileSync(new URL('./chime.f32', import.meta.url));
  const native = new Float32Array(buffer.buffer, buffer.byteOffset, buffer.byteLength / 4);
  const rendered = await page.evaluate(
    async (e, n) => Array.from(await window.chato.renderOffline(e, n)),
    events,
    native.length
  );
  assert.equal(rendered.length, native.length);
  let worst = 0;
  for (let i = 0; i < native.length; ++i) worst = Math.max(worst, Math.abs(rendered[i] - native[i]));
  // Float rounding at most: the same code on two machines' maths libraries.
  assert.ok(worst <= 1e-6, `differs by up to ${worst}`);
  await page.close();
});

// The chime as the page sounded it: its four tones, each at its length.
async function chimeHeardWhole(page) {
  await page.waitForFunction(() => window.__heard.tones().length >= 4, { timeout: 5000 });
  const { tones, sound } = await page.evaluate(() => ({
    tones: window.__heard.tones().slice(0, 4),
    sound: window.__heard.sounds()[0],
  }));
  assert.deepEqual(
    tones.map((s) => s.hz),
    [2000, 500, 4000, 1000]
  );
  // The chime's start and end: where the sound begins and ends.
  tones[0].start = sound.start;
  tones[3].end = sound.end;
  const lengths = tones.map((s) => (s.end - s.start) / MS);
  // To the frame, but in WebKitGTK on a busy machine: its audio thread
  // renders up to a tenth of a second ahead, its page thread's timers come
  // late, and a change posted too late for its frame is anchored afresh,
  // which moved a boundary by up to 44 ms with every core busy. Loose
  // enough for that, tight enough to catch a tone lost, doubled or at the
  // wrong scale.
  const within = engine === 'webkit' ? 60 : 0.1;
  assertNear(lengths, [300, 100, 100, 200], within, await lateChanges(page), 'tones');
  console.log(`the chime's tones heard: ${lengths.map((l) => l.toFixed(3)).join(', ')} ms`);
}

test('a visit as heard: the chime, a rest at the prompt, the siren at 340.0 ms a cycle', async (t) => {
  const page = await openPage(straightToTheMenu);
  await page.click('#power-button');
  await waitForText(page, 'meu filho ->');

  await t.test('the chime: four tones at their lengths, to the frame', () => chimeHeardWhole(page));

  await t.test('waiting for a key in silence, the audio device rests', async () => {
    await page.waitForFunction(() => window.chatoSound.context.state === 'suspended', { timeout: 5000 });
  });

  await t.test('the siren: every cycle 340.0 ms, and the page sleeps between its steps', async () => {
    await toTheMenu(page);
    const from = await page.evaluate(() => window.__heard.now());
    // Every time the page is woken to end a pause: a timer or a message.
    await page.evaluate(() => {
      window.__wakes = 0;
      const setTimer = window.setTimeout.bind(window);
      window.setTimeout = (f, ...rest) => setTimer((...a) => (++window.__wakes, f(...a)), ...rest);
      const post = MessagePort.prototype.postMessage;
      MessagePort.prototype.postMessage = function (...a) {
        ++window.__wakes;
        return post.apply(this, a);
      };
    });
    await pressWhenAsked(page, '5', 'the menu');
    await waitForText(page, 'TARADO');
    const sirenFrom = await page.evaluate(() => ({ wakes: window.__wakes, at: performance.now() }));
    const lateBefore = await lateChanges(page);
    await heardFor(page, from, 1.6);
    const sirenTo = await page.evaluate(() => ({ wakes: window.__wakes, at: performance.now() }));
    const late = (await lateChanges(page)) - lateBefore;
    await page.keyboard.press(' ');
    // A thousand 1 ms steps a second: a page that sleeps until each step
    // is due wakes a few hundred times; one that spins on messages to
    // keep them wakes tens of thousands of times.
    const perSecond = ((sirenTo.wakes - sirenFrom.wakes) * 1000) / (sirenTo.at - sirenFrom.at);
    console.log(`the page woke ${perSecond.toFixed(0)} times a second during the siren`);
    assert.ok(perSecond < 1500, `${perSecond.toFixed(0)} wake-ups a second`);
    const cycles = await page.evaluate((f) => window.__heard.sirenCycles(f), from);
    assertSirenCycles(cycles, late);
    console.log(`the siren's cycles heard: ${cycles.map((c) => c.toFixed(3)).join(', ')} ms`);
    await waitForText(page, 'Escolha outro assunto, seu pervertido:');
  });
  await page.close();
});

// Two bells written together, after the tour to the closing question as
// the core's whole-run test has it: the fake prompt's reveal (under the
// warble), and a Down arrow refused in the praise quiz (two codes). The
// page's clock runs twenty times as fast until the bells; the speaker
// plays at its own pace, so there the clock goes back to real time and
// what the tour left queued for the speaker is dropped.
const speed = 20;
const atRealSpeed = (page) =>
  page.evaluate(() => {
    window.__setSpeed(1);
    window.chatoSound.silence();
  });

for (const { name, answer, ringTwice } of [
  {
    name: "the fake prompt's reveal",
    answer: ['n', 's', 'x'],
    // Wrong commands until the prompt gives up: it rings twice and warbles.
    async ringTwice(page) {
      await atRealSpeed(page);
      for (let i = 0; i < 8; ++i) {
        await pressWhenAsked(page, 'x', 'a command');
        const from = await page.evaluate(() => window.__heard.now());
        await pressWhenAsked(page, 'Enter', "the command's end");
        await page.waitForFunction(
          () => window.__waitingForKey || !document.getElementById('screen-text').textContent.includes('>'),
          { timeout: 10000, polling: 5 }
        );
        if (await page.evaluate(() => !document.getElementById('screen-text').textContent.includes('>'))) return from;
      }
      throw new Error('the fake prompt never gave up');
    },
  },
  {
    name: 'a Down arrow refused in the praise quiz',
    answer: ['s'],
    async ringTwice(page) {
      await waitForText(page, '[A,B,C,D,E,F,G,H,I,J,K,L] ?');
      await page.waitForFunction(() => window.__waitingForKey, { timeout: 30000, polling: 5 });
      await atRealSpeed(page);
      const from = await page.evaluate(() => window.__heard.now());
      await page.keyboard.press('ArrowDown');
      return from;
    },
  },
]) {
  test(`${name} sounds two whole beeps`, fastTourWithSound, async () => {
    const page = await openPage(tour, speed, '?nodisk');
    // The sound starts at the real pace (its bounds are the page's timers),
    // and the tour runs fast from the greeting on.
    await page.evaluate(() => window.__setSpeed(1));
    await page.click('#power-button');
    await waitForText(page, 'meu filho ->');
    await page.evaluate((x) => window.__setSpeed(x), speed);
    await typeTheTour(page, [...tourToTheQuestion, ...answer], speed);
    const from = await ringTwice(page);
    await heardFor(page, from, 0.4);
    const beeps = await page.evaluate((f) => window.__heard.beeps(f), from);
    // Each to within the detector's few milliseconds (the warble's overtones).
    assert.equal(beeps.length, 2, JSON.stringify(beeps));
    for (const b of beeps)
      assert.ok(Math.abs((b.end - b.start) / MS - 100) <= 3, `a beep of ${(b.end - b.start) / MS} ms`);
    const gap = (beeps[1].start - beeps[0].end) / MS;
    assert.ok(gap >= 47 && gap <= 53, `${gap} ms between them`);
    console.log(
      `${name}: beeps of ${beeps.map((b) => ((b.end - b.start) / MS).toFixed(1)).join(' and ')} ms, ${gap.toFixed(1)} ms apart`
    );
    await page.close();
  });
}

// The site with some of its files taken away, served on its own address
// (no service worker there has kept them).
async function siteWithout(...files) {
  const dir = mkdtempSync(join(tmpdir(), 'chato-site-'));
  cpSync(siteDir, dir, { recursive: true });
  for (const file of files) rmSync(join(dir, file));
  const own = await serveSite(dir);
  return {
    url: own.url,
    stop: () => {
      own.stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// A tone crosses the border once: the program hands the page each change
// with the frame it is heard on, and the page, forwarding it to the
// worklet, calls nothing back in the program.
test('each tone of the chime crosses to the page once, with the frame it is heard on', async () => {
  const page = await openPage(straightToTheMenu);
  await page.waitForFunction(() => window.Module?.calledRun, { timeout: 20000 });
  await page.evaluate(() => {
    const m = window.Module;
    const seen = (window.__crossings = { changes: [], back: [] });
    let forwarding = false;
    for (const name of Object.keys(m).filter((n) => n.startsWith('_chato_'))) {
      let call = m[name];
      Object.defineProperty(m, name, {
        configurable: true,
        get:
          () =>
          (...args) => {
            if (forwarding) seen.back.push(name);
            return call(...args);
          },
        set: (f) => {
          call = f;
        },
      });
    }
    for (const kind of ['tone', 'beep']) {
      const forward = m.chato[kind];
      m.chato[kind] = (...args) => {
        seen.changes.push({ kind, args });
        forwarding = true;
        try {
          return forward(...args);
        } finally {
          forwarding = false;
        }
      };
    }
  });
  await page.click('#power-button');
  await waitForText(page, 'meu filho ->');
  await page.waitForFunction(() => window.__crossings.changes.length >= 4, { timeout: 5000 });
  const { changes, back } = await page.evaluate(() => window.__crossings);
  assert.deepEqual(back, [], 'the page called the program back while it forwarded a change');
  const chime = changes.slice(0, 4);
  assert.deepEqual(
    chime.map(({ kind, args: [, hz] }) => [kind, hz]),
    [
      ['tone', 2000],
      ['tone', 500],
      ['tone', 4000],
      ['tone', 1000],
    ]
  );
  const frames = chime.map(({ args: [, , frame] }) => frame);
  assert.ok(
    frames.every((f, i) => Number.isInteger(f) && (i === 0 || f > frames[i - 1])),
    `frames ${frames.join(', ')}`
  );
  await page.close();
});

test('without its synth the page runs silent', async () => {
  const site = await siteWithout('synth.wasm');
  const page = await browser.newPage();
  await page.goto(site.url, { waitUntil: 'load' });
  await page.click('#power-button');
  await waitForText(page, 'Me diga qual e o seu nome, meu filho ->');
  assert.equal(await page.evaluate(() => window.chatoSound.context), null);
  await page.keyboard.type('Zeca');
  await waitForText(page, 'meu filho ->Zeca');
  await page.close();
  site.stop();
});

// As a page opened from disk carries them, where nothing can be fetched.
test("the synth's files handed to the page as text sound the same", async () => {
  const site = await siteWithout('synth.wasm', 'synth-worklet.js');
  const page = await browser.newPage();
  const embedded = {
    'synth.wasm': readFileSync(`${siteDir}/synth.wasm`).toString('base64'),
    'synth-worklet.js': readFileSync(`${siteDir}/synth-worklet.js`, 'utf8'),
  };
  await page.evaluateOnNewDocument((files) => {
    window.chatoEmbedded = files;
  }, embedded);
  await page.goto(site.url, { waitUntil: 'load' });
  const events = [{ frame: 0, hz: 1000 }];
  const wave = await page.evaluate(
    async (e, n) => Array.from(await window.chato.renderOffline(e, n)),
    events,
    RATE / 10
  );
  const crossings = wave.filter((x, i) => i > 0 && wave[i - 1] < 0 && x >= 0).length;
  assert.ok(Math.abs(crossings - 100) <= 1, `${crossings} waves of 1000 Hz in 100 ms`);
  await page.close();
  site.stop();
});

// Runs in the page before its scripts: an audio context that starts only
// when `how` says: 'never' (its resume() never settles), or 'late' (a
// second and more after it is asked).
function stubTheContext(how) {
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(...args) {
      super(...args);
      Real.prototype.suspend.call(this);
    }

    resume() {
      if (how === 'never') return new Promise(() => {});
      return new Promise((resolve) => setTimeout(resolve, 1200)).then(() => Real.prototype.resume.call(this));
    }
  };
}

// The program's screen is up at the switch-on either way; only its first
// tone waits for sound, within the page's bound.
test("a context that starts late is heard from the chime's start; one that never starts is said once; the program answers keys either way", async (t) => {
  for (const how of ['never', 'late']) {
    await t.test(how, async () => {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(stubTheContext, how);
      await page.evaluateOnNewDocument(recordTheSpeaker);
      await page.goto(server.url, { waitUntil: 'load' });
      await page.click('#power-button');
      await page.waitForFunction(() => performance.getEntriesByName('chato-program-frame').length > 0, {
        timeout: 5000,
      });
      await waitForText(page, 'Me diga qual e o seu nome, meu filho ->');
      const said = await page.$eval('#problem', (e) => e.textContent);
      if (how === 'late') {
        await chimeHeardWhole(page);
        assert.equal(said, '');
      } else {
        assert.match(said, /^O alto-falante do computador não ligou[^]*roda sem som\.$/);
        assert.equal(said.split('sem som').length, 2, `said once: ${said}`);
      }
      await page.keyboard.type('Zeca');
      await waitForText(page, 'meu filho ->Zeca');
      await page.keyboard.press('Enter');
      await waitForText(page, 'Zeca');
      await page.close();
    });
  }
});

test("a browser without AudioWorklet, or without the synth's rate, is told once, and the program runs silent", async (t) => {
  const lacks = {
    AudioWorklet: () => {
      delete window.AudioWorkletNode;
      window.AudioWorkletNode = undefined;
    },
    'the rate': () => {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        constructor(options) {
          if (options && options.sampleRate) throw new DOMException('no such rate', 'NotSupportedError');
          super(options);
        }
      };
    },
  };
  for (const [what, stub] of Object.entries(lacks)) {
    await t.test(what, async () => {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(stub);
      await page.goto(server.url, { waitUntil: 'load' });
      await page.click('#power-button');
      await waitForText(page, 'meu filho ->');
      const said = await page.$eval('#problem', (e) => e.textContent);
      // Named once: at load where there is no worklet, at the switch-on
      // where the worklet will not run the synth.
      assert.match(said, /roda sem som|mas sem som/);
      assert.equal(said.split(/roda sem som|mas sem som/).length, 2, `said once: ${said}`);
      assert.equal(await page.evaluate(() => window.chatoSound.context), null);
      await page.keyboard.type('Zeca');
      await waitForText(page, 'meu filho ->Zeca');
      await page.close();
    });
  }
});

test('the page declares itself a player before its audio starts, where the browser has audio sessions', async () => {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    // Safari's object, where the engine has none.
    if (!navigator.audioSession)
      Object.defineProperty(navigator, 'audioSession', { value: { type: 'auto' }, configurable: true });
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...args) {
        window.__sessionTypeAtStart = navigator.audioSession.type;
        super(...args);
      }
    };
  });
  await page.goto(server.url, { waitUntil: 'load' });
  await page.click('#power-button');
  await waitForText(page, 'meu filho ->');
  assert.equal(await page.evaluate(() => window.__sessionTypeAtStart), 'playback');
  await page.close();
});

// As a phone's call or another app does: the context suspended from
// outside the page, during the siren.
test('sound stopped from outside during the siren comes back, at 340.0 ms a cycle', async () => {
  const page = await openPage(straightToTheMenu);
  await page.click('#power-button');
  await waitForText(page, 'meu filho ->');
  await toTheSiren(page);
  const from = await page.evaluate(() => window.__heard.now());
  await heardFor(page, from, 0.5);
  await page.evaluate(() => window.chatoSound.context.suspend());
  await new Promise((resolve) => setTimeout(resolve, 700));
  await page.waitForFunction(() => window.chatoSound.context.state === 'running', { timeout: 5000 });
  const back = await page.evaluate(() => window.__heard.now());
  const lateBefore = await lateChanges(page);
  await heardFor(page, back, 1.5);
  const late = (await lateChanges(page)) - lateBefore;
  assertSirenCycles(await page.evaluate((f) => window.__heard.sirenCycles(f), back + RATE / 10), late);
  await page.keyboard.press(' ');
  await waitForText(page, 'Escolha outro assunto, seu pervertido:');
  await page.close();
});

// From the menu, topic 5's siren: heard, cycle after cycle.
async function sirenHeard(page) {
  await toTheSiren(page);
  const from = await page.evaluate(() => window.__heard.now());
  await heardFor(page, from, 1.5);
  // A busy machine may start the siren's sound late in that time: what is
  // waited for is three whole cycles, however long they take to be heard.
  await page
    .waitForFunction((f) => window.__heard.sirenCycles(f).length >= 3, { timeout: 10000 }, from)
    .catch(() => {});
  const cycles = await page.evaluate((f) => window.__heard.sirenCycles(f), from);
  assert.ok(
    cycles.length >= 3 && cycles.every((c) => Math.abs(c - 340) <= LATE_WITHIN_MS),
    `the siren's cycles: ${cycles.join(', ')} ms`
  );
  await page.keyboard.press(' ');
  await waitForText(page, 'Escolha outro assunto, seu pervertido:');
}

// A worklet that takes longer than the first tone may wait (a machine busy
// with other work): the chime goes silent, said so, but the worklet joins
// in when it comes, and the message is taken back.
test('a worklet slow to come joins in when it does: the siren is heard, and the page takes back what it said', async () => {
  const page = await openPage(straightToTheMenu, 1, '', () => {
    const add = AudioWorklet.prototype.addModule;
    AudioWorklet.prototype.addModule = function (...args) {
      return new Promise((resolve) => setTimeout(resolve, 2500)).then(() => add.apply(this, args));
    };
  });
  await page.click('#power-button');
  await waitForText(page, 'meu filho ->');
  await page.waitForFunction(() => window.chatoSound.context !== null, { timeout: 10000 });
  await sirenHeard(page);
  assert.equal(await page.$eval('#problem', (e) => e.textContent), '');
  await page.close();
});

// Firefox has gone silent for a whole visit on a loaded machine: each of
// these starts, of a browser of its own, with every core busy, must hear
// the chime whole and a later tune.
test(
  'Firefox started with every core busy, three times: each visit hears the chime whole and the siren',
  { skip: engine !== 'firefox' && 'Firefox only: its starts under load' },
  async () => {
    const busy = cpus().map(() => spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
    try {
      for (let start = 0; start < 3; ++start) {
        const own = await launchBrowser();
        try {
          const page = await own.newPage();
          await page.evaluateOnNewDocument(freezeClock, straightToTheMenu, 1);
          await page.evaluateOnNewDocument(recordTheSpeaker);
          await page.goto(server.url, { waitUntil: 'load' });
          await page.evaluate(watchKeys);
          await page.click('#power-button');
          await waitForText(page, 'meu filho ->');
          await chimeHeardWhole(page);
          await sirenHeard(page);
        } finally {
          await own.close();
        }
      }
    } finally {
      for (const loop of busy) loop.kill();
    }
  }
);

test('nothing went wrong in the browser console', () => {
  assert.deepEqual(problems, []);
});
