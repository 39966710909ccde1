// Sharing a conversation (share.js, bundled from the parts in this
// folder): the "Compartilhar" link (link.js), which holds the record of
// the run in its fragment (#r=DATA, never sent to a server), the replay
// of such a link when the page is opened with one (&t=SECONDS starts at
// that moment; &sub=en, with the English subtitles on), and the replay
// filmed as a video, with its subtitles as a WebVTT file beside it
// (video.js). The record itself is the program's: the page only carries
// its text.
import { arrivedWhileLoading, replayLink, share } from './link.js';
import { cancelButton, player, refusal, say, shareButton, sharing, take, videoButton } from './state.js';
import { cancelVideo, download, exportVideo, noteCaption, videoSubtitles } from './video.js';

function showButtons() {
  shareButton.classList.remove('unlit');
  if (typeof MediaRecorder === 'function') videoButton.classList.remove('unlit');
}

shareButton.addEventListener('click', share);
videoButton.addEventListener('click', download);
cancelButton.addEventListener('click', cancelVideo);
cancelButton.addEventListener('pointerdown', (event) => event.preventDefault());

// What page.js calls: once the program has loaded (the page's own link is
// taken then), before each run, and when a run has ended.
window.chatoShare = {
  attach(hooks) {
    sharing.page = hooks;
  },
  loaded() {
    const answer = take(window.location.hash.slice(1));
    if (!answer.replay) return;
    // The player names it at the power screen; without it, the status
    // line does, for a link opened with the page or arrived as it loaded.
    if (player()) player().offer(answer);
    else if (arrivedWhileLoading || sharing.page.phase() === 'off')
      say('Conversa compartilhada: ligue o computador para assistir.');
  },
  beforeRun() {
    if (player()) player().beforeRun(sharing.taken);
    if (sharing.taken && !sharing.taken.replay) say(refusal(sharing.taken.refused));
    sharing.taken = null;
    showButtons();
  },
  ended() {
    if (player()) player().ended();
    showButtons();
  },
  // Each line the program writes, with its English: kept while filming.
  caption: noteCaption,
};
window.chato = Object.assign(window.chato || {}, {
  replayLink,
  exportVideo,
  cancelVideo,
  filming: () => Boolean(sharing.filming),
  videoSubtitles,
});
