// Pause and resume. While paused the frame loop draws nothing and the
// AudioContext is suspended: the music stops where the picture stops, and
// the show's clock (the music heard) with it. Without sound the clock is the
// sound layer's own count of time, put back to the paused moment on resume.
import { byId, call, page, state } from './page_state.js';
import { resumeAudio, suspendAudio } from './sound_out.js';

page.paused = false;

export function togglePause() {
  if (state() !== 'playing' || page.over) return;
  page.paused = !page.paused;
  if (page.paused) {
    suspendAudio();
  } else if (!resumeAudio()) {
    call('QuillhavenSetMusicTime', Math.max(page.lastMs, 0));
  }
  const button = byId('pause');
  button.setAttribute('aria-pressed', String(page.paused));
  button.textContent = page.paused ? 'Play' : 'Pause';
  button.title = (page.paused ? 'Play' : 'Pause') + ' (Space)';
}
