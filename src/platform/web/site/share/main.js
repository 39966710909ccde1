// Sharing a conversation: the "Compartilhar" link, which holds the record
// of the run in its fragment (#r=DATA, never sent to a server), the replay
// of such a link when the page is opened with one (&t=SECONDS starts at
// that moment; &sub=en, with the English subtitles on), and the replay
// filmed as a video, with its subtitles as a WebVTT file beside it. The
// record itself is the program's: the page only carries its text.
'use strict';

(() => {
  const shareButton = document.getElementById('share');
  const videoButton = document.getElementById('video');
  const linkField = document.getElementById('share-link');
  const progress = document.getElementById('video-progress');
  const cancelButton = document.getElementById('video-cancel');
  const note = document.getElementById('share-status');

  let page = null; // what page.js lets this part do
  let filming = null; // { recorder, chunks, stop } while a video is made
  // What the program made of the link it was last handed, until the run
  // it arms says so.
  let taken = null;

  const say = (text) => {
    note.textContent = text;
  };
  // The program, through the page's border once it has loaded.
  const ready = () => Boolean(page && page.program.loaded());
  // The link's fragment, with the English subtitles on where they are.
  const recordLink = () => page.program.recordLink(page.subtitled());
  const player = () => window.chatoPlayer;
  const replaying = () => page.program.replaying() === 1;
  const atTheKeyboard = () => page.program.replaying() === 2;

  // The site's own address, without any fragment it was opened with.
  function address() {
    return window.location.href.split('#')[0];
  }

  // A record of another behaviour of the program replays the same only in
  // the build of that behaviour, which a site may keep beside itself in
  // behaviour/N/; the visitor is sent there with the link.
  async function toKeptBehaviour(behaviour) {
    if (window.location.protocol === 'file:') return false;
    const folder = `behaviour/${behaviour}/`;
    try {
      const response = await fetch(`${folder}chato.wasm`, { method: 'HEAD', cache: 'no-store' });
      if (!response.ok) return false;
    } catch {
      return false;
    }
    window.location.replace(`${folder}${window.location.search}${window.location.hash}`);
    return true;
  }

  // Hands the program a fragment (the page's, or a link's): the next run
  // replays the record in it. The answer: {} for no record, {replay: true},
  // or {refused, behaviour}; the next run tells the visitor of it unless
  // `quietly`.
  function take(fragment, quietly = false) {
    const answer = page.program.takeLink(fragment);
    taken = !quietly && (answer.replay || answer.refused) ? answer : null;
    if (answer.behaviour) toKeptBehaviour(answer.behaviour);
    if (!quietly && answer.subtitles === 'en') page.useSubtitles();
    return answer;
  }

  async function replayLink() {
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
      if (!ready() || filming) return;
      const fragment = recordLink();
      if (fragment) linkField.value = `${address()}#${fragment}`;
    }, 250);
  }

  // ---- The video -------------------------------------------------------------

  // The subtitles of the last video, as WebVTT: each line the program wrote
  // while it was filmed, from its moment on the program's timeline (counted
  // from the video's start) to the next one's; lines written at the same
  // moment are one cue.
  let videoCaptions = [];
  let lastSubtitles = '';

  function vttTime(ms) {
    const whole = Math.max(0, Math.round(ms));
    const pad = (n, width) => String(n).padStart(width, '0');
    return (
      `${pad(Math.floor(whole / 3600000), 2)}:${pad(Math.floor(whole / 60000) % 60, 2)}:` +
      `${pad(Math.floor(whole / 1000) % 60, 2)}.${pad(whole % 1000, 3)}`
    );
  }

  function webVtt(captions, endMs) {
    const cues = [];
    for (const { at, text } of captions) {
      const last = cues[cues.length - 1];
      if (last && Math.round(last.at) === Math.round(at)) last.lines.push(text);
      else cues.push({ at, lines: [text] });
    }
    let out = 'WEBVTT\n';
    cues.forEach((cue, i) => {
      const end = i + 1 < cues.length ? cues[i + 1].at : Math.max(endMs, cue.at + 1000);
      out += `\n${vttTime(cue.at)} --> ${vttTime(end)}\n${cue.lines.join('\n')}\n`;
    });
    return out;
  }

  const VIDEO_TYPES = [
    'video/mp4;codecs=avc1,mp4a.40.2',
    'video/mp4',
    'video/webm;codecs=vp9,opus',
    'video/webm;codecs=vp8,opus',
    'video/webm',
  ];

  // A promise of a Blob (null when cancelled): the conversation filmed
  // from the screen and the speaker in a run of its own, MP4 where the
  // browser records that, WebM otherwise. A shared conversation being
  // watched is filmed from its start and then goes on where the viewer
  // left it; the visitor's own run is filmed from its start and left at its
  // end, the keyboard theirs, as it was.
  async function exportVideo() {
    if (filming) throw new Error('Um vídeo já está sendo gravado.');
    if (typeof MediaRecorder !== 'function' || !HTMLCanvasElement.prototype.captureStream) {
      throw new Error('Este navegador não grava vídeo.');
    }
    if (!ready()) throw new Error('Nada rodou ainda: ligue o computador primeiro.');
    filming = { cancelled: false, cancel: () => {} };
    let viewer = null;
    let lengthMs = 0;
    try {
      viewer = player() ? await player().suspend() : null;
      if (viewer) {
        page.program.replayFrom(0, 1);
      } else {
        const fragment = recordLink();
        if (!fragment) throw new Error('Nada rodou ainda: ligue o computador primeiro.');
        // Taken between runs, the record comes with its length.
        await page.stopRun(true);
        const answer = take(fragment, true);
        if (!answer.replay) throw new Error(answer.refused || 'A conversa não pôde ser repetida.');
        lengthMs = answer.length_ms || 0;
        if (player()) player().filmingLive();
      }
    } catch (error) {
      filming = null;
      throw error;
    }

    const stream = document.getElementById('screen').captureStream(30);
    const sound = window.chatoSound && window.chatoSound.output;
    let tap = null;
    if (sound) {
      tap = sound.context.createMediaStreamDestination();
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
    let finish = null;
    const finished = new Promise((resolve) => {
      finish = resolve;
    });
    filming.recorder = recorder;
    filming.cancel = () => {
      filming.cancelled = true;
      finish();
    };
    progress.hidden = false;
    progress.value = 0;
    cancelButton.hidden = false;
    recorder.start(1000);
    const started = performance.now();
    videoCaptions = [];
    filming.started = started;
    page.startRun();
    // The video ends with the program, or once the record has run out and
    // the program waits for the visitor's key; a siren that only a key ends
    // is filmed a few seconds past the record.
    let over = null;
    let checker = 0;
    const check = () => {
      progress.value = page.program.replayedShare();
      if (!replaying() && over === null) over = performance.now();
      if (page.phase() !== 'on' || atTheKeyboard() || (over !== null && performance.now() - over > 5000)) {
        // The last screen a moment longer, so the video does not end on its cut.
        checker = setTimeout(finish, 500);
      } else {
        checker = setTimeout(check, 100);
      }
    };
    checker = setTimeout(check, 100);
    await finished;
    clearTimeout(checker);
    const { cancelled } = filming;
    const lasted = performance.now() - started;
    lastSubtitles = webVtt(videoCaptions, lasted);
    if (recorder.state !== 'inactive') recorder.stop();
    for (const track of stream.getTracks()) track.stop();
    if (tap) sound.disconnect(tap);
    let blob = await done;
    progress.hidden = true;
    cancelButton.hidden = true;
    if (viewer) {
      await player().restore(viewer);
    } else if (cancelled) {
      // Back to where the visitor was: the end of their run, the keyboard theirs.
      await page.stopRun(true);
      page.program.replayFrom(lengthMs, 1);
      if (player()) player().restore(null);
      page.startRun();
    } else if (player()) {
      player().restore(null);
    }
    filming = null;
    if (cancelled) {
      say('Vídeo cancelado.');
      return null;
    }
    if (window.chatoWebmDuration) blob = await window.chatoWebmDuration(blob, lasted);
    say(`Vídeo de ${Math.round(lasted / 1000)} segundos pronto.`);
    return blob;
  }

  function cancelVideo() {
    if (filming) filming.cancel();
  }

  function save(blob, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }

  async function download() {
    videoButton.disabled = true;
    say('Gravando o vídeo: a conversa passa de novo do começo.');
    try {
      const blob = await exportVideo();
      if (!blob) return;
      save(blob, blob.type.includes('mp4') ? 'chato.mp4' : 'chato.webm');
      // With the subtitles on, their track comes beside the video.
      if (page.subtitled() && videoCaptions.length > 0)
        save(new Blob([lastSubtitles], { type: 'text/vtt' }), 'chato.en.vtt');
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
  cancelButton.addEventListener('click', cancelVideo);
  cancelButton.addEventListener('pointerdown', (event) => event.preventDefault());

  // A link opened in a tab that shows the site already changes only the
  // fragment: it is taken then, as at a load. At the power screen the next
  // switch-on replays it; after the end it replays at once; during a run
  // the visitor is asked first.
  let arrivedWhileLoading = false;
  window.addEventListener('hashchange', () => {
    if (!ready()) {
      // Taken when the program has loaded, and said then.
      arrivedWhileLoading = true;
      return;
    }
    const fragment = window.location.hash.slice(1);
    const phase = page.phase();
    if (phase === 'on' && !window.confirm('Chegou um link de outra conversa. Largar esta para assistir àquela?'))
      return;
    // The program takes a link between runs, when it can look at it whole.
    const stopped = phase === 'on' ? page.stopRun() : Promise.resolve();
    stopped.then(() => {
      const answer = take(fragment);
      if (!answer.replay) {
        if (answer.refused) say(refusal(answer.refused));
        return;
      }
      // At the power screen the player names it (or, without the player,
      // the status line does).
      if (phase !== 'off') page.startRun();
      else if (player()) player().offer(answer);
      else say('Conversa compartilhada: ligue o computador para assistir.');
    });
  });

  function refusal(why) {
    return `O link não trouxe uma conversa que este computador repita (${why}). Ele liga do jeito normal.`;
  }

  // What page.js calls: once the program has loaded (the page's own link is
  // taken then), before each run, and when a run has ended.
  window.chatoShare = {
    attach(hooks) {
      page = hooks;
    },
    loaded() {
      const answer = take(window.location.hash.slice(1));
      if (!answer.replay) return;
      // The player names it at the power screen; without it, the status
      // line does, for a link opened with the page or arrived as it loaded.
      if (player()) player().offer(answer);
      else if (arrivedWhileLoading || page.phase() === 'off')
        say('Conversa compartilhada: ligue o computador para assistir.');
    },
    beforeRun() {
      if (player()) player().beforeRun(taken);
      if (taken && !taken.replay) say(refusal(taken.refused));
      taken = null;
      showButtons();
    },
    ended() {
      if (player()) player().ended();
      showButtons();
    },
    // Each line the program writes, with its English: kept while filming.
    caption(atMs, english) {
      if (filming && filming.started !== undefined && english) {
        videoCaptions.push({ at: atMs - filming.started, text: english });
      }
    },
  };
  window.chato = Object.assign(window.chato || {}, {
    replayLink,
    exportVideo,
    cancelVideo,
    filming: () => Boolean(filming),
    videoSubtitles: () => lastSubtitles,
  });
})();
