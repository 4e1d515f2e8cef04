// The startup dialog as a form: the show's dialog procedure (web_dialog.cpp)
// builds it control by control from its template, and the page adds what a
// browser needs: "Fit window", the Tab order, and what the browser lacks.
import { byId, call, page, setState } from './page_state.js';

const kind = {
  defaultPushButton: 0, pushButton: 1, dropDownCombo: 2, autoCheckBox: 3,
  staticLeft: 4, groupBox: 5, staticCentred: 6,
};
let controls = new Map();

function dialogBegin(caption, width, height) {
  const dialog = byId('dialog');
  dialog.replaceChildren();
  const title = document.createElement('div');
  title.className = 'caption';
  title.id = 'dialog-caption';
  title.textContent = caption;
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'close';
  close.title = 'Close';
  close.setAttribute('aria-label', 'Close');
  close.textContent = '\u00d7';
  close.addEventListener('click', () => call('QuillhavenDialogClose'));
  title.append(close);
  const body = document.createElement('div');
  body.className = 'body';
  body.style.width = width + 'px';
  body.style.height = height + 'px';
  dialog.append(title, body);
  // Enter presses the default push button, as in a dialog box.
  dialog.onsubmit = (event) => {
    event.preventDefault();
    const button = body.querySelector('button[type=submit]');
    if (button) call('QuillhavenDialogCommand', Number(button.dataset.id));
  };
  controls = new Map();
  dialog.hidden = false;
  setState('dialog', 'Choose and press Go!');
}

function dialogAdd(controlKind, id, text, x, y, width, height) {
  let element;
  const command = () => call('QuillhavenDialogCommand', id);
  switch (controlKind) {
    case kind.defaultPushButton:
    case kind.pushButton:
      element = document.createElement('button');
      element.type = controlKind === kind.defaultPushButton ? 'submit' : 'button';
      element.textContent = text;
      if (controlKind === kind.pushButton) element.addEventListener('click', command);
      break;
    case kind.dropDownCombo:
      // The template's height is the dropped list's; the closed box is one line.
      element = document.createElement('select');
      height = 0;
      break;
    case kind.autoCheckBox: {
      element = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.addEventListener('click', command);
      element.append(box, text);  // its control (label.control) is box
      break;
    }
    case kind.groupBox: {
      element = document.createElement('fieldset');
      const legend = document.createElement('legend');
      legend.textContent = text;
      element.append(legend);
      break;
    }
    case kind.staticLeft:
      // A text left of a control names it (dialogReady ties the two).
      element = document.createElement('label');
      element.textContent = text;
      break;
    default:
      element = document.createElement('div');
      element.textContent = text;
      element.style.textAlign = 'center';
  }
  element.classList.add('control');
  element.style.left = x + 'px';
  element.style.top = y + 'px';
  element.style.width = width + 'px';
  if (height > 0) element.style.height = height + 'px';
  if (id >= 0) {
    element.dataset.id = id;
    element.id = 'control-' + id;
    controls.set(id, element);
  }
  byId('dialog').querySelector('.body').append(element);
}

function dialogSetCheck(id, checked) {
  controls.get(id).control.checked = checked;
}

function dialogAddString(id, text) {
  controls.get(id).add(new Option(text));
}

function dialogSelectString(id, prefix) {
  const select = controls.get(id);
  const wanted = prefix.toLowerCase();
  const index = [...select.options].findIndex((o) => o.text.toLowerCase().startsWith(wanted));
  if (index >= 0) select.selectedIndex = index;
}

function dialogSelection(id) {
  return controls.get(id).selectedIndex;
}

// What the browser lacks for the show, said before "Go!": no WebGL 2 is no
// picture at all; no Web Audio only no sound.
function missingFeatures() {
  const probe = document.createElement('canvas');
  return {
    webgl2: typeof WebGL2RenderingContext === 'undefined' || !probe.getContext('webgl2'),
    webAudio: typeof AudioContext === 'undefined',
  };
}

function disableControl(element, reason) {
  const input = element.control || element;
  input.disabled = true;
  element.title = reason;
  element.classList.add('disabled');
  const note = document.createElement('li');
  note.textContent = reason;
  byId('notes').append(note);
  byId('notes').hidden = false;
}

// The "Fit window" size: the picture's box in the window, in device pixels,
// 4:3 (so a multiple of 4 across), at most 1920 x 1440.
const kFitWindow = 'Fit window';
const kFitMaxWidth = 1920;
const kFitMinWidth = 160;

function fitWidth() {
  const across = Math.min(innerWidth, (innerHeight * 4) / 3) * (devicePixelRatio || 1);
  return Math.max(kFitMinWidth, Math.min(kFitMaxWidth, Math.floor(across / 4) * 4));
}

// After the dialog procedure's InitDialog: what the page adds to the
// template and what the browser rules out.
function dialogReady(comboId, trueColorId, goId, musicId) {
  const body = byId('dialog').querySelector('.body');
  // Tab order follows the layout: rows from the top, left to right.
  const position = (element) => [parseFloat(element.style.top), parseFloat(element.style.left)];
  const ordered = [...body.children].sort((a, b) => {
    const [ay, ax] = position(a);
    const [by, bx] = position(b);
    return ay - by || ax - bx;
  });
  body.replaceChildren(...ordered);
  const combo = controls.get(comboId);
  const label = [...body.querySelectorAll('label.control')].find((element) =>
    !element.control && Math.abs(position(element)[0] - position(combo)[0]) < 8);
  if (label) label.htmlFor = combo.id;
  combo.add(new Option(kFitWindow), 0);
  combo.selectedIndex = 0;
  disableControl(controls.get(trueColorId),
                 'True Color: the browser chooses the colours of the page, so the show ' +
                 'cannot choose 16 or 32 bits here.');
  const missing = missingFeatures();
  if (missing.webgl2) {
    disableControl(controls.get(goId), 'This browser cannot draw the show: it offers no ' +
                   'WebGL 2 (or has it switched off). Try another browser or turn on ' +
                   'hardware acceleration.');
    setState('dialog', 'This browser cannot show it.');
  } else {
    controls.get(goId).focus();
  }
  if (missing.webAudio) {
    const music = controls.get(musicId);
    if (music.control.checked) music.control.click();
    disableControl(music, 'Music: this browser has no Web Audio, so the show plays without ' +
                   'sound.');
  }
}

function dialogEnd() {
  byId('dialog').hidden = true;
}

Object.assign(page, {
  dialogBegin, dialogAdd, dialogSetCheck, dialogAddString, dialogSelectString, dialogSelection,
  dialogReady, dialogEnd, fitWidth,
});
