// The replay filmed as a video (MP4 or WebM, from the screen and the
// speaker), with its subtitles as a WebVTT file beside it.
import {
  atTheKeyboard,
  cancelButton,
  player,
  progress,
  ready,
  recordLink,
  replaying,
  say,
  sharing,
  take,
  videoButton,
} from './state.js';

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
export async function exportVideo() {
  if (sharing.filming) throw new Error('Um vídeo já está sendo gravado.');
  if (typeof MediaRecorder !== 'function' || !HTMLCanvasElement.prototype.captureStream) {
    throw new Error('Este navegador não grava vídeo.');
  }
  if (!ready()) throw new Error('Nada rodou ainda: ligue o computador primeiro.');
  sharing.filming = { cancelled: false, cancel: () => {} };
  let viewer = null;
  let lengthMs = 0;
  try {
    viewer = player() ? await player().suspend() : null;
    if (viewer) {
      sharing.page.program.replayFrom(0, 1);
    } else {
      const fragment = recordLink();
      if (!fragment) throw new Error('Nada rodou ainda: ligue o computador primeiro.');
      // Taken between runs, the record comes with its length.
      await sharing.page.stopRun(true);
      const answer = take(fragment, true);
      if (!answer.replay) throw new Error(answer.refused || 'A conversa não pôde ser repetida.');
      lengthMs = answer.length_ms || 0;
      if (player()) player().filmingLive();
    }
  } catch (error) {
    sharing.filming = null;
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
  sharing.filming.recorder = recorder;
  sharing.filming.cancel = () => {
    sharing.filming.cancelled = true;
    finish();
  };
  progress.hidden = false;
  progress.value = 0;
  cancelButton.hidden = false;
  recorder.start(1000);
  const started = performance.now();
  videoCaptions = [];
  sharing.filming.started = started;
  sharing.page.startRun();
  // The video ends with the program, or once the record has run out and
  // the program waits for the visitor's key; a siren that only a key ends
  // is filmed a few seconds past the record.
  let over = null;
  let checker = 0;
  const check = () => {
    progress.value = sharing.page.program.replayedShare();
    if (!replaying() && over === null) over = performance.now();
    if (sharing.page.phase() !== 'on' || atTheKeyboard() || (over !== null && performance.now() - over > 5000)) {
      // The last screen a moment longer, so the video does not end on its cut.
      checker = setTimeout(finish, 500);
    } else {
      checker = setTimeout(check, 100);
    }
  };
  checker = setTimeout(check, 100);
  await finished;
  clearTimeout(checker);
  const { cancelled } = sharing.filming;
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
    await sharing.page.stopRun(true);
    sharing.page.program.replayFrom(lengthMs, 1);
    if (player()) player().restore(null);
    sharing.page.startRun();
  } else if (player()) {
    player().restore(null);
  }
  sharing.filming = null;
  if (cancelled) {
    say('Vídeo cancelado.');
    return null;
  }
  if (window.chatoWebmDuration) blob = await window.chatoWebmDuration(blob, lasted);
  say(`Vídeo de ${Math.round(lasted / 1000)} segundos pronto.`);
  return blob;
}

export function cancelVideo() {
  if (sharing.filming) sharing.filming.cancel();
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

export async function download() {
  videoButton.disabled = true;
  say('Gravando o vídeo: a conversa passa de novo do começo.');
  try {
    const blob = await exportVideo();
    if (!blob) return;
    save(blob, blob.type.includes('mp4') ? 'chato.mp4' : 'chato.webm');
    // With the subtitles on, their track comes beside the video.
    if (sharing.page.subtitled() && videoCaptions.length > 0)
      save(new Blob([lastSubtitles], { type: 'text/vtt' }), 'chato.en.vtt');
  } catch (error) {
    say(error.message);
  } finally {
    videoButton.disabled = false;
  }
}

// A browser without MediaRecorder keeps the video's room empty.

// Each line the program writes, with its English: kept while filming.
export function noteCaption(atMs, english) {
  if (sharing.filming && sharing.filming.started !== undefined && english) {
    videoCaptions.push({ at: atMs - sharing.filming.started, text: english });
  }
}
export const videoSubtitles = () => lastSubtitles;
