// A private PulseAudio server with a null sink, as the native sound tests
// start theirs: a real sound device for a browser, nobody's speakers.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, existsSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { synthRate } from './facts.mjs';

// In the synth's own format, its rate read from the site's synth.wasm (the
// site the suite runs on, SITE_DIR), and without rewinds, as the native
// tests' sink (tests/e2e/pulse_server.h).
async function nullSink() {
  return `module-null-sink rate=${await synthRate(process.env.SITE_DIR)} format=float32le channels=1 norewinds=1`;
}

function answers(socket) {
  return new Promise((resolve) => {
    const c = connect(socket);
    c.once('connect', () => {
      c.destroy();
      resolve(true);
    });
    c.once('error', () => resolve(false));
  });
}

// A temporary folder removed, retried while a process that is ending still
// writes there; one left behind is no test's failure.
export function removeQuietly(dir) {
  try {
    rmSync(dir, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 });
  } catch {
    // left behind
  }
}

// Resolves to { env, stop } once the server answers on its socket; `env`
// makes a client use it. Null where pulseaudio cannot start.
export async function startPulse() {
  const dir = mkdtempSync(join(tmpdir(), 'chato-pulse-'));
  const socket = join(dir, 'socket');
  mkdirSync(join(dir, 'home'), { mode: 0o700 });
  mkdirSync(join(dir, 'run'), { mode: 0o700 });
  const env = { ...process.env, HOME: join(dir, 'home'), XDG_RUNTIME_DIR: join(dir, 'run') };
  delete env.PULSE_SERVER;
  const sink = await nullSink();
  const child = spawn(
    'pulseaudio',
    [
      '-n',
      '--daemonize=no',
      '--exit-idle-time=-1',
      '--log-target=stderr',
      '-L',
      sink,
      '-L',
      `module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    ],
    { env, stdio: 'ignore', detached: true }
  );
  let ended = false;
  const exited = new Promise((resolve) => {
    const end = () => {
      ended = true;
      resolve();
    };
    child.once('exit', end);
    child.once('error', end);
  });
  // Its folder goes once the server has let go of it: removed while the
  // server was still writing there, it was found not empty.
  const remove = () => removeQuietly(dir);
  const stopNow = () => {
    if (!ended) child.kill('SIGTERM');
    remove();
  };
  const stop = async () => {
    process.off('exit', stopNow);
    if (!ended) {
      child.kill('SIGTERM');
      let timer;
      await Promise.race([exited, new Promise((resolve) => (timer = setTimeout(resolve, 2000)))]);
      clearTimeout(timer);
    }
    remove();
  };
  // A test that ends without closing its browser leaves no server behind.
  process.once('exit', stopNow);
  for (let i = 0; i < 500 && !ended; ++i) {
    if (existsSync(socket) && (await answers(socket))) return { env: { PULSE_SERVER: `unix:${socket}` }, stop };
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  await stop();
  return null;
}
