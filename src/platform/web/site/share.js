// Sharing a conversation: the "Compartilhar" link, which holds the record
// of the run in its fragment (#r=DATA, never sent to a server), the replay
// of such a link when the page is opened with one (&t=SECONDS starts at
// that moment), and the replay filmed as a video. The record itself is the
// program's: the page only carries its text.
'use strict';

(() => {
  const shareButton = document.getElementById('share');
  const videoButton = document.getElementById('video');
  const linkField = document.getElementById('share-link');
  const progress = document.getElementById('video-progress');
  const note = document.getElementById('share-status');

  // The link the page was opened with, replayed by its first run only.
  const fragment = window.location.hash.slice(1);
  let toReplay = /(^|&)r=/.test(fragment) ? fragment : '';
  let page = null; // what page.js lets this part do
  let filming = null; // { recorder, chunks, stop } while a video is made

  const say = (text) => {
    note.textContent = text;
  };
  // The program, through the page's border once it has loaded.
  const ready = () => Boolean(page && page.program.loaded());
  const recordText = () => page.program.recordText();
  function replayNext(link) {
    window.chatoShare.link = link;
    const why = page.program.replay();
    window.chatoShare.link = '';
    return why;
  }
  const replaying = () => page.program.replaying() === 1;
  const atTheKeyboard = () => page.program.replaying() === 2;

  // The site's own address, without any fragment it was opened with.
  function address() {
    return window.location.href.split('#')[0];
  }

  function linkOf(text) {
    return `${address()}#r=${text}`;
  }

  async function replayLink() {
    while (!ready()) await new Promise((resolve) => setTimeout(resolve, 50));
    const text = recordText();
    if (!text) throw new Error('Nada rodou ainda: ligue o computador primeiro.');
    return linkOf(text);
  }

  async function copy(link) {
    try {
      await navigator.clipboard.writeText(link);
      say('Link copiado. Quem abrir vê a conversa, com o nome que você digitou.');
    } catch {
      say('Copie o link do campo abaixo.');
    }
  }

  async function share() {
    let link;
    try {
      link = await replayLink();
    } catch (error) {
      say(error.message);
      return;
    }
    linkField.value = link;
    linkField.hidden = false;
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

  // ---- The video -------------------------------------------------------------

  const VIDEO_TYPES = ['video/mp4;codecs=avc1,mp4a.40.2', 'video/mp4', 'video/webm;codecs=vp9,opus',
    'video/webm;codecs=vp8,opus', 'video/webm'];

  // A promise of a Blob: the run so far replayed from its start and filmed
  // from the screen and the speaker, MP4 where the browser records that,
  // WebM otherwise.
  async function exportVideo() {
    if (filming) throw new Error('Um vídeo já está sendo gravado.');
    if (typeof MediaRecorder !== 'function' || !HTMLCanvasElement.prototype.captureStream) {
      throw new Error('Este navegador não grava vídeo.');
    }
    const text = page && recordText();
    if (!text) throw new Error('Nada rodou ainda: ligue o computador primeiro.');
    const why = replayNext(text);
    if (why) throw new Error(why);
    // Taken before the first wait: a second call meanwhile is refused at
    // once, and cannot start a second replay under this one.
    filming = { stop: () => {} };
    try {
      return await film();
    } finally {
      filming = null;
      progress.hidden = true;
    }
  }

  async function film() {
    await page.stopRun();

    const stream = document.getElementById('screen').captureStream(30);
    const sound = window.chatoSound && window.chatoSound.output;
    if (sound) {
      const tap = sound.context.createMediaStreamDestination();
      sound.connect(tap);
      for (const track of tap.stream.getAudioTracks()) stream.addTrack(track);
    }
    const type = VIDEO_TYPES.find((t) => MediaRecorder.isTypeSupported(t)) || '';
    const recorder = new MediaRecorder(stream, type ? { mimeType: type } : {});
    const chunks = [];
    recorder.ondataavailable = (event) => {
      if (event.data.size > 0) chunks.push(event.data);
    };
    const done = new Promise((resolve) => {
      recorder.onstop = () => resolve(new Blob(chunks, { type: recorder.mimeType || type || 'video/webm' }));
    });
    const started = performance.now();
    filming = { stop: () => recorder.state !== 'inactive' && recorder.stop() };
    progress.hidden = false;
    progress.value = 0;
    recorder.start(1000);
    page.startRun();
    // The video ends with the program, or once the record has run out and
    // the program waits for the visitor's key; a siren that only a key ends
    // is filmed a few seconds past the record.
    await new Promise((resolve) => {
      let over = null;
      const check = () => {
        progress.value = page.program.replayedShare();
        if (!replaying() && over === null) over = performance.now();
        if (page.phase() !== 'on' || atTheKeyboard() || (over !== null && performance.now() - over > 5000)) resolve();
        else setTimeout(check, 100);
      };
      setTimeout(check, 100);
    });
    // The last screen a moment longer, so the video does not end on its cut.
    await new Promise((resolve) => setTimeout(resolve, 500));
    filming.stop();
    for (const track of stream.getTracks()) track.stop();
    const blob = await done;
    say(`Vídeo de ${Math.round((performance.now() - started) / 1000)} segundos pronto.`);
    return blob;
  }

  async function download() {
    videoButton.disabled = true;
    say('Gravando o vídeo: a conversa passa de novo do começo.');
    try {
      const blob = await exportVideo();
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = blob.type.includes('mp4') ? 'chato.mp4' : 'chato.webm';
      document.body.append(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 60000);
    } catch (error) {
      say(error.message);
    } finally {
      videoButton.disabled = false;
    }
  }

  // A browser without MediaRecorder keeps the video's room empty.
  function showButtons() {
    shareButton.classList.remove('unlit');
    if (typeof MediaRecorder === 'function') videoButton.classList.remove('unlit');
  }

  shareButton.addEventListener('click', share);
  videoButton.addEventListener('click', download);

  // What page.js calls: before each run (the link's replay goes to the
  // first), and when a run has ended.
  window.chatoShare = {
    link: '', // what the program reads when asked to replay
    attach(hooks) {
      page = hooks;
    },
    beforeRun() {
      if (toReplay) {
        const why = replayNext(toReplay);
        toReplay = '';
        say(why ? `O link não trouxe uma conversa que este computador repita (${why}). Ele liga do jeito normal.`
          : 'Repetindo a conversa do link. Aperte uma tecla para assumir dali.');
      }
      showButtons();
    },
    ended() {
      showButtons();
    },
  };
  window.chato = Object.assign(window.chato || {}, { replayLink, exportVideo });
})();
