// A WebM from MediaRecorder is written as it is filmed, so it carries no
// duration: some players then read it as a fraction of a second long and
// cannot seek past that. This writes the duration the page measured into
// the file's segment information, before the clusters, and leaves the rest
// of the file as it is. (A few lines of EBML, where an npm library would
// be the site's only dependency from npm.)
'use strict';

(() => {
  const EBML = 0x1a45dfa3;
  const SEGMENT = 0x18538067;
  const INFO = 0x1549a966;
  const SEEK_HEAD = 0x114d9b74;
  const TIMECODE_SCALE = 0x2ad7b1;
  const DURATION = 0x4489;

  // An element's ID or size: its first byte's leading zeros say its length.
  function vint(bytes, at, keepMarker) {
    const first = bytes[at];
    let length = 1;
    while (length <= 8 && !(first & (0x100 >> length))) ++length;
    if (length > 8 || at + length > bytes.length) return null;
    let value = keepMarker ? first : first & (0xff >> length);
    let allOnes = value === 0xff >> length;
    for (let i = 1; i < length; ++i) {
      value = value * 256 + bytes[at + i];
      allOnes &&= bytes[at + i] === 0xff;
    }
    return { length, value, unknown: !keepMarker && allOnes };
  }

  // The element at `at`: its ID, where its data starts and where it ends.
  function element(bytes, at) {
    const id = vint(bytes, at, true);
    if (!id) return null;
    const size = vint(bytes, at + id.length, false);
    if (!size) return null;
    const data = at + id.length + size.length;
    return {
      id: id.value,
      at,
      data,
      end: size.unknown ? Infinity : data + size.value,
      sizeAt: at + id.length,
      sizeLength: size.length,
    };
  }

  const sizeBytes = (value) => {
    const out = new Uint8Array(8);
    out[0] = 0x01; // an 8-byte size
    for (let i = 7, v = value; i >= 1; --i, v = Math.floor(v / 256)) out[i] = v % 256;
    return out;
  };

  // The bytes with the duration added, or null where the file is not the
  // kind this knows (or already has one).
  function withDuration(bytes, ms) {
    const head = element(bytes, 0);
    if (!head || head.id !== EBML) return null;
    const segment = element(bytes, head.end);
    if (!segment || segment.id !== SEGMENT) return null;
    for (let at = segment.data; at < Math.min(segment.end, bytes.length);) {
      const child = element(bytes, at);
      if (!child || child.end > bytes.length) return null;
      // Positions kept in a seek head would move: such a file is left alone.
      if (child.id === SEEK_HEAD) return null;
      if (child.id === INFO) {
        let scale = 1000000;
        for (let k = child.data; k < child.end;) {
          const field = element(bytes, k);
          if (!field || field.end > child.end) return null;
          if (field.id === DURATION) return null;
          if (field.id === TIMECODE_SCALE) scale = readUint(bytes, field);
          k = field.end;
        }
        const duration = new Uint8Array(11);
        duration.set([0x44, 0x89, 0x88]);
        new DataView(duration.buffer).setFloat64(3, (ms * 1e6) / scale);
        const body = bytes.subarray(child.data, child.end);
        const out = new Uint8Array(bytes.length + 11 + 8 - child.sizeLength);
        let o = 0;
        const put = (part) => {
          out.set(part, o);
          o += part.length;
        };
        put(bytes.subarray(0, child.sizeAt));
        put(sizeBytes(body.length + duration.length));
        put(body);
        put(duration);
        put(bytes.subarray(child.end));
        // A segment of a known size grows by as much.
        if (segment.end !== Infinity) {
          const grown = segment.end - segment.data + out.length - bytes.length;
          if (segment.sizeLength < 8 && grown >= 2 ** (7 * segment.sizeLength) - 1) return null;
          for (let i = segment.sizeLength - 1, v = grown; i >= 0; --i, v = Math.floor(v / 256)) {
            out[segment.sizeAt + i] = i === 0 ? (0x100 >> segment.sizeLength) | (v % 256) : v % 256;
          }
        }
        return out;
      }
      at = child.end;
    }
    return null;
  }

  function readUint(bytes, field) {
    let value = 0;
    for (let i = field.data; i < field.end; ++i) value = value * 256 + bytes[i];
    return value || 1000000;
  }

  // The Blob with its duration, `ms` long; any other Blob as it came.
  window.chatoWebmDuration = async (blob, ms) => {
    if (!blob.type.includes('webm')) return blob;
    const bytes = new Uint8Array(await blob.arrayBuffer());
    const mended = withDuration(bytes, ms);
    return mended ? new Blob([mended], { type: blob.type }) : blob;
  };
})();
