// Runs one browser suite (node --test FILE) once the engine CHATO_BROWSER
// names has shown it takes the protocol commands every suite sends (a
// page's viewport, which puppeteer sets in Firefox with the screen
// orientation's override too). An engine too old for one, such as Debian's
// main archive's Firefox ESR without the security archive's, is skipped
// in seconds with the reason (exit 77, ctest's skip) instead of failing
// every test or waiting out the suite's timeout. An engine that passed is
// remembered by its version in CHATO_ENGINE_CHECKS (a folder), so each
// suite does not launch it twice.
// Usage: node engine_check.mjs SUITE.test.mjs
import { spawnSync, execSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { engine, launchBrowser } from './browser.mjs';

const SKIP = 77;
const PROBE_MS = 60000;

// Only Firefox's protocol (WebDriver BiDi) moves with its releases under
// puppeteer's feet; Chromium's and WebKitGTK's drivers come with them.
async function tooOld() {
  if (engine !== 'firefox') return null;
  const version = execSync('firefox-esr --version').toString().trim();
  const checks = process.env.CHATO_ENGINE_CHECKS;
  const passed = checks && join(checks, `${engine}-${version.replace(/[^A-Za-z0-9.]+/g, '_')}`);
  if (passed && existsSync(passed)) return null;
  const browser = await launchBrowser();
  let timer;
  try {
    const page = await browser.newPage();
    await Promise.race([
      page.setViewport({ width: 800, height: 600 }),
      new Promise((resolve) => {
        timer = setTimeout(resolve, PROBE_MS);
      }),
    ]);
  } catch (e) {
    if (/unknown command|not supported|unsupported operation/i.test(e.message)) {
      // The first line, without the remote end's stack Firefox appends.
      const said = e.message.split('\n')[0].replace(/\s+\w*@\S+$/, '');
      return (
        `${version} is too old for a command the tests send (${said}); ` +
        "Debian's security archive has a newer one (docs/INSTALL.md)"
      );
    }
    throw e;
  } finally {
    clearTimeout(timer);
    await browser.close();
  }
  if (passed) {
    mkdirSync(checks, { recursive: true });
    writeFileSync(passed, '');
  }
  return null;
}

const reason = await tooOld();
if (reason) {
  console.log(`skipped: ${reason}`);
  process.exit(SKIP);
}
const run = spawnSync(process.execPath, ['--test', process.argv[2]], { stdio: 'inherit' });
process.exit(run.status ?? 1);
