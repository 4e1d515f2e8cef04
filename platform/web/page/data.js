// The download of data/ into the show's file system. data/manifest.txt,
// written by the packaging, names every file with its size ("SIZE NAME" a
// line), for the loading screen's bar and to tell a damaged file.
import { call, explainExit, page, setState } from './page_state.js';
import { decodeMp3 } from './mp3_decoding.js';
import { pictureDecoder } from './picture_decoding.js';

const kManifest = 'data/manifest.txt';
let listed = [];  // the manifest's names, once read

async function readManifest() {
  const response = await fetch(kManifest);
  if (!response.ok) throw new Error(kManifest + ' could not be loaded: HTTP ' + response.status);
  const files = [];
  (await response.text()).split('\n').forEach((line, n) => {
    if (line.trim() === '') return;
    const fields = /^\s*([0-9]+)\s+(\S+)\s*$/.exec(line);
    if (!fields || fields[2].includes('/')) {
      throw new Error(kManifest + ', line ' + (n + 1) + ': expected the size of a file and ' +
                      'its name (SIZE NAME), as the packaging writes them');
    }
    files.push({ name: fields[2], size: Number(fields[1]) });
  });
  listed = files.map((file) => 'data/' + file.name);
  return files;
}

// A data file the show found missing (file_error.h: status 2, its report
// "<file>: <reason>") that the manifest does not name was never downloaded:
// the manifest lacks it, whatever the server holds.
const kMissingFileStatus = 2;
explainExit((status, said) => {
  if (status !== kMissingFileStatus) return said;
  const reported = said.split('\n').map((line) => /^(data\/[^:]+): /.exec(line)).find(Boolean);
  const file = reported && reported[1];
  if (!file || listed.includes(file)) return said;
  return said + '\n' + kManifest + ' does not name ' + file + ', so the page did not ' +
         'download it: the site is incomplete (scripts/package-web writes the manifest).';
});

async function fetchFile(file, onBytes) {
  const path = 'data/' + file.name;
  let response;
  try {
    response = await fetch(path);
  } catch (error) {
    throw new Error(path + ' could not be loaded: ' + error.message);
  }
  if (!response.ok) {
    throw new Error(path + ' could not be loaded: HTTP ' + response.status + ' ' +
                    response.statusText);
  }
  const reader = response.body.getReader();
  const parts = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    length += value.length;
    onBytes(value.length);
  }
  if (length !== file.size) {
    throw new Error(path + ' is damaged: ' + length + ' bytes arrived, ' + kManifest + ' says ' +
                    file.size + '.');
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  Module.FS.writeFile(path, bytes);
  return bytes;
}

// Fetches data/ into the show's file system, every file at once, the MP3s
// first: theirs is the longest way, the download and then the browser's
// decoding (at rate), which runs on a thread of its own as soon as the bytes
// are in. The loading picture opens the window as soon as it is in, and the
// loading screen's bar shows the bytes in from then on; each other picture
// is decoded as it arrives (picture_decoding.js). Two promises: objectsIn,
// every file but the MP3s in and each picture decoded (the bar is no longer
// drawn: the show may load), and musicIn, the MP3s decoded.
export function loadData(rate) {
  setState('loading', 'Loading\u2026');
  const started = performance.now();
  let lastIn = started;
  const isMp3 = (file) => file.name.endsWith('.mp3');
  const fetching = readManifest().then((files) => {
    Module.FS.mkdirTree('data');
    const total = files.reduce((sum, file) => sum + file.size, 0) || 1;
    let received = 0;
    const count = (n) => { received += n; };
    const arrivals = new Map([...files.filter(isMp3), ...files.filter((file) => !isMp3(file))]
      .map((file) => [file, fetchFile(file, count).then((bytes) => {
        lastIn = performance.now();
        return bytes;
      })]));
    return { files, arrivals, progress: () => received / total };
  });
  const musicIn = fetching.then(({ files, arrivals }) => Promise.all(files.filter(isMp3)
    .map((file) => arrivals.get(file).then((bytes) => decodeMp3(bytes, rate)))));
  const objectsIn = fetching.then(async ({ files, arrivals, progress }) => {
    const first = files.find((file) => file.name === 'loading.hwl');
    let drawing = true;
    const drawProgress = () => {
      if (!drawing || page.over) return;
      call('QuillhavenShowDownload', progress());
      requestAnimationFrame(drawProgress);
    };
    const opened = (first ? arrivals.get(first) : Promise.resolve()).then(() => {
      call('QuillhavenOpenWindow');
      requestAnimationFrame(drawProgress);
    });
    const decodePicture = pictureDecoder(opened);
    try {
      await Promise.all([opened, ...files.filter((file) => !isMp3(file)).map(async (file) => {
        const bytes = await arrivals.get(file);
        if (file !== first && file.name.endsWith('.hwl')) {
          await decodePicture('data/' + file.name, bytes);
        }
      })]);
    } finally {
      drawing = false;
    }
  });
  Promise.allSettled([objectsIn, musicIn]).then(() => {
    performance.measure('download', { start: started, end: lastIn });
  });
  return { objectsIn, musicIn };
}
