// The subtitles: every line the program wrote comes with its English
// (caption, in the border); under the screen are the last two, while the
// subtitles are on. The choice is remembered as the sound's is, and a link
// with sub=en in its fragment opens with them on (the program reads the
// link).
import { forward } from './keys.js';
import { program, texts } from './program.js';
import { announceSoon } from './reader.js';
import { $, embedded, fail, fromDisk, page, remembered } from './state.js';

export const SUBTITLES_KEY = 'chato.subtitles';
const subtitlesButton = $('subtitles');
const captionsBox = $('captions');

page.subtitled = remembered(SUBTITLES_KEY);
const shownCaptions = [];
// The English lines a reader has not heard yet (reader.js).
export const unheard = [];
// The last lines as written: those that came before the catalogue get
// their English once it is there.
const lastLines = [];

// The English is the catalogue's (en.po), fetched the first time the
// subtitles are on once the program is there: a visit without them never
// waits for it.
let catalogue = null;
export function needCatalogue() {
  if (catalogue || !page.subtitled || !page.runtimeReady) return;
  const po = fromDisk
    ? Promise.resolve(window.chatoEmbedded['en.po'])
    : fetch('en.po').then((response) => {
        if (!response.ok) throw new Error(`en.po: ${response.status}`);
        return response.text();
      });
  catalogue = po.then(
    (text) =>
      forward(() => {
        texts(text);
        program.takeCatalogue();
        shownCaptions.length = 0;
        for (const line of lastLines) {
          texts(line);
          const english = program.translate();
          if (english) shownCaptions.push(english);
        }
        drawCaptions();
        return 0;
      }),
    () => fail('As legendas (en.po) não carregaram: o computador segue sem elas.')
  );
}

export function showSubtitles() {
  needCatalogue();
  subtitlesButton.setAttribute('aria-pressed', String(page.subtitled));
  // Embedded, the screen is alone: no room is made for them there.
  document.documentElement.classList.toggle('subtitled', page.subtitled && !embedded);
  captionsBox.hidden = !page.subtitled || embedded;
  if (!page.subtitled) unheard.length = 0;
}

function drawCaptions() {
  captionsBox.replaceChildren(
    ...shownCaptions.map((text) => {
      const line = document.createElement('p');
      line.textContent = text;
      return line;
    })
  );
}

// A new run starts with none shown.
export function clearCaptions() {
  shownCaptions.length = 0;
  drawCaptions();
}

export function caption(atMs, original, english) {
  lastLines.push(original);
  if (lastLines.length > 2) lastLines.shift();
  if (window.chatoShare) window.chatoShare.caption(atMs, english);
  if (!english) return;
  shownCaptions.push(english);
  if (shownCaptions.length > 2) shownCaptions.shift();
  drawCaptions();
  if (page.subtitled) {
    unheard.push(english);
    announceSoon();
  }
}
