// What sharing's parts share: its elements, `sharing` (what page.js lets
// it do, the video being made, the link last taken), and the program's
// answers about links and replays.
export const shareButton = document.getElementById('share');
export const videoButton = document.getElementById('video');
export const linkField = document.getElementById('share-link');
export const progress = document.getElementById('video-progress');
export const cancelButton = document.getElementById('video-cancel');
export const note = document.getElementById('share-status');

export const sharing = {
  page: null, // what page.js lets this part do
  filming: null, // { recorder, chunks, stop } while a video is made
  // What the program made of the link it was last handed, until the run
  // it arms says so.
  taken: null,
};

export const say = (text) => {
  note.textContent = text;
};
// The program, through the page's border once it has loaded.
export const ready = () => Boolean(sharing.page && sharing.page.program.loaded());
// The link's fragment, with the English subtitles on where they are.
export const recordLink = () => sharing.page.program.recordLink(sharing.page.subtitled());
export const player = () => window.chatoPlayer;
export const replaying = () => sharing.page.program.replaying() === 1;
export const atTheKeyboard = () => sharing.page.program.replaying() === 2;

// The site's own address, without any fragment it was opened with.
export function address() {
  return window.location.href.split('#')[0];
}

// A record of another behaviour of the program replays the same only in
// the build of that behaviour, which a site may keep beside itself in
// behaviour/N/; the visitor is sent there with the link.
export async function toKeptBehaviour(behaviour) {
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
export function take(fragment, quietly = false) {
  const answer = sharing.page.program.takeLink(fragment);
  sharing.taken = !quietly && (answer.replay || answer.refused) ? answer : null;
  if (answer.behaviour) toKeptBehaviour(answer.behaviour);
  if (!quietly && answer.subtitles === 'en') sharing.page.useSubtitles();
  return answer;
}

export function refusal(why) {
  return `O link não trouxe uma conversa que este computador repita (${why}). Ele liga do jeito normal.`;
}
