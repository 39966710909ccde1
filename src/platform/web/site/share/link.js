// The "Compartilhar" link: the record of the run in the page's address's
// fragment, copied or handed to the system's sharing, following the run
// as it goes on; and a link opened in a tab that shows the site already.
import { address, linkField, player, ready, recordLink, refusal, say, sharing, take } from './state.js';

export async function replayLink() {
  while (!ready()) await new Promise((resolve) => setTimeout(resolve, 50));
  const fragment = recordLink();
  if (!fragment) throw new Error('Nada rodou ainda: ligue o computador primeiro.');
  return `${address()}#${fragment}`;
}

async function copy(link) {
  try {
    await navigator.clipboard.writeText(link);
    say('Link copiado. Quem abrir vê a conversa, com o nome que você digitou.');
  } catch {
    say('Copie o link do campo abaixo.');
  }
}

export async function share() {
  let link;
  try {
    link = await replayLink();
  } catch (error) {
    say(error.message);
    return;
  }
  linkField.value = link;
  linkField.hidden = false;
  followTheRun();
  if (navigator.share) {
    try {
      await navigator.share({ title: document.title, url: link });
      return;
    } catch (error) {
      if (error && error.name === 'AbortError') return; // the visitor closed the sheet
    }
  }
  await copy(link);
}

// Once shown, the link follows the conversation as it goes on: each new
// key or answer the run records makes a new link.
let following = 0;
function followTheRun() {
  if (following) return;
  following = setInterval(() => {
    if (!ready() || sharing.filming) return;
    const fragment = recordLink();
    if (fragment) linkField.value = `${address()}#${fragment}`;
  }, 250);
}

// A link opened in a tab that shows the site already changes only the
// fragment: it is taken then, as at a load. At the power screen the next
// switch-on replays it; after the end it replays at once; during a run
// the visitor is asked first.
export let arrivedWhileLoading = false;
window.addEventListener('hashchange', () => {
  if (!ready()) {
    // Taken when the program has loaded, and said then.
    arrivedWhileLoading = true;
    return;
  }
  const fragment = window.location.hash.slice(1);
  const phase = sharing.page.phase();
  if (phase === 'on' && !window.confirm('Chegou um link de outra conversa. Largar esta para assistir àquela?')) return;
  // The program takes a link between runs, when it can look at it whole.
  const stopped = phase === 'on' ? sharing.page.stopRun() : Promise.resolve();
  stopped.then(() => {
    const answer = take(fragment);
    if (!answer.replay) {
      if (answer.refused) say(refusal(answer.refused));
      return;
    }
    // At the power screen the player names it (or, without the player,
    // the status line does).
    if (phase !== 'off') sharing.page.startRun();
    else if (player()) player().offer(answer);
    else say('Conversa compartilhada: ligue o computador para assistir.');
  });
});
