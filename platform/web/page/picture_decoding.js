// The pictures of data/ decoded beside the show's thread, in workers
// (picture_worker.js, the show's own decoder in a module of its own), each
// handed to the show as its decoding ahead of the loading
// (QuillhavenTakePicture): the show's thread only copies the pixels in. A
// file that does not decode is handed over as such, and the loading reports
// it at its step as it reports its own decoding's failure. Where the browser
// has no workers, or a worker could not start or stopped, the show decodes
// the file itself (QuillhavenDecodePicture), one file per task of the
// browser, so that the bytes arriving meanwhile and the loading screen's bar
// are taken care of in between.
import { callWithTexts, page } from './page_state.js';

// Two workers, also on two cores beside the browser's MP3 decoding: there
// the pictures were in sooner with two than with one (bench/page_load).
const kWorkers = 2;
const workers = [];  // { worker, waiting: path -> the reply's resolve, stopped }

function failAll(entry, why) {
  entry.stopped = true;
  for (const [path, reply] of entry.waiting) reply({ path, failed: why });
  entry.waiting.clear();
}

// Started with the page, so that their module is ready by "Go!".
export function startPictureWorkers() {
  if (typeof Worker !== 'function') return;
  for (let n = 0; n < kWorkers; ++n) {
    let worker;
    try {
      worker = new Worker('picture_worker.js');
    } catch (error) {
      return;
    }
    const entry = { worker, waiting: new Map(), stopped: false };
    worker.onmessage = ({ data }) => {
      const reply = entry.waiting.get(data.path);
      entry.waiting.delete(data.path);
      if (reply) reply(data);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      failAll(entry, event.message);
    };
    workers.push(entry);
  }
}

// The decoding of path in the least busy worker that runs, or { failed }.
function decodeInWorker(path, bytes) {
  const running = workers.filter((entry) => !entry.stopped);
  if (running.length === 0) return Promise.resolve({ path, failed: 'no picture worker' });
  const entry = running.reduce((least, next) =>
    (next.waiting.size < least.waiting.size ? next : least));
  return new Promise((reply) => {
    entry.waiting.set(path, reply);
    entry.worker.postMessage({ path, bytes, pageOrigin: performance.timeOrigin }, [bytes.buffer]);
  });
}

// The worker's decoding into the show's memory for the show to keep; the
// show copies what it keeps.
function handOver(decoding) {
  const header = Module._malloc(decoding.header.length);
  const pixelBytes = decoding.pixels ? decoding.pixels.length : 0;
  const pixels = pixelBytes ? Module._malloc(pixelBytes) : 0;
  try {
    Module.HEAPU8.set(decoding.header, header);
    if (pixelBytes) Module.HEAPU8.set(decoding.pixels, pixels);
    callWithTexts('QuillhavenTakePicture', decoding.path, decoding.code, decoding.detail, header,
                  pixels, pixelBytes);
  } finally {
    Module._free(header);
    if (pixels) Module._free(pixels);
  }
}

// A decoder of the pictures, path and its bytes (which it takes) as each
// arrives; the show's own decodings wait for opened, the window open.
export function pictureDecoder(opened) {
  let turn = opened;
  const decodeInShow = (path) => {
    turn = turn.then(() => new Promise((resolve) => setTimeout(resolve, 0)))
      .then(() => {
        if (!page.over) callWithTexts('QuillhavenDecodePicture', path);
      });
    return turn;
  };
  return async (path, bytes) => {
    const decoding = await decodeInWorker(path, bytes);
    if (page.over) return;
    if (decoding.failed) {
      await decodeInShow(path);
      return;
    }
    performance.measure('HWL decoding', { start: decoding.span[0], end: decoding.span[1],
                                          detail: 'in a worker' });
    handOver(decoding);
  };
}
