// The show after "Go!": what needs the click first (full screen, the
// AudioContext), the download, then one frame per animation frame to the end.
import { byId, call, fail, page, setState } from './page_state.js';
import { loadData } from './data.js';
import { frameShown, setUpSeekBar } from './seek_bar.js';
import { goToLinkedMoment } from './moment_link.js';
import { openAudio } from './sound_out.js';
import { toggleFullscreen, wakeBar } from './stage.js';

page.frames = 0;   // frames drawn
page.lastMs = -1;  // the last frame's CurrentMs

function frameDrawn(ms) {
  page.frames += 1;
  if (page.frames === 1) performance.mark('first frame');
  page.lastMs = ms;
  frameShown(ms);
}

// The marks 'go' and 'first frame' bound the wait the loading's spans fill
// (performance measures: download, MP3 decoding, HWL decoding, GL uploads).
function beginShow(fullscreen, musicOn, rate) {
  performance.mark('go');
  byId('intro').hidden = true;
  byId('stage').hidden = false;
  if (fullscreen) toggleFullscreen();
  // The download starts first; the AudioContext, made meanwhile, needs the
  // click's turn. The show loads while the browser still decodes the music,
  // and starts once that is done; a failure of either stops the page at once.
  const { objectsIn, musicIn } = loadData(rate);
  byId('mute').disabled = !(musicOn && openAudio(rate));
  musicIn.catch((error) => fail(error.message));
  objectsIn.then(() => {
    call('QuillhavenLoadShow');
    return musicIn;
  }).then(() => {
    if (page.over) return;
    call('QuillhavenStartShow');
    if (page.over) return;
    setUpSeekBar();
    setState('playing', 'Playing. Space pauses, Escape stops, F is full screen, M mutes.');
    goToLinkedMoment();
    wakeBar();
    const frame = () => {
      if (page.paused || call('QuillhavenFrame') === 1) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }, (error) => fail(error.message));
}

Object.assign(page, { frameDrawn, beginShow });
