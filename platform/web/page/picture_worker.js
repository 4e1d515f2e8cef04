// A picture worker: the HWL decoder module (picture_decoder.js, the same
// decoder as the show's) on a thread of its own. Each message is a file of
// data/, { path, bytes }; the reply is its decoding as the show keeps it,
// { path, code, detail, header, pixels, span }, or { path, failed } when the
// module could not start or stopped (the page then decodes the file in the
// show itself). span is the decoding's start and end on the page's clock.
/* global createPictureDecoder */
importScripts('picture_decoder.js');

const kHeaderBytes = 36;
// A module that cannot start fails each decoding (below), not the worker.
const decoder = createPictureDecoder();
decoder.catch(() => {});

function decode(module, path, bytes) {
  module.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
  module.FS.writeFile(path, bytes);
  const size = module.lengthBytesUTF8(path) + 1;
  const name = module._malloc(size);
  module.stringToUTF8(path, name, size);
  try {
    const at = module._DecodePictureFile(name) >> 2;
    const [code, detail, header, pixels, pixelBytes] = module.HEAPU32.subarray(at, at + 5);
    return {
      path, code,
      detail: module.UTF8ToString(detail),
      header: module.HEAPU8.slice(header, header + kHeaderBytes),
      pixels: pixels ? module.HEAPU8.slice(pixels, pixels + pixelBytes) : null,
    };
  } finally {
    module._free(name);
    module.FS.unlink(path);
  }
}

// The page's clock: the worker's own clock moved to the page's origin.
const onPageClock = (time, pageOrigin) => performance.timeOrigin + time - pageOrigin;

onmessage = async ({ data: { path, bytes, pageOrigin } }) => {
  let reply;
  try {
    const module = await decoder;
    const started = performance.now();
    reply = decode(module, path, bytes);
    reply.span = [onPageClock(started, pageOrigin), onPageClock(performance.now(), pageOrigin)];
  } catch (error) {
    reply = { path, failed: String(error) };
  }
  postMessage(reply, [reply.header, reply.pixels].filter(Boolean).map((part) => part.buffer));
};
