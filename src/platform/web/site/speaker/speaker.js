// The speaker on a live context: each change the program hands over comes
// stamped with the frame it is heard on, and is posted to the worklet with
// the others of its moment; this reads the browser's clocks for the
// program, rests the device while nothing sounds, and brings a context
// stopped from outside back.
import { STAMPS_AFTER_SECONDS, sound } from './state.js';

// No feature test can tell a call that may never return.
const STAMPS_SAFE = !/\bFirefox\//.test(navigator.userAgent || '');
const STAMP_EVERY_MS = 50;

export class Speaker {
  constructor(context, node) {
    this.context = context;
    this.node = node;
    sound.clock.reset(false);
    this.events = [];
    this.flushTimer = 0;
    this.toneOn = false;
    this.heard = { sounding: false, frame: 0 }; // what the worklet last said
    this.resting = false; // asked to rest at a key wait
    this.rested = false; // suspended by us
    this.askTimer = 0;
    this.hz = 0; // the tone in force on the program's timeline
    this.stampsFrom = context.currentTime + STAMPS_AFTER_SECONDS;
    this.resuming = false;
    this.stopped = context.state !== 'running'; // not running since the last change posted
    context.addEventListener('statechange', () => this.onState());
    // Where the worklet says it renders, against the context's clock as
    // the page reads it: the clock learns how far ahead it runs.
    node.port.onmessage = (e) => {
      if ('sounding' in e.data) {
        sound.clock.rendered(e.data.frame, context.currentTime);
        this.heard = e.data;
        this.restIfQuiet();
      }
    };
  }

  // The clocks now: where the audio thread renders at this page time.
  // The output's own timestamp is read only once the output has run a
  // while since it last started, and never in Firefox: there, now and
  // then (one start in eight), the call deadlocks the page's thread
  // against the audio graph's for good, even half a second after the
  // start. Its context's own clock is close enough.
  reading() {
    const c = this.context;
    const deviceSeconds = c.currentTime;
    const now = performance.now();
    if (!STAMPS_SAFE || c.state !== 'running' || c.currentTime < this.stampsFrom)
      return { audioSeconds: c.currentTime, pageMs: now, deviceSeconds };
    // The two clocks move apart only as they drift: read afresh a few
    // times a second, not on each of the siren's thousand steps.
    if (!this.stamped || now - this.stamped.at >= STAMP_EVERY_MS) {
      this.stamped = { at: now, audioSeconds: c.currentTime, pageMs: now };
      const stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : null;
      if (stamp && stamp.contextTime > 0 && stamp.performanceTime > 0)
        this.stamped = {
          at: now,
          audioSeconds: stamp.contextTime + (c.outputLatency || c.baseLatency || 0),
          pageMs: stamp.performanceTime,
        };
    }
    return { audioSeconds: this.stamped.audioSeconds, pageMs: this.stamped.pageMs, deviceSeconds };
  }

  // The program goes on: the clocks as they read now, left for the
  // changes it makes before its next pause. A context stopped from outside
  // since has stood still: the clock is anchored afresh at the next change.
  readClocks() {
    if (!this.rested && !this.stopped && this.context.state !== 'running') {
      this.stopped = true;
      sound.clock.restart();
    }
    sound.clock.setReading(this.reading());
  }

  change(frame, hz, kind) {
    this.wake();
    this.comeBack();
    this.events.push(frame, hz, kind);
    if (!this.flushTimer) this.flushTimer = setTimeout(() => this.flush(), 0);
  }

  flush() {
    clearTimeout(this.flushTimer);
    this.flushTimer = 0;
    if (this.events.length === 0) return;
    this.node.port.postMessage({ events: this.events });
    this.events = [];
  }

  setTone(frame, hz) {
    this.hz = hz;
    this.change(frame, hz, sound.pc.border.changes.tone);
    this.toneOn = hz > 0;
  }

  beep(frame) {
    this.change(frame, sound.pc.beepHz, sound.pc.border.changes.beep);
  }

  // The program waits for a key: once nothing sounds, the audio device
  // rests (no audio thread runs meanwhile).
  rest() {
    this.flush();
    if (!this.resting) this.restingSince = performance.now();
    this.resting = true;
    this.ask();
  }

  ask() {
    clearTimeout(this.askTimer);
    this.askTimer = 0;
    this.node.port.postMessage({ ask: true });
  }

  // Silent means: no tone on, and the worklet silent past every change
  // posted (a beep just posted has not sounded yet).
  restIfQuiet() {
    if (!this.resting || this.rested || this.toneOn || this.events.length > 0 || this.heard.sounding) return;
    // Not for a key typed at once: someone typing would stop and start
    // the device on every key (and WebKitGTK's web process has crashed
    // on a context stopped and started that often).
    const waited = performance.now() - this.restingSince;
    const after = sound.pc.restAfterKeyWaitMs;
    if (waited < after) {
      if (!this.askTimer) this.askTimer = setTimeout(() => this.ask(), after - waited);
      return;
    }
    const ms = sound.clock.msUntilLast(this.heard.frame);
    if (ms >= 0) {
      if (!this.askTimer) this.askTimer = setTimeout(() => this.ask(), ms + 20);
      return;
    }
    // The audio clock stands still from here: the next change is anchored
    // afresh, so it is heard whole.
    this.rested = true;
    sound.clock.restart();
    this.context.suspend().catch(() => {});
  }

  // A change is coming: the audio clock runs again from where it stood.
  wake() {
    this.resting = false;
    if (!this.rested) return;
    this.rested = false;
    this.resume();
  }

  resume() {
    if (this.resuming) return;
    this.resuming = true;
    this.stampsFrom = Infinity;
    this.context
      .resume()
      .catch(() => {})
      .finally(() => {
        this.resuming = false;
        const c = this.context;
        if (c.state === 'running' && this.stampsFrom === Infinity)
          this.stampsFrom = c.currentTime + STAMPS_AFTER_SECONDS;
      });
  }

  // Sound is wanted and the context is not running: whoever stopped it
  // (a call on a phone, another app, the browser), it is asked to run
  // again, and the audio clock will have stood still meanwhile.
  comeBack() {
    if (this.rested || this.context.state === 'running') return;
    // Its frame is the program's already: anchored afresh when the page
    // left its clocks, if the context had stopped by then (readClocks).
    this.stopped = true;
    this.resume();
  }

  // Running again: if what was posted while it stood is further ahead
  // than the lead (it stood longer than a restart takes), that backlog
  // is dropped and the tone in force sounds from now (its frame 0 long
  // past), so the sound goes on in step with the program instead of late.
  onState() {
    const c = this.context;
    if (c.state !== 'running') {
      this.stampsFrom = Infinity;
      return;
    }
    this.stampsFrom = c.currentTime + STAMPS_AFTER_SECONDS;
    const wasStopped = this.stopped;
    this.stopped = false;
    if (this.rested || !wasStopped) return;
    if (!sound.clock.backlogged(c.currentTime)) return;
    this.events = [];
    this.node.port.postMessage({ reset: true });
    sound.clock.reset(false);
    if (this.toneOn) this.events.push(0, this.hz, sound.pc.border.changes.tone);
    this.flush();
  }

  // Sound is wanted (a tap, the page shown again): a context stopped
  // from outside is asked to run again.
  wanted() {
    if (this.context.state !== 'running') this.comeBack();
  }

  // Silent for good, and a fresh speaker for a next run; the device rests
  // meanwhile.
  silence() {
    this.events = [];
    this.flush();
    this.node.port.postMessage({ reset: true });
    this.toneOn = false;
    sound.clock.reset(true);
    this.rest();
  }
}
