// Each part the page needs from the browser, and what it says when the
// browser lacks it. Whatever else there is still runs.
// Over plain http from another machine the browser keeps the audio
// worklet and the service worker from the page: then the address is to
// blame, not the browser.
const insecure = window.isSecureContext === false;
const NO_HTTPS = 'Esta página não veio por https, e sem isso o navegador não dá';
export const LACKS = {
  webAssembly: 'Este navegador não tem WebAssembly, que roda o programa: o computador não pode ligar aqui.',
  audioWorklet: insecure
    ? `${NO_HTTPS} o AudioWorklet, que toca o alto-falante: o computador funciona, mas sem som.`
    : 'Este navegador não tem AudioWorklet, que toca o alto-falante: o computador funciona, mas sem som.',
  font: 'A fonte da tela (chato.font) não carregou: as letras saem na fonte do sistema.',
  serviceWorker: insecure
    ? `${NO_HTTPS} o service worker, que guarda o computador para usar sem internet: ele só funciona com a internet ligada.`
    : 'Este navegador não guarda o computador para usar sem internet (service worker): ele só funciona com a internet ligada.',
};
export const hasWebAssembly = typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function';
export const hasAudioWorklet =
  typeof AudioWorkletNode === 'function' && typeof (window.AudioContext || window.webkitAudioContext) === 'function';
