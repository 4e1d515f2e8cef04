// The browser's MP3 decoding for the show's decoder (web_mp3_decode.cpp): the
// browser decodes only asynchronously, so every MP3 the page fetches is
// decoded before the show loads, and the show looks the bytes up.
//
// Each decoding is 16-bit interleaved stereo, or null when the browser could
// not decode the file. The browser's own decoding (32-bit floats, twice the
// size) is let go at once, and the samples once the show has copied them:
// the soundtrack is held once. Its length is the show's affair: a soundtrack
// shorter than the show plays once, then silence, as everywhere.
import { page } from './page_state.js';

const decodings = [];
let found = null;

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

function decodedFrames(bytes) {
  found = decodings.find((decoding) => sameBytes(decoding.bytes, bytes)) || null;
  if (!found) return -2;
  return found.samples ? found.samples.length / 2 : -1;
}

function decodedRate() {
  return found.rate;
}

function copyDecoded(destination) {
  Module.HEAP16.set(found.samples, destination >> 1);
  decodings.splice(decodings.indexOf(found), 1);
  found = null;
}

// x in full scale 1 to a 16-bit sample: round(x * 32768), ties upward, held
// to -32768..32767 (a NaN gives 0). Summed with 32768.5 the product is
// positive inside the range and exact, so the integer part is the floor.
function toSample(x) {
  const shifted = x * 32768 + 32768.5;
  if (shifted > 0 && shifted < 65535) return (shifted | 0) - 32768;
  if (shifted >= 65535) return 32767;
  return shifted <= 0 ? -32768 : 0;
}

function toSamples(decoded) {
  const left = decoded.getChannelData(0);
  const right = decoded.numberOfChannels > 1 ? decoded.getChannelData(1) : left;
  const samples = new Int16Array(2 * decoded.length);
  for (let i = 0; i < decoded.length; ++i) {
    samples[2 * i] = toSample(left[i]);
    samples[2 * i + 1] = toSample(right[i]);
  }
  return samples;
}

export async function decodeMp3(bytes, rate) {
  const started = performance.now();
  const context = new OfflineAudioContext(2, 1, rate);
  let decoded = null;
  try {
    decoded = await context.decodeAudioData(bytes.slice().buffer);
  } catch (error) {
    console.error('The browser could not decode an MP3 file: ' + error);
  }
  decodings.push({ bytes, rate: decoded ? decoded.sampleRate : rate,
                   samples: decoded ? toSamples(decoded) : null });
  performance.measure('MP3 decoding', { start: started });
}

Object.assign(page, { decodedFrames, decodedRate, copyDecoded });
