// Sharing (share.js) and the video's length (webm-duration.js), loaded
// when first needed: at once for a page opened with a link (its fragment
// holds the record to replay), otherwise at the first text, for its
// buttons; and what sharing and the player may do with the page. (The
// player, player.js, comes with the page: it lays out the controls under
// the screen from the first paint.)
import { keyDown, focusKeyboard, forward } from './keys.js';
import { run, startRun, whenStopped } from './life.js';
import { program } from './program.js';
import { showCells } from './screen.js';
import { showSubtitles } from './captions.js';
import { embedded, fail, fromDisk, page } from './state.js';
import { wake } from './time.js';

export const toReplay = window.location.hash.length > 1;
let loaded = false;
export const sharingLoaded = () => loaded;
let sharing = null;

function loadPart(src, part) {
  return new Promise((resolve) => {
    const script = document.createElement('script');
    script.src = src;
    script.async = false;
    script.onload = resolve;
    script.onerror = () => {
      fail(part);
      resolve();
    };
    document.body.append(script);
  });
}

export function loadSharing() {
  sharing ||= Promise.all([
    loadPart('webm-duration.js', 'A duração dos vídeos (webm-duration.js) não carregou.'),
    loadPart('share.js', 'O compartilhamento (share.js) não carregou.'),
  ]).then(() => {
    if (window.chatoShare) {
      attachSharing();
      // It lights its buttons before each run: one already going it missed.
      if (page.phase === 'on') window.chatoShare.beforeRun();
      else if (page.phase === 'ended') window.chatoShare.ended();
    }
    loaded = true;
    run();
  });
  return sharing;
}
if (toReplay) loadSharing();
// A link opened in this tab later changes only the fragment: sharing,
// loaded for it, takes it.
window.addEventListener('hashchange', () => {
  if (!sharing) loadSharing();
});

function attachSharing() {
  const hooks = {
    program,
    phase: () => page.phase,
    subtitled: () => page.subtitled,
    // A link that asks for the subtitles: on, for this visit.
    useSubtitles: () => {
      page.subtitled = true;
      showSubtitles();
    },
    // A video replays the run from its start: the run going on is ended
    // first. `quietly`: the screen stays as it is, with nothing said of
    // the end.
    stopRun: (quietly = false) =>
      new Promise((resolve) => {
        if (page.phase !== 'on') {
          resolve();
          return;
        }
        page.quiet = quietly;
        whenStopped(resolve);
        // The page's own Ctrl+C, as the on-screen key sends it.
        forward(() => keyDown('Break', 0));
        // A run stopped quietly is dropped: it need not sleep out its pause
        // to see the break.
        if (page.quiet) wake(true);
      }),
    startRun,
    // The screen of the last link's record at `ms`, shown between runs;
    // the screen as it is, to be shown again.
    showPoster: (ms) => {
      const at = program.poster(ms);
      if (at) showCells(Module.HEAPU8.subarray(at, at + page.cells.length));
      return Boolean(at);
    },
    screen: () => page.cells.slice(),
    showScreen: (laidOut) => showCells(laidOut),
    focusKeyboard,
  };
  for (const part of [window.chatoShare, window.chatoPlayer]) if (part) part.attach(hooks);
  // The page's link goes to the program once both are there.
  if (page.runtimeReady) window.chatoShare.loaded();
}

// What the first text does not need comes after it, once sharing has
// loaded and the page is idle: the app's manifest and the service worker,
// which keeps what the page has loaded (from the browser's cache) and
// fetches what is left, so that nothing is asked for twice. A page never
// switched on keeps nothing. Embedded in another site's page, the page is
// no app of its own and keeps nothing offline; a page from disk has
// neither to read.
let later = false;
export async function afterFirstText() {
  loadSharing();
  if (later || embedded || fromDisk) return;
  later = true;
  await loadSharing();
  const idle = window.requestIdleCallback || ((f) => setTimeout(f, 200));
  idle(
    () => {
      const manifest = document.createElement('link');
      manifest.rel = 'manifest';
      manifest.href = 'manifest.webmanifest';
      document.head.append(manifest);
      // Kept for a visit without a network. Where the browser refuses a
      // worker (a private window) the page works online all the same.
      if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
    },
    { timeout: 1000 }
  );
}
