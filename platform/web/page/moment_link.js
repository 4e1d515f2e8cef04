// A link to a moment: the address's #t=2:05 (minutes and seconds) or
// #t=125000 (milliseconds) is where "Go!" starts the show; the Link button
// puts the moment on screen into the address and copies the address. A #t=
// that is no moment of the show is refused before the dialog, and the show
// then starts from the beginning.
import { byId, page } from './page_state.js';
import { seekTo, timeText } from './seek_bar.js';

let linkedMs = 0;

// The moment of a #t= value, or a refusal.
function parseMoment(text, lengthMs) {
  let ms = NaN;
  const minutes = /^(\d{1,3}):([0-5]\d)$/.exec(text);
  if (minutes) ms = (Number(minutes[1]) * 60 + Number(minutes[2])) * 1000;
  else if (/^\d{1,9}$/.test(text)) ms = Number(text);
  if (!(ms <= lengthMs)) {
    return { refusal: `The link's moment "#t=${text}" is not a moment of the show: give ` +
                      `minutes and seconds (#t=2:05) or milliseconds (#t=125000) up to ` +
                      `${timeText(lengthMs)}. The show starts from the beginning.` };
  }
  return { ms };
}

// Before the dialog: reads the address.
export function readMomentLink(lengthMs) {
  const match = /^#t=(.*)$/.exec(location.hash);
  if (!match) return;
  const { ms, refusal } = parseMoment(decodeURIComponent(match[1]), lengthMs);
  if (refusal) byId('message').textContent = refusal;
  else linkedMs = ms;
}

// Once the show has started.
export function goToLinkedMoment() {
  if (linkedMs > 0) seekTo(linkedMs);
}

async function copyLink() {
  const moment = Math.max(page.lastMs, 0);
  history.replaceState(null, '', '#t=' + timeText(moment));
  try {
    await navigator.clipboard.writeText(location.href);
    byId('status').textContent = 'The link to ' + timeText(moment) + ' is copied.';
  } catch {
    byId('status').textContent = 'The link to ' + timeText(moment) + ' is in the address.';
  }
}

export function setUpMomentLink() {
  byId('link').addEventListener('click', copyLink);
}
