// Sound out: the AudioContext made at "Go!" and the chunks of the sound
// layer's output queued on it (web_audio.cpp pulls them from the show). The
// frames heard, from the context's output timestamp, are the show's clock.
import { byId, call, onStop, page } from './page_state.js';

const audio = {
  context: null,
  output: null,     // the gain node every chunk plays through; mute sets it to 0
  device: 0,
  chunkFrames: 0,
  timer: 0,
  startTime: -1,    // context time of the first pulled frame
  nextTime: 0,      // context time where the next chunk goes
  pulledFrames: 0,  // frames queued so far
  gapFrames: 0,     // frames counted as heard that were never played: silence
                    // after the queue ran dry, frames dropped by a flush
  queued: [],       // sources not yet over, each with its end in context time
};
// How far ahead of the output the queue is kept: more than the longest frame
// of a slow machine, so the timer can keep up between frames. A tab in the
// background gets its timers once a second at best: the lead grows beyond
// that, so the music plays on while no frame is drawn.
const kLeadSeconds = 0.4;
const kHiddenLeadSeconds = 2.5;
// How far after a flush the queue starts again: room for the timer's next
// pull, short enough not to be heard as a pause.
const kRestartSeconds = 0.03;

// Inside the click of "Go!" (a context needs the user's gesture). Without
// Web Audio, or refused one, the show plays without sound.
export function openAudio(rate) {
  try {
    audio.context = new AudioContext({ sampleRate: rate });
    audio.output = audio.context.createGain();
    audio.output.connect(audio.context.destination);
    audio.context.resume();
  } catch (error) {
    console.error('Web Audio: ' + error);
  }
  return Boolean(audio.output);
}

export function toggleMute() {
  const output = audio.output;
  if (!output) return;
  const muted = output.gain.value !== 0;
  output.gain.value = muted ? 0 : 1;
  const button = byId('mute');
  button.setAttribute('aria-pressed', String(muted));
  button.textContent = muted ? 'Unmute' : 'Mute';
}

function audioRate() {
  return audio.context ? audio.context.sampleRate : 0;
}

function outputGain() {
  return audio.output.gain.value;
}

function queueChunks() {
  const context = audio.context;
  const rate = context.sampleRate;
  if (audio.startTime < 0) {
    audio.startTime = context.currentTime + 0.05;
    audio.nextTime = audio.startTime;
  }
  audio.queued = audio.queued.filter((chunk) => chunk.end > context.currentTime);
  const lead = document.hidden ? kHiddenLeadSeconds : kLeadSeconds;
  while (audio.nextTime < context.currentTime + lead) {
    if (audio.nextTime < context.currentTime + 0.01) {
      const restart = context.currentTime + 0.02;
      audio.gapFrames += Math.round((restart - audio.nextTime) * rate);
      audio.nextTime = restart;
    }
    const frames = audio.chunkFrames;
    const pulled = call('WebAudioPull', audio.device);
    if (pulled === undefined) return;
    const samples = Module.HEAP16.subarray(pulled >> 1, (pulled >> 1) + 2 * frames);
    const buffer = context.createBuffer(2, frames, rate);
    const left = buffer.getChannelData(0);
    const right = buffer.getChannelData(1);
    for (let i = 0; i < frames; ++i) {
      left[i] = samples[2 * i] / 32768;
      right[i] = samples[2 * i + 1] / 32768;
    }
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.output);
    source.start(audio.nextTime);
    audio.nextTime += frames / rate;
    audio.queued.push({ source, end: audio.nextTime });
    audio.pulledFrames += frames;
  }
}

function audioStart(device, chunkFrames) {
  Object.assign(audio, {
    device, chunkFrames, startTime: -1, pulledFrames: 0, gapFrames: 0, queued: [],
  });
  queueChunks();
  audio.timer = setInterval(queueChunks, 20);
}

// A jump in the music (the sound layer's flush): every chunk queued and not
// over is stopped, and the queue starts again a little after now. The frames
// pulled so far count as heard at that restart, so the frames heard reach
// the first frame after the jump as it is played. Called from within the
// show's call that jumps; the next chunks come on the timer.
function audioFlush() {
  const context = audio.context;
  if (!context || audio.startTime < 0) return;
  for (const chunk of audio.queued) chunk.source.stop();
  audio.queued = [];
  const restart = context.currentTime + kRestartSeconds;
  audio.gapFrames = Math.floor((restart - audio.startTime) * context.sampleRate) -
                    audio.pulledFrames;
  audio.nextTime = restart;
}

// The pause: the context stops where it is heard, with its queue kept; it
// goes on from there. Returns false when there is no sound to pause.
export function suspendAudio() {
  if (!audio.context) return false;
  audio.context.suspend();
  return true;
}

export function resumeAudio() {
  if (!audio.context) return false;
  audio.context.resume();
  return true;
}

function audioStop() {
  clearInterval(audio.timer);
  audio.timer = 0;
  if (audio.context) audio.context.suspend();
}

// Frames heard: the context time being heard now (its output timestamp,
// which allows for the output's latency) less where the first frame went.
function audioHeardFrames() {
  const context = audio.context;
  if (!context || audio.startTime < 0) return 0;
  const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
  const heardTime = stamp && stamp.contextTime > 0
    ? stamp.contextTime
    : context.currentTime - (context.outputLatency || context.baseLatency || 0);
  const heard = Math.floor((heardTime - audio.startTime) * context.sampleRate) - audio.gapFrames;
  return Math.max(0, Math.min(audio.pulledFrames, heard));
}

function shutDownAudio() {
  clearInterval(audio.timer);
  if (audio.context) audio.context.close();
  audio.context = null;
  audio.output = null;
}

onStop(shutDownAudio);
Object.assign(page, {
  audioRate, outputGain, audioStart, audioStop, audioFlush, audioHeardFrames,
});
