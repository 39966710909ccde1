// The synth itself: its bytes and its sample rate, fetched once (as the
// page loads, or, opened from disk, once the page has read the files
// packed for it), and the worklet that runs it, as a node of a context.
// The synth's files load from the site, or from window.chatoEmbedded
// where a page opened from disk carries them: { 'synth.wasm': bytes (an
// ArrayBuffer, a typed array or base64 text), 'synth-worklet.js': its
// text }.

function bytesOf(value) {
  if (typeof value === 'string') return Uint8Array.from(atob(value), (c) => c.charCodeAt(0)).buffer;
  if (ArrayBuffer.isView(value)) return value.buffer.slice(value.byteOffset, value.byteOffset + value.byteLength);
  return value;
}

let synthLoading = null;
export function synthLoad() {
  if (!synthLoading) {
    synthLoading = loadSynth();
    synthLoading.catch(() => {}); // no synth: the program runs silent
  }
  return synthLoading;
}
async function loadSynth() {
  const embedded = window.chatoEmbedded || {};
  const wasm = embedded['synth.wasm']
    ? bytesOf(embedded['synth.wasm'])
    : await fetch('synth.wasm').then((r) => {
        if (!r.ok) throw new Error(`synth.wasm: ${r.status}`);
        return r.arrayBuffer();
      });
  const imports = {};
  const module = await WebAssembly.compile(wasm);
  for (const { module: name, name: field } of WebAssembly.Module.imports(module))
    (imports[name] ||= {})[field] = () => 0;
  const { exports } = await WebAssembly.instantiate(module, imports);
  const kinds = { tone: exports.chato_synth_tone_kind(), beep: exports.chato_synth_beep_kind() };
  return { wasm, rate: exports.chato_synth_rate(), kinds };
}

// The worklet's text handed over: from a blob, or, where the page's own
// origin is none (Chromium's page opened from disk refuses a blob:null
// module), from a data: address.
async function addWorklet(context) {
  const source = (window.chatoEmbedded || {})['synth-worklet.js'];
  if (!source) return context.audioWorklet.addModule('synth-worklet.js');
  const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  try {
    await context.audioWorklet.addModule(url);
  } catch {
    await context.audioWorklet.addModule(`data:text/javascript;charset=utf-8,${encodeURIComponent(source)}`);
  } finally {
    URL.revokeObjectURL(url);
  }
}

// The synth as a node of `context`, once it is running there.
export async function synthNode(context, wasm, events) {
  await addWorklet(context);
  const node = new AudioWorkletNode(context, 'chato-synth', {
    numberOfInputs: 0,
    outputChannelCount: [1],
    processorOptions: { wasm, events },
  });
  await new Promise((resolve, reject) => {
    node.onprocessorerror = () => reject(new Error('the synth did not start'));
    node.port.onmessage = (e) => e.data.ready && resolve();
  });
  return node;
}

// The synth rendered offline: events as [{ frame, hz, beep }], the
// samples of `frames` frames from frame 0.
export async function renderOffline(events, frames) {
  const { wasm, rate, kinds } = await synthLoad();
  const context = new OfflineAudioContext(1, frames, rate);
  const flat = events.flatMap((e) => [e.frame, e.hz, e.beep ? kinds.beep : kinds.tone]);
  const node = await synthNode(context, wasm, flat);
  node.connect(context.destination);
  return (await context.startRendering()).getChannelData(0);
}
