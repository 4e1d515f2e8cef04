// The stage: the canvas, the control bar over it, the keys and the pointer.
// The canvas keeps its drawing size (the show's resolution); CSS fits its box
// into the window at 4:3, in full screen too. The stage (canvas and control
// bar) is what goes full screen.
import { byId, page, restart, setState, state, stopShow } from './page_state.js';
import { togglePause } from './pause.js';
import { seekBy, seekTo } from './seek_bar.js';
import { toggleMute } from './sound_out.js';

let quitAsked = false;

function setCanvasSize(width, height) {
  const canvas = byId('canvas');
  canvas.width = width;
  canvas.height = height;
  canvas.hidden = false;
  byId('stage').hidden = false;
}

// The show's window closes: leave full screen, as the native show gives the
// display back its mode.
function closeCanvas() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
}

function takeQuit() {
  const asked = quitAsked;
  quitAsked = false;
  return asked;
}

const playing = () => ['loading', 'playing'].includes(state()) && !page.over;

function stop() {
  if (playing()) quitAsked = true;
}

export function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (!byId('stage').hidden) {
    byId('stage').requestFullscreen().catch((error) => console.warn('Full screen refused: ' +
                                                                    error));
  }
}

// The bar shows while the pointer moves or a finger touches, and hides (with
// the pointer) once it has been still for a while.
const kBarShownMs = 2500;
let barTimer = 0;
export function wakeBar() {
  const stage = byId('stage');
  stage.classList.add('awake');
  clearTimeout(barTimer);
  barTimer = setTimeout(() => stage.classList.remove('awake'), kBarShownMs);
}

function pictureLost(text) {
  if (page.over && state() !== 'lost') return;
  stopShow();
  byId('message').textContent = text + ' Restart it to see it again.';
  byId('restart').hidden = false;
  byId('restart').focus();
  setState('lost', 'The show has stopped: the picture was lost.');
}

// Escape stops, Space pauses, Left and Right jump 5 s, Home to the start,
// F toggles full screen, M mutes, R starts again after the end. Not while
// the dialog has the keys (Enter and Tab are its own), and Space not on a
// control, which Space presses.
const kKeys = {
  Escape: stop,
  ' ': togglePause,
  ArrowLeft: () => seekBy(-5000),
  ArrowRight: () => seekBy(5000),
  Home: () => seekTo(0),
  f: toggleFullscreen,
  m: toggleMute,
  r: () => {
    if (['ended', 'lost', 'error'].includes(state())) restart();
  },
};

function onKey(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  const action = kKeys[key];
  if (!action || state() === 'dialog') return;
  if (key === ' ' && event.target.closest('button, select')) return;
  if (key !== 'Escape' && !playing() && key !== 'r') return;
  // Not the page's scrolling, nor the seek bar's own steps.
  if (key !== 'Escape') event.preventDefault();
  action();
  wakeBar();
}

export function setUpStage() {
  const stage = byId('stage');
  for (const type of ['pointermove', 'pointerdown', 'touchstart']) {
    stage.addEventListener(type, wakeBar, { passive: true });
  }
  stage.addEventListener('focusin', wakeBar);
  byId('stop').addEventListener('click', stop);
  byId('pause').addEventListener('click', togglePause);
  byId('fullscreen').addEventListener('click', toggleFullscreen);
  byId('mute').addEventListener('click', toggleMute);
  byId('replay').addEventListener('click', restart);
  byId('restart').addEventListener('click', restart);
  document.addEventListener('fullscreenchange', () => {
    byId('fullscreen').setAttribute('aria-pressed', String(Boolean(document.fullscreenElement)));
  });
  const canvas = byId('canvas');
  canvas.addEventListener('webglcontextlost', (event) => {
    event.preventDefault();
    pictureLost('The browser took the picture away (its WebGL context was lost), so the show ' +
                'has stopped.');
  });
  canvas.addEventListener('webglcontextrestored', () => {
    pictureLost('The browser gave the picture back, but the show\'s textures went with it.');
  });
  window.addEventListener('keydown', onKey);
}

Object.assign(page, { setCanvasSize, closeCanvas, takeQuit });
