// Debian's chromium under puppeteer-core, and the built site served on
// 127.0.0.1: what the end-to-end test and the benchmark share.
import { spawn, execSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));

export async function launchBrowser() {
  const executablePath = execSync('command -v chromium', { shell: '/bin/sh' }).toString().trim();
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
  const browser = await puppeteer.launch({ executablePath, headless: false, args, userDataDir });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(userDataDir, { recursive: true, force: true });
  };
  return browser;
}

// Starts scripts/serve.mjs on a free port; resolves to { url, stop }.
export function serveSite(siteDir) {
  const child = spawn(process.execPath, [join(here, '../../scripts/serve.mjs'), siteDir, '0'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`the site server ended (${code})`)));
    child.stdout.once('data', (data) => {
      resolve({ url: data.toString().trim(), stop: () => child.kill() });
    });
  });
}
