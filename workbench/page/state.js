// The workbench's state, shared by its modules: the programs being edited,
// the selection, the layers shown, undo and redo, and the module's calls
// and limits. window.workbench exposes it for the browser tests. And the
// two ways the page answers: the message line and a download.

// The layer sizes offered: the powers of two the layers take, from 64 to
// 2048 (larger ones take seconds a render).
const kOfferedSizes = { low: 64, high: 2048 };

export const $ = (id) => document.getElementById(id);

export const wb = {
  limits: null,     // the module's: wb.calls.limits
  sizes: [],
  calls: null,
  descriptors: [],
  programs: [],     // each program's entries, {opcode, slots}
  // The selected line: a program's header (entry -1), one of its entries, or
  // the end (endRow: the program after the last), which shows the finished
  // layers.
  selection: null,
  layer: 0,
  size: 256,
  tiled: false,
  layers: null,     // the last render's six RGB arrays
  renderMs: 0,
  renderTimes: [],  // every render's time, for measurements
  viewing: null,    // an opened .hwl picture shown instead of a layer
  undoStack: [],
  redoStack: [],
  lastEdit: { key: '', time: 0 },
  lastDownload: null,
  lastHwl: null,
  requested: 0,     // id of the newest render asked for
  rendered: 0,      // id of the newest render shown
};
window.workbench = wb;

// Once the module has started: its calls and limits.
export function useModule(calls) {
  wb.calls = calls;
  wb.limits = calls.limits;
  wb.descriptors = calls.descriptors();
  wb.sizes = wb.limits.layerSizes.filter((size) => size >= kOfferedSizes.low &&
                                                   size <= kOfferedSizes.high);
  wb.programs = Array.from({ length: wb.limits.programCount }, () => []);
  wb.selection = endRow();
  wb.layer = wb.limits.outputLayer;
}

export const endRow = () => ({ program: wb.limits.programCount, entry: -1 });
export const isEnd = (row) => row.program === wb.limits.programCount;

export const descriptorOf = (opcode) => wb.descriptors.find((d) => d.opcode === opcode);

// A text as a message quotes it: cut after kShownCharacters, so that a
// pasted page of digits stays one line.
const kShownCharacters = 48;
export const shown = (text) =>
  (text.length <= kShownCharacters ? text : text.slice(0, kShownCharacters) + '\u2026');

export function say(text, fault = false) {
  const message = $('message');
  message.textContent = text;
  message.classList.toggle('fault', fault);
}

export function download(name, bytes, type = 'application/octet-stream') {
  wb.lastDownload = { name, bytes };
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}
