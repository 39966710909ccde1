// The program's script as a browser test drives it: the clock a time of
// day gives the page, and the keys the program waits for. (The generator
// and the tour come from the program itself: see browser.mjs.)

// Runs in the page before its own scripts: the time of day frozen at t and,
// with `speed`, the page's monotonic clock and its timers that many times
// as fast (window.__setSpeed changes it on the way; the audio output's
// timestamps follow the page's clock).
export function freezeClock(t, speed = 1) {
  if (speed !== 1) {
    const realNow = performance.now.bind(performance);
    let realBase = realNow();
    let pageBase = realBase;
    let now = speed;
    const toPage = (real) => pageBase + (real - realBase) * now;
    performance.now = () => toPage(realNow());
    window.__setSpeed = (x) => {
      pageBase = performance.now();
      realBase = realNow();
      now = x;
    };
    const realSetTimeout = window.setTimeout.bind(window);
    window.setTimeout = (f, ms = 0, ...rest) => realSetTimeout(f, ms / now, ...rest);
    const stamp = AudioContext.prototype.getOutputTimestamp;
    if (stamp)
      AudioContext.prototype.getOutputTimestamp = function () {
        const s = stamp.call(this);
        return { contextTime: s.contextTime, performanceTime: s.performanceTime > 0 ? toPage(s.performanceTime) : 0 };
      };
  }
  const RealDate = Date;
  const fixed = new RealDate(2026, 0, 5, t.hours, t.minute, t.second, t.hundredth * 10).getTime();
  window.Date = class extends RealDate {
    constructor(...args) {
      super(...(args.length ? args : [fixed]));
    }
    static now() {
      return fixed;
    }
  };
}

// Runs in the page once it has loaded: counts the keys taken and says when
// the program waits for one.
export function watchKeys() {
  const chato = window.Module.chato;
  const { wait } = chato;
  window.__waitingForKey = false;
  Object.defineProperty(window, '__taken', { get: () => window.Module._chato_keys_taken(), configurable: true });
  chato.wait = async (deadline, untilKey) => {
    window.__waitingForKey = untilKey;
    await wait(deadline, untilKey);
    window.__waitingForKey = false;
  };
}

// Presses `key` once the program waits for one, and waits until it took it.
export async function pressWhenAsked(page, key, what) {
  const taken = await page.evaluate(() => window.__taken);
  await page
    .waitForFunction(() => window.__waitingForKey, { timeout: 30000, polling: 5 })
    .catch((e) => {
      throw new Error(`${what} never asked for: ${e.message}`);
    });
  await page.keyboard.press(key);
  await page.waitForFunction((n) => window.__taken > n, { timeout: 30000, polling: 5 }, taken);
}

// Waits until the page's screen shows `text`, looking at each animation
// frame, or with `polling` every that many milliseconds.
export const waitForText = (page, text, timeout = 30000, polling = 'raf') =>
  page.waitForFunction(
    (s) => document.getElementById('screen-text').textContent.includes(s),
    { timeout, polling },
    text
  );
// The same, looking by the clock: for a test that counts the page's
// animation frames, which puppeteer's own polling by frames would add to.
export const screenHas = (page, text, timeout = 20000) => waitForText(page, text, timeout, 50);

// Types `steps` (browser.mjs's wholeTour), each key once the program asks
// for one (watchKeys), and a key that comes "after" a time once the alarm
// shows, that time at `speed` times the real pace.
export async function typeTheTour(page, steps, speed) {
  for (const [i, step] of steps.entries()) {
    if (typeof step === 'object') {
      await waitForText(page, 'TARADO');
      await new Promise((resolve) => setTimeout(resolve, step.after / speed));
      await page.keyboard.press(step.key);
    } else {
      await pressWhenAsked(page, step === '\r' ? 'Enter' : step, `key ${i} (${JSON.stringify(step)})`);
    }
  }
}
