// The speaker on the audio thread: the program's own synth (synth.wasm,
// whose bytes come in the node's options) renders every block, taking the
// frame-stamped changes the page posts to it.
'use strict';

class ChatoSynth extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { wasm, events } = options.processorOptions;
    // Compiled here, at once, so the first block is already the synth's.
    // A standalone wasm asks the system only for its exit, which the synth
    // never takes: any import is a function doing nothing.
    const module = new WebAssembly.Module(wasm);
    const imports = {};
    for (const { module: name, name: field } of WebAssembly.Module.imports(module))
      (imports[name] ||= {})[field] = () => 0;
    this.synth = new WebAssembly.Instance(module, imports).exports;
    this.synth._initialize?.();
    this.synth.chato_synth_reset();
    this.heap = new Float32Array(this.synth.memory.buffer);
    this.sounding = false;
    this.asked = false;
    if (events) this.post(events);
    this.port.onmessage = (event) => this.take(event.data);
    this.port.postMessage({ ready: true });
  }

  take(message) {
    if (message.ask) this.asked = true;
    if (message.reset) this.synth.chato_synth_reset();
    if (message.events) this.post(message.events);
  }

  // Flat triples: frame, hz, kind (the program's SynthEvent kinds).
  post(events) {
    for (let i = 0; i + 2 < events.length; i += 3) this.synth.chato_synth_post(events[i], events[i + 1], events[i + 2]);
  }

  process(inputs, outputs) {
    const output = outputs[0];
    if (output.length === 0) return true;
    const frames = output[0].length;
    const at = this.synth.chato_synth_render(currentFrame, frames) / 4;
    let sound = false;
    for (const channel of output)
      for (let i = 0; i < frames; ++i) {
        channel[i] = this.heap[at + i];
        sound ||= channel[i] !== 0;
      }
    // The page rests the audio device once the speaker has fallen silent:
    // it hears of every change, and when it asks, up to which frame.
    if (sound !== this.sounding || this.asked) {
      this.sounding = sound;
      this.asked = false;
      this.port.postMessage({ sounding: sound, frame: currentFrame + frames });
    }
    return true;
  }
}

registerProcessor('chato-synth', ChatoSynth);
