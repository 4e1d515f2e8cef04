// The page around the show: it owns what only a page has (the dialog's
// elements, the canvas element, the keyboard, the download of data/, the
// browser's MP3 decoding, the picture workers and the AudioContext), each in a
// module of its own.
// The show (quillhaven.js, main/main.cpp) calls in through Module.page and is
// called through page_state.js's call; see main.cpp for the order of the
// steps. This module makes the show's Module and then loads the show.
import { byId, call, fail, moduleHooks, page, setState } from './page_state.js';
import './dialog.js';
import './mp3_decoding.js';
import './show.js';
import { readMomentLink, setUpMomentLink } from './moment_link.js';
import { setUpStage } from './stage.js';
import { drawStills } from './stills.js';
import { startPictureWorkers } from './picture_decoding.js';

function lengthText(ms) {
  const seconds = Math.round(ms / 1000);
  return Math.floor(seconds / 60) + ' min ' + (seconds % 60) + ' s';
}

// After the show's main(): the platform is installed.
function start() {
  setUpStage();
  setUpMomentLink();
  const lengthMs = call('QuillhavenShowLengthMs');
  byId('length').textContent = lengthText(lengthMs);
  readMomentLink(lengthMs);
  const params = new URLSearchParams(location.search);
  if (params.has('at')) drawStills(params);
  else call('QuillhavenDialogShow');
}

startPictureWorkers();
window.Module = { ...moduleHooks(), page, canvas: byId('canvas'), postRun: [start] };
setState('starting', 'Starting\u2026');
const script = document.createElement('script');
script.src = 'quillhaven.js';
script.onerror = () => fail(script.src + ' could not be loaded.');
document.body.append(script);
