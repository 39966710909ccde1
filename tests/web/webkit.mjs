// WebKitGTK for the browser tests: MiniBrowser started by Debian's
// WebKitWebDriver on a private X display (Xvfb), driven with
// selenium-webdriver behind the few calls of puppeteer's Page the tests
// make. WebDriver has no scripts that run before a page's own, so each page
// is opened through a small proxy that puts them at the top of every HTML
// document it passes on; what the page writes to its console as errors or
// warnings, and its uncaught errors, come back as puppeteer's events.
import { spawn } from 'node:child_process';
import { openSync } from 'node:fs';
import { createServer, request as httpRequest } from 'node:http';
import { Builder, By, Key } from 'selenium-webdriver';

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A private display; resolves to { display, stop }.
function startXvfb() {
  const child = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1600x1200x24'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  return new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
    child.stdio[3].once('data', (data) => resolve({ display: `:${data.toString().trim()}`, stop: () => child.kill() }));
  });
}

// Runs first in every page: its problems kept for the harness to collect.
function collectProblems() {
  const list = (window.__chatoProblems = []);
  for (const type of ['error', 'warn']) {
    const write = console[type];
    console[type] = function (...args) {
      list.push({ kind: 'console', type, text: args.map(String).join(' ') });
      return write.apply(this, args);
    };
  }
  window.addEventListener('error', (e) => list.push({ kind: 'pageerror', text: e.message }));
  window.addEventListener('unhandledrejection', (e) =>
    list.push({ kind: 'pageerror', text: String(e.reason?.message ?? e.reason) })
  );
}

// Passes requests under /__p<n>/ on to the origin page n was opened at,
// with page n's early scripts at the top of each HTML document.
async function startProxy() {
  const pages = new Map();
  let next = 0;
  const server = createServer((req, res) => {
    const match = /^\/__p(\d+)(\/.*)$/.exec(req.url);
    const page = match && pages.get(Number(match[1]));
    if (!page) {
      res.writeHead(404).end();
      return;
    }
    const headers = { ...req.headers };
    delete headers['accept-encoding'];
    delete headers.host;
    const upstream = httpRequest(new URL(match[2], page.origin), { method: req.method, headers }, (answer) => {
      const type = answer.headers['content-type'] || '';
      if (!type.startsWith('text/html')) {
        res.writeHead(answer.statusCode, answer.headers);
        answer.pipe(res);
        return;
      }
      const chunks = [];
      answer.on('data', (c) => chunks.push(c));
      answer.on('end', () => {
        const script = `<script>${page.scripts.replace(/<\/script/gi, '<\\/script')}</script>`;
        let html = Buffer.concat(chunks).toString('utf8');
        html = /<head[^>]*>/i.test(html) ? html.replace(/<head[^>]*>/i, (h) => h + script) : script + html;
        const body = Buffer.from(html);
        res.writeHead(answer.statusCode, { ...answer.headers, 'content-length': body.length });
        res.end(body);
      });
    });
    upstream.on('error', () => res.writeHead(502).end());
    req.pipe(upstream);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    // The address that opens `url` with `scripts` run first.
    open(url, scripts) {
      const target = new URL(url);
      pages.set(++next, { origin: target.origin, scripts });
      return `${base}/__p${next}${target.pathname}${target.search}${target.hash}`;
    },
    stop: () => server.close(),
  };
}

const KEYS = {
  Enter: Key.ENTER,
  Backspace: Key.BACK_SPACE,
  Tab: Key.TAB,
  Escape: Key.ESCAPE,
  Delete: Key.DELETE,
  Space: ' ',
  ArrowUp: Key.ARROW_UP,
  ArrowDown: Key.ARROW_DOWN,
  ArrowLeft: Key.ARROW_LEFT,
  ArrowRight: Key.ARROW_RIGHT,
  Home: Key.HOME,
  End: Key.END,
  PageUp: Key.PAGE_UP,
  PageDown: Key.PAGE_DOWN,
  Insert: Key.INSERT,
  Control: Key.CONTROL,
  Shift: Key.SHIFT,
  Alt: Key.ALT,
  Meta: Key.META,
  ...Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`F${i + 1}`, Key[`F${i + 1}`]])),
};
function webDriverKey(name) {
  if (Object.hasOwn(KEYS, name)) return KEYS[name];
  const code = /^(?:Key|Digit)(.)$/.exec(name);
  if (code) return code[1].toLowerCase();
  if ([...name].length === 1) return name;
  throw new Error(`no WebDriver key for ${name}`);
}

// Runs in the page: a function's source and its arguments, its result (or
// error) handed back with the problems seen since the last call.
const EVALUATE = `
  const done = arguments[arguments.length - 1];
  const [source, args] = [arguments[0], arguments[1]];
  const problems = () => (window.__chatoProblems ? window.__chatoProblems.splice(0) : []);
  Promise.resolve()
    .then(() => (0, eval)('(' + source + ')')(...args))
    .then((value) => done({ value: value === undefined ? null : value, problems: problems() }),
          (e) => done({ error: String((e && e.stack) || e), problems: problems() }));`;

class WebKitPage {
  constructor(browser, handle) {
    this.browser = browser;
    this.handle = handle;
    this.scripts = [`(${collectProblems})();`];
    this.listeners = { console: [], pageerror: [], requestfailed: [] };
    this.keyboard = {
      type: (text) =>
        this.actions((a) => {
          for (const character of text) a.keyDown(character).keyUp(character);
        }),
      press: (key) => this.actions((a) => a.keyDown(webDriverKey(key)).keyUp(webDriverKey(key))),
      down: (key) => this.actions((a) => a.keyDown(webDriverKey(key))),
      up: (key) => this.actions((a) => a.keyUp(webDriverKey(key))),
    };
  }

  on(event, listener) {
    (this.listeners[event] ||= []).push(listener);
    return this;
  }

  // Every WebDriver call on this page's window, one at a time across pages.
  run(work) {
    return this.browser.run(async (driver) => {
      if (this.browser.current !== this.handle) {
        await driver.switchTo().window(this.handle);
        this.browser.current = this.handle;
      }
      return work(driver);
    });
  }

  actions(build) {
    return this.run(async (driver) => {
      const a = driver.actions({ async: true });
      build(a);
      await a.perform();
    });
  }

  async evaluateOnNewDocument(fn, ...args) {
    this.scripts.push(`(${fn})(...${JSON.stringify(args)});`);
  }

  async goto(url) {
    const address = url.startsWith('http') ? this.browser.proxy.open(url, this.scripts.join('\n')) : url;
    await this.run((driver) => driver.get(address));
  }

  async reload() {
    await this.run((driver) => driver.navigate().refresh());
  }

  async evaluate(fn, ...args) {
    const source = typeof fn === 'function' ? fn.toString() : `() => (${fn})`;
    const result = await this.run((driver) => driver.executeAsyncScript(EVALUATE, source, args));
    for (const p of result.problems || []) {
      if (p.kind === 'console') for (const l of this.listeners.console) l({ type: () => p.type, text: () => p.text });
      else for (const l of this.listeners.pageerror) l(new Error(p.text));
    }
    if (result.error) throw new Error(`in the page: ${result.error}`);
    return result.value;
  }

  async waitForFunction(fn, options = {}, ...args) {
    const timeout = options.timeout ?? 30000;
    const every = typeof options.polling === 'number' ? options.polling : 10;
    const source = fn.toString();
    const started = Date.now();
    for (;;) {
      // WebKitWebDriver now and then fails to read back a script's result
      // while the page is busy; a poll only reads, so it is asked again.
      const value = await this.evaluate((s, a) => (0, eval)(`(${s})`)(...a), source, args).catch((e) => {
        if (/Could not parse script result/.test(e.message)) return false;
        throw e;
      });
      if (value) return value;
      if (Date.now() - started > timeout) throw new Error(`Waiting failed: ${timeout}ms exceeded`);
      await sleep(every);
    }
  }

  waitForSelector(selector, options = {}) {
    return this.waitForFunction((s) => document.querySelector(s) !== null, options, selector);
  }

  $eval(selector, fn, ...args) {
    return this.evaluate(
      (s, source, a) => (0, eval)(`(${source})`)(document.querySelector(s), ...a),
      selector,
      fn.toString(),
      args
    );
  }

  click(selector) {
    return this.run((driver) => driver.findElement(By.css(selector)).click());
  }

  tap(selector) {
    return this.click(selector);
  }

  addScriptTag({ content }) {
    return this.evaluate((text) => {
      const script = document.createElement('script');
      script.textContent = text;
      document.head.append(script);
    }, content);
  }

  setViewport({ width, height }) {
    return this.run((driver) => driver.manage().window().setRect({ width, height }));
  }

  async close() {
    await this.browser.closePage(this);
  }
}

class WebKitBrowser {
  constructor(driver, proxy, stopAll) {
    this.driver = driver;
    this.proxy = proxy;
    this.stopAll = stopAll;
    this.queue = Promise.resolve();
    this.current = null;
    this.spare = null; // the session's first window, until a page takes it
    this.pages = new Set();
  }

  run(work) {
    const done = this.queue.then(() => work(this.driver));
    this.queue = done.catch(() => {});
    return done;
  }

  async newPage() {
    const handle = await this.run(async (driver) => {
      if (this.spare) {
        const h = this.spare;
        this.spare = null;
        return h;
      }
      // A window of its own, not a tab: a tab behind another is hidden, and
      // its timers held back.
      await driver.switchTo().newWindow('window');
      this.current = await driver.getWindowHandle();
      return this.current;
    });
    const page = new WebKitPage(this, handle);
    this.pages.add(page);
    return page;
  }

  async closePage(page) {
    this.pages.delete(page);
    await this.run(async (driver) => {
      const handles = await driver.getAllWindowHandles();
      await driver.switchTo().window(page.handle);
      if (handles.length > 1) {
        await driver.close();
        // A window to stand in: WebDriver opens new ones from the current.
        this.current = handles.find((h) => h !== page.handle);
        await driver.switchTo().window(this.current);
      } else {
        // The session's last window stays, blank, for the next page.
        await driver.get('about:blank');
        this.current = page.handle;
        this.spare = page.handle;
      }
    });
  }

  async close() {
    await this.stopAll();
  }
}

// Resolves to a browser with newPage() and close(), as puppeteer's.
export async function launchWebKit(env) {
  const xvfb = await startXvfb();
  const port = await freePort();
  // CHATO_WEBKIT_LOG names a file for what the driver and the browser say.
  const log = process.env.CHATO_WEBKIT_LOG ? openSync(process.env.CHATO_WEBKIT_LOG, 'a') : 'ignore';
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...env, DISPLAY: xvfb.display },
    stdio: ['ignore', log, log],
  });
  let proxy = null;
  let driver = null;
  const end = () => {
    driverProcess.kill();
    xvfb.stop();
  };
  // A test that ends without closing its browser leaves nothing running.
  process.once('exit', end);
  const stopAll = async () => {
    if (driver) await driver.quit().catch(() => {});
    process.off('exit', end);
    end();
    proxy?.stop();
  };
  try {
    for (let i = 0; ; ++i) {
      const up = await fetch(`http://127.0.0.1:${port}/status`).then(
        (r) => r.ok,
        () => false
      );
      if (up) break;
      if (i > 200) throw new Error('WebKitWebDriver did not start');
      await sleep(25);
    }
    driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
      })
      .build();
    await driver.manage().setTimeouts({ script: 120000, pageLoad: 60000 });
    proxy = await startProxy();
  } catch (e) {
    await stopAll();
    throw e;
  }
  const browser = new WebKitBrowser(driver, proxy, stopAll);
  browser.spare = await driver.getWindowHandle();
  return browser;
}
