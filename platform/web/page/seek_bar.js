// The seek bar under the picture: a range over the whole show with the
// chosen schedule's scenes marked and named. A click, a drag (on release) or
// a tap jumps there; Left and Right jump 5 s, Home to the start. The show
// seeks and the music jumps with it (QuillhavenSeek); while paused, the
// frame at the new moment is drawn and held.
import { byId, call, page, state } from './page_state.js';

const kJumpMs = 5000;
let lengthMs = 0;
let scenes = [];  // { start, name }, in time order
let dragging = false;

export function timeText(ms) {
  const seconds = Math.floor(ms / 1000);
  return Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0');
}

function sceneAt(ms) {
  let name = '';
  for (const scene of scenes) if (scene.start <= ms) name = scene.name;
  return name;
}

const momentText = (ms) => timeText(ms) + ', ' + sceneAt(ms);

function showMoment(ms) {
  const bar = byId('seekbar');
  bar.value = String(ms);
  const text = momentText(ms);
  if (bar.getAttribute('aria-valuetext') !== text) {
    bar.setAttribute('aria-valuetext', text);
    byId('seektime').textContent = text;
  }
}

export function seekTo(ms) {
  if (state() !== 'playing') return;
  const target = Math.max(0, Math.min(lengthMs, Math.round(ms)));
  call('QuillhavenSeek', target);
  page.lastMs = target;
  if (page.paused) call('QuillhavenFrame');
  showMoment(target);
}

export const seekBy = (deltaMs) => seekTo(page.lastMs + deltaMs);

// "start name" lines from the show, one a scene, in time order.
function markScenes() {
  scenes = Module.UTF8ToString(call('QuillhavenSceneMarks')).split('\n').filter(Boolean)
    .map((line) => {
      const space = line.indexOf(' ');
      return { start: Number(line.slice(0, space)), name: line.slice(space + 1) };
    });
  const marks = byId('seekmarks');
  marks.replaceChildren(...scenes.map((scene) => {
    const mark = document.createElement('span');
    mark.className = 'mark';
    mark.style.left = (100 * scene.start / lengthMs) + '%';
    mark.title = scene.name + ' at ' + timeText(scene.start);
    return mark;
  }));
}

// The moment under the pointer, named while it hovers the bar.
function hoverText(event) {
  const box = byId('seekbar').getBoundingClientRect();
  const ms = lengthMs * Math.max(0, Math.min(1, (event.clientX - box.left) / box.width));
  byId('seektime').textContent = momentText(ms);
}

// After the show has started: the schedule is built.
export function setUpSeekBar() {
  lengthMs = call('QuillhavenShowLengthMs');
  const bar = byId('seekbar');
  bar.max = String(lengthMs);
  markScenes();
  showMoment(0);
  bar.addEventListener('pointerdown', () => { dragging = true; });
  window.addEventListener('pointerup', () => { dragging = false; });
  bar.addEventListener('input', () => byId('seektime').textContent = momentText(Number(bar.value)));
  bar.addEventListener('change', () => {
    dragging = false;
    seekTo(Number(bar.value));
  });
  bar.addEventListener('pointermove', hoverText);
  bar.addEventListener('pointerleave', () => {
    byId('seektime').textContent = momentText(Number(bar.value));
  });
}

// Each frame drawn moves the bar on, except under a drag.
export function frameShown(ms) {
  if (!dragging) showMoment(Math.min(ms, lengthMs));
}
