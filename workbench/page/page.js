// The texture workbench page: the five programs as operation lines, their
// parameters, the six layers as the worker renders them, files and links.
// The page's own module instance reads and writes programs (text form,
// program files, one line at a time); the worker renders and encodes.
// window.workbench exposes the state for the browser tests.
'use strict';

const Sizes = [64, 128, 256, 512, 1024, 2048];
const LayerCount = 6;
const MaxOperations = 100;
const Int32Low = -2147483648;
const Int32High = 2147483647;

// The palette's groups, by opcode.
const Groups = [
  ['Generators', (d) => d.generator],
  ['Combine', (d) => d.opcode >= 10 && d.opcode <= 17],
  ['Colour', (d) => (d.opcode >= 20 && d.opcode <= 26) || d.opcode === 30 || d.opcode === 32],
  ['Filters', (d) => [31, 33, 34, 35, 36, 37, 38, 39, 48, 50, 51].includes(d.opcode)],
  ['Distortions', (d) => (d.opcode >= 40 && d.opcode <= 47) || d.opcode === 49],
];

const $ = (id) => document.getElementById(id);

const wb = {
  calls: null,
  descriptors: [],
  programs: [[], [], [], [], []],
  // The selected line: a program's header (entry -1), one of its entries, or
  // the end (program 5), which shows the finished layers.
  selection: { program: 5, entry: -1 },
  layer: 4,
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

// [SECTION] messages and downloads

function say(text, fault = false) {
  const message = $('message');
  message.textContent = text;
  message.classList.toggle('fault', fault);
}

function download(name, bytes, type = 'application/octet-stream') {
  wb.lastDownload = { name, bytes };
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// [SECTION] the program model

const descriptorOf = (opcode) => wb.descriptors.find((d) => d.opcode === opcode);

function snapshot() {
  return {
    programs: wb.programs.map((entries) =>
      entries.map((e) => ({ opcode: e.opcode, slots: Float32Array.from(e.slots) }))),
    selection: { ...wb.selection },
  };
}

function restore(state) {
  wb.programs = state.programs;
  wb.selection = state.selection;
  changed();
}

// Every change of the programs goes through here, so that undo sees it.
// Edits with the same key in quick succession (one slider drag, one number
// typed) are one step.
function edit(key, change) {
  const now = performance.now();
  if (!key || key !== wb.lastEdit.key || now - wb.lastEdit.time > 1000) {
    wb.undoStack.push(snapshot());
    wb.redoStack.length = 0;
  }
  wb.lastEdit = { key, time: now };
  change();
  changed(key !== '' && key.startsWith('argument'));
}

function undo() {
  if (!wb.undoStack.length) return;
  wb.redoStack.push(snapshot());
  wb.lastEdit = { key: '', time: 0 };
  restore(wb.undoStack.pop());
}

function redo() {
  if (!wb.redoStack.length) return;
  wb.undoStack.push(snapshot());
  wb.lastEdit = { key: '', time: 0 };
  restore(wb.redoStack.pop());
}

// Replaces the programs by what the page module's buffer holds.
function takeBufferedPrograms() {
  edit('', () => {
    wb.programs = wb.calls.readPrograms();
    wb.selection = { program: 5, entry: -1 };
    wb.viewing = null;
  });
}

function programFile() {
  wb.calls.writePrograms(wb.programs);
  return wb.calls.programFile();
}

function programText() {
  wb.calls.writePrograms(wb.programs);
  return wb.calls.listPrograms();
}

// '' or the reason the text cannot be taken.
function loadText(text) {
  const error = wb.calls.compilePrograms(text);
  if (error) return error;
  takeBufferedPrograms();
  return '';
}

// [SECTION] the lines

function rows() {
  const all = [];
  wb.programs.forEach((entries, program) => {
    all.push({ program, entry: -1 });
    entries.forEach((_, entry) => all.push({ program, entry }));
  });
  all.push({ program: 5, entry: -1 });
  return all;
}

const sameRow = (a, b) => a.program === b.program && a.entry === b.entry;

function selectedEntry() {
  const { program, entry } = wb.selection;
  return program < 5 && entry >= 0 ? wb.programs[program][entry] : null;
}

function rowText({ program, entry }) {
  if (program === 5) return 'end: the finished layers';
  if (entry < 0) return `program ${program}`;
  const e = wb.programs[program][entry];
  return wb.calls.entryText(e.opcode, e.slots);
}

function drawLines() {
  const lines = $('lines');
  lines.replaceChildren(...rows().map((row) => {
    const line = document.createElement('div');
    line.className = row.program === 5 ? 'end' : row.entry < 0 ? 'header' : 'entry';
    if (sameRow(row, wb.selection)) line.classList.add('selected');
    line.textContent = rowText(row);
    line.onclick = () => select(row);
    return line;
  }));
  // Scrolls the list alone (scrollIntoView would scroll the page too).
  const chosen = lines.querySelector('.selected');
  if (chosen && (chosen.offsetTop < lines.scrollTop ||
                 chosen.offsetTop + chosen.offsetHeight > lines.scrollTop + lines.clientHeight)) {
    lines.scrollTop = chosen.offsetTop - lines.clientHeight / 2;
  }
  const entry = selectedEntry();
  const { program, entry: n } = wb.selection;
  $('delete').disabled = $('duplicate').disabled = !entry;
  $('up').disabled = !entry || n === 0;
  $('down').disabled = !entry || n === wb.programs[program].length - 1;
  $('undo').disabled = !wb.undoStack.length;
  $('redo').disabled = !wb.redoStack.length;
}

function select(row) {
  wb.selection = row;
  wb.viewing = null;
  const entry = selectedEntry();
  if (entry) {
    // Show the layer the operation writes.
    const d = descriptorOf(entry.opcode);
    const target = d.args.findLast((arg) => arg.kind === 'layer');
    const layer = target ? Math.trunc(entry.slots[target.slot]) : -1;
    if (layer >= 0 && layer < LayerCount) wb.layer = layer;
  }
  drawLines();
  drawParameters();
  requestRender();
}

// Where an inserted line goes: after the selected entry, first in a
// selected program, last in program 4 from the end.
function insertionPoint() {
  const { program, entry } = wb.selection;
  if (program === 5) return { program: 4, entry: wb.programs[4].length };
  return { program, entry: entry + 1 };
}

function insert(d) {
  const at = insertionPoint();
  if (wb.programs[at.program].length >= MaxOperations) {
    say(`program ${at.program} already holds ${MaxOperations} operations`, true);
    return;
  }
  const slots = new Float32Array(10);
  for (const arg of d.args) {
    if (arg.kind === 'layer') slots[arg.slot] = at.program;
    else if (arg.kind === 'int') slots[arg.slot] = Math.round((arg.low + arg.high) / 2);
    else if (arg.kind === 'real') slots[arg.slot] = Math.fround((arg.low + arg.high) / 2);
  }
  for (const arg of d.args) {
    // Extents are stored as the far edge.
    if (arg.kind === 'extent') slots[arg.slot] = Math.fround(slots[arg.slotB] + (arg.low + arg.high) / 2);
  }
  edit('', () => {
    wb.programs[at.program].splice(at.entry, 0, { opcode: d.opcode, slots });
    wb.selection = at;
  });
  select(at);
}

function removeSelected() {
  const { program, entry } = wb.selection;
  if (!selectedEntry()) return;
  edit('', () => {
    wb.programs[program].splice(entry, 1);
    wb.selection = { program, entry: Math.min(entry, wb.programs[program].length) - 1 };
  });
  select(wb.selection);
}

function duplicateSelected() {
  const { program, entry } = wb.selection;
  const e = selectedEntry();
  if (!e) return;
  if (wb.programs[program].length >= MaxOperations) {
    say(`program ${program} already holds ${MaxOperations} operations`, true);
    return;
  }
  edit('', () => {
    wb.programs[program].splice(entry + 1, 0, { opcode: e.opcode, slots: Float32Array.from(e.slots) });
    wb.selection = { program, entry: entry + 1 };
  });
  select(wb.selection);
}

function moveSelected(step) {
  const { program, entry } = wb.selection;
  const entries = wb.programs[program];
  const to = entry + step;
  if (!selectedEntry() || to < 0 || to >= entries.length) return;
  edit('', () => {
    [entries[entry], entries[to]] = [entries[to], entries[entry]];
    wb.selection = { program, entry: to };
  });
  select(wb.selection);
}

// [SECTION] the parameters

// The reason text cannot be an argument of this kind, or ''.
function refusal(arg, text) {
  const t = text.trim();
  if (arg.kind === 'int') {
    if (!/^[+-]?\d+$/.test(t)) return `${arg.name} takes a whole number, not '${t}'`;
    const value = Number(t);
    if (value < Int32Low || value > Int32High) {
      return `${arg.name}: ${t} is outside the whole numbers a program holds (${Int32Low} to ${Int32High})`;
    }
    return '';
  }
  const value = Number(t);
  if (t === '' || !Number.isFinite(value)) return `${arg.name} takes a number, not '${t}'`;
  if (!Number.isFinite(Math.fround(value))) {
    return `${arg.name}: ${t} is beyond the largest number a program holds (about 3.4e38)`;
  }
  return '';
}

// The argument texts of an entry as its line shows them.
function argumentTexts(entry) {
  const line = wb.calls.entryText(entry.opcode, entry.slots);
  return line.slice(line.indexOf('(') + 1, line.lastIndexOf(')')).split(',');
}

// Sets argument i of the selected entry from text, read as the text form
// reads it; returns the reason when it is refused (nothing changes then).
function setArgument(i, text) {
  const { program, entry } = wb.selection;
  const e = selectedEntry();
  const d = descriptorOf(e.opcode);
  const arg = d.args[i];
  const refused = ['int', 'real', 'extent'].includes(arg.kind) ? refusal(arg, text) : '';
  if (refused) return refused;
  const texts = argumentTexts(e);
  texts[i] = text.trim();
  const read = wb.calls.entryFromText(`${d.name}(${texts.join(',')});`);
  if (read.error) return read.error;
  if (arg.kind === 'extent' && !Number.isFinite(read.slots[arg.slot])) {
    return `${arg.name}: the far edge lies beyond the largest number a program holds`;
  }
  edit(`argument ${program} ${entry} ${i}`, () => {
    wb.programs[program][entry] = { opcode: read.opcode, slots: read.slots };
  });
  return '';
}

function numberEditor(arg, i, text, fault) {
  const box = document.createElement('span');
  box.className = 'number';
  const field = document.createElement('input');
  field.value = text;
  field.dataset.argument = arg.name;
  const slider = document.createElement('input');
  slider.type = 'range';
  slider.min = arg.low;
  slider.max = arg.high;
  slider.step = arg.kind === 'int' ? 1 : (arg.high - arg.low) / 1000;
  // The slider shows where a value outside the typical range lies; the field
  // keeps the value itself.
  slider.value = Math.min(Math.max(Number(text), arg.low), arg.high);
  const apply = (value) => {
    fault.textContent = setArgument(i, value);
  };
  field.oninput = () => apply(field.value);
  slider.oninput = () => {
    field.value = arg.kind === 'int' ? slider.value : String(Number(Number(slider.value).toPrecision(4)));
    apply(field.value);
  };
  box.append(field, slider);
  return box;
}

function drawParameters() {
  const panel = $('parameters');
  const e = selectedEntry();
  if (!e) {
    panel.textContent = 'Select an operation line to edit its parameters.';
    return;
  }
  const d = descriptorOf(e.opcode);
  const texts = argumentTexts(e);
  const title = document.createElement('div');
  title.textContent = `${d.name} (opcode ${d.opcode})`;
  panel.replaceChildren(title, ...d.args.map((arg, i) => {
    const label = document.createElement('label');
    const name = document.createElement('span');
    name.textContent = arg.name;
    const fault = document.createElement('span');
    fault.className = 'fault';
    let control;
    if (arg.kind === 'layer') {
      control = document.createElement('select');
      for (let n = 0; n < LayerCount; ++n) control.add(new Option(`layer ${n}`, String(n)));
      // A stored layer outside 0..5 is shown as it is (the operation is skipped).
      if (!(Number(texts[i]) >= 0 && Number(texts[i]) < LayerCount)) {
        control.add(new Option(`${texts[i]} (no layer: skipped)`, texts[i]));
      }
      control.value = texts[i];
      control.onchange = () => { fault.textContent = setArgument(i, control.value); };
    } else if (arg.kind === 'flag') {
      control = document.createElement('input');
      control.type = 'checkbox';
      control.checked = texts[i] === 'true';
      control.onchange = () => { fault.textContent = setArgument(i, String(control.checked)); };
    } else if (arg.kind === 'fixed') {
      control = document.createElement('span');
      control.textContent = `${texts[i]} (always)`;
    } else {
      control = numberEditor(arg, i, texts[i], fault);
    }
    control.dataset.argument = arg.name;
    label.append(name, control, fault);
    return label;
  }));
}

// [SECTION] the palette

function drawPalette() {
  const words = $('search').value.trim().toLowerCase().split(/\s+/).filter(Boolean);
  const matches = (d) => words.every((word) =>
    d.name.toLowerCase().includes(word) || d.args.some((arg) => arg.name.toLowerCase().includes(word)));
  const list = $('palette-list');
  list.replaceChildren();
  for (const [group, member] of Groups) {
    const found = wb.descriptors.filter((d) => member(d) && matches(d));
    if (!found.length) continue;
    const heading = document.createElement('h3');
    heading.textContent = group;
    list.append(heading);
    for (const d of found) {
      const button = document.createElement('button');
      button.textContent = d.name;
      const names = document.createElement('small');
      names.textContent = ` (${d.args.map((arg) => arg.name).join(', ')})`;
      button.append(names);
      button.dataset.operation = d.name;
      button.onclick = () => insert(d);
      list.append(button);
    }
  }
}

// [SECTION] rendering

const worker = new Worker('render_worker.js');
let inFlight = false;
let queued = null;

function stopPoint() {
  const { program, entry } = wb.selection;
  return program === 5 ? null : [program, entry];
}

// Only the newest request waits while the worker is busy.
function requestRender() {
  queued = { kind: 'render', id: ++wb.requested, file: programFile(), width: wb.size,
             height: wb.size, stop: stopPoint() };
  sendQueued();
}

let slowNotice = 0;

function sendQueued() {
  if (inFlight || !queued) return;
  inFlight = true;
  const { width, height } = queued;
  // Large layers take seconds: say so while they render.
  clearTimeout(slowNotice);
  slowNotice = setTimeout(() => {
    if (inFlight) $('view-info').textContent = `rendering ${width}x${height}…`;
  }, 300);
  worker.postMessage(queued, [queued.file.buffer]);
  queued = null;
}

const answers = {
  render(answer) {
    if (answer.error) {
      say(answer.error, true);
      return;
    }
    wb.layers = answer.layers;
    wb.renderMs = answer.ms;
    wb.renderTimes.push(answer.ms);
    wb.rendered = answer.id;
    drawLayers();
    document.body.dataset.state = 'ready';
  },
  hwl(answer) {
    if (answer.error) {
      say(`HWL: ${answer.error}`, true);
      return;
    }
    const { levels, bits } = wb.hwlSettings;
    wb.lastHwl = { report: answer.report, bytes: answer.bytes };
    say(`texture.hwl: ${wb.size}x${wb.size} colour, ${levels} levels, bits ${bits.join(',')}: ${answer.report}`);
    download('texture.hwl', answer.bytes);
  },
};

worker.onmessage = ({ data }) => {
  if (data.kind === 'render') inFlight = false;
  answers[data.kind](data);
  sendQueued();
};
worker.onerror = (event) => say(`The renderer stopped: ${event.message}`, true);

wb.idle = () => !inFlight && !queued && wb.rendered === wb.requested;

function toImage(rgb, width, height) {
  const image = new ImageData(width, height);
  for (let i = 0, o = 0; i < rgb.length; i += 3, o += 4) {
    image.data[o] = rgb[i];
    image.data[o + 1] = rgb[i + 1];
    image.data[o + 2] = rgb[i + 2];
    image.data[o + 3] = 255;
  }
  return image;
}

function shownPicture() {
  if (wb.viewing) return wb.viewing;
  return { rgb: wb.layers[wb.layer], width: wb.size, height: wb.size };
}

function drawLayers() {
  const thumbs = $('thumbs');
  if (thumbs.children.length !== LayerCount) {
    thumbs.replaceChildren(...Array.from({ length: LayerCount }, (_, n) => {
      const figure = document.createElement('figure');
      figure.append(document.createElement('canvas'), document.createElement('figcaption'));
      figure.onclick = () => {
        wb.layer = n;
        wb.viewing = null;
        drawLayers();
      };
      return figure;
    }));
  }
  [...thumbs.children].forEach((figure, n) => {
    const canvas = figure.firstChild;
    canvas.width = canvas.height = wb.size;
    canvas.getContext('2d').putImageData(toImage(wb.layers[n], wb.size, wb.size), 0, 0);
    figure.lastChild.textContent = `layer ${n}${n === 4 ? ' (output)' : ''}`;
    figure.classList.toggle('shown', !wb.viewing && n === wb.layer);
  });
  const picture = shownPicture();
  const view = $('view');
  const copies = wb.tiled ? 2 : 1;
  view.width = picture.width * copies;
  view.height = picture.height * copies;
  view.style.aspectRatio = `${picture.width} / ${picture.height}`;
  const image = toImage(picture.rgb, picture.width, picture.height);
  const context = view.getContext('2d');
  for (let y = 0; y < copies; ++y) {
    for (let x = 0; x < copies; ++x) context.putImageData(image, x * picture.width, y * picture.height);
  }
  const { program, entry } = wb.selection;
  $('view-title').textContent = wb.viewing ? wb.viewing.title
    : `Layer ${wb.layer}${program === 5 ? '' : entry < 0 ? `, before program ${program}`
      : `, after program ${program} line ${entry + 1}`}`;
  $('view-info').textContent = wb.viewing ? `${picture.width}x${picture.height}`
    : `${wb.size}x${wb.size}, rendered in ${wb.renderMs.toFixed(1)} ms`;
}

function showPixel(event) {
  const view = $('view');
  const picture = wb.layers || wb.viewing ? shownPicture() : null;
  if (!picture) return;
  const box = view.getBoundingClientRect();
  const x = Math.floor((event.clientX - box.left) / box.width * view.width) % picture.width;
  const y = Math.floor((event.clientY - box.top) / box.height * view.height) % picture.height;
  if (x < 0 || y < 0) return;
  const at = 3 * (y * picture.width + x);
  const [r, g, b] = picture.rgb.slice(at, at + 3);
  const hex = [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('');
  $('view-info').textContent = `x ${x}, y ${y}: R ${r} G ${g} B ${b} (#${hex})`;
}

// [SECTION] files

function exportPng() {
  const picture = shownPicture();
  const canvas = document.createElement('canvas');
  canvas.width = picture.width;
  canvas.height = picture.height;
  canvas.getContext('2d').putImageData(toImage(picture.rgb, picture.width, picture.height), 0, 0);
  canvas.toBlob(async (blob) => {
    download(wb.viewing ? 'picture.png' : `layer${wb.layer}.png`,
             new Uint8Array(await blob.arrayBuffer()), 'image/png');
  }, 'image/png');
}

// {levels, bits} from the fields, or {error}.
function hwlSettings() {
  const levelsText = $('levels').value.trim();
  if (!/^\d+$/.test(levelsText) || Number(levelsText) > 16) {
    return { error: `levels must be a whole number from 0 to 16, not '${levelsText}'` };
  }
  const parts = $('bits').value.split(',').map((part) => part.trim());
  if ((parts.length !== 1 && parts.length !== 3) || !parts.every((part) => /^[1-8]$/.test(part))) {
    return { error: `bits must be Y or Y,U,V with each from 1 to 8, not '${$('bits').value}'` };
  }
  const bits = parts.length === 1 ? [parts[0], parts[0], parts[0]] : parts;
  return { levels: Number(levelsText), bits: bits.map(Number) };
}

function exportHwl() {
  const settings = hwlSettings();
  if (settings.error) {
    say(`HWL: ${settings.error}`, true);
    return;
  }
  const file = programFile();
  wb.hwlSettings = settings;
  say('HWL: encoding…');
  worker.postMessage({ kind: 'hwl', file, width: wb.size, height: wb.size, ...settings }, [file.buffer]);
}

function openHwl(name, bytes) {
  const decoded = wb.calls.decodeHwl(bytes);
  if (decoded.error) {
    say(`${name}: ${decoded.error}`, true);
    return;
  }
  wb.viewing = { ...decoded, title: `${name} (HWL picture; click a layer to go back)` };
  say(`${name}: ${decoded.width}x${decoded.height}`);
  if (wb.layers) drawLayers();
}

async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const name = file.name;
  if (/\.hwl$/i.test(name)) {
    openHwl(name, bytes);
  } else if (/\.txt$/i.test(name)) {
    const error = loadText(new TextDecoder().decode(bytes));
    say(`${name}: ${error || 'opened'}`, error !== '');
  } else {
    const fault = wb.calls.checkProgramFile(bytes);
    if (!fault) takeBufferedPrograms();
    say(`${name}: ${fault || 'opened'}`, fault !== '');
  }
}

// [SECTION] links: the text form, deflated, in the fragment

function toBase64Url(bytes) {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('it is not base64url');
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

async function through(stream, bytes) {
  const piped = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(piped).arrayBuffer());
}

async function linkFragment() {
  const text = new TextEncoder().encode(programText());
  return `#p=${toBase64Url(await through(new CompressionStream('deflate-raw'), text))}`;
}

let linkTimer = 0;
function updateLink() {
  clearTimeout(linkTimer);
  linkTimer = setTimeout(async () => {
    wb.fragment = await linkFragment();
    history.replaceState(null, '', wb.fragment);
  }, 250);
}

// Loads the program of the address's fragment; false when there is none.
async function loadFragment() {
  const fragment = location.hash;
  if (!fragment || fragment === wb.fragment) return fragment !== '';
  wb.fragment = fragment;
  let text;
  try {
    if (!fragment.startsWith('#p=')) throw new Error("it does not start with '#p='");
    const packed = fromBase64Url(fragment.slice(3));
    try {
      text = new TextDecoder('utf-8', { fatal: true })
        .decode(await through(new DecompressionStream('deflate-raw'), packed));
    } catch {
      throw new Error('its data does not decompress');
    }
  } catch (error) {
    say(`This link does not hold a texture program: ${error.message}`, true);
    return false;
  }
  const error = loadText(text);
  if (error) {
    say(`This link does not hold a texture program: ${error}`, true);
    return false;
  }
  return true;
}

// [SECTION] starting points

async function fetchText(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  return response.text();
}

async function loadStart(name) {
  try {
    const error = loadText(await fetchText(`programs/${name}`));
    say(`${name}: ${error || 'opened'}`, error !== '');
  } catch (error) {
    say(String(error.message), true);
  }
}

async function offerStarts() {
  const names = (await fetchText('programs/list.txt')).split('\n').filter(Boolean);
  for (const name of names) $('starts').add(new Option(name.replace(/\.txt$/, ''), name));
  $('starts').onchange = () => {
    if ($('starts').value) loadStart($('starts').value);
  };
}

// [SECTION] keys and wiring

function changed(fromParameters = false) {
  drawLines();
  if (!fromParameters) drawParameters();
  requestRender();
  updateLink();
}

function moveSelection(step) {
  const all = rows();
  const at = all.findIndex((row) => sameRow(row, wb.selection));
  const to = Math.min(Math.max(at + step, 0), all.length - 1);
  select(all[to]);
}

function onKey(event) {
  const key = event.key.toLowerCase();
  const typing = event.target.matches('input:not([type=range]):not([type=checkbox]), select');
  if ((event.ctrlKey || event.metaKey) && key === 'z' && event.target.id !== 'search') {
    event.preventDefault();
    if (event.shiftKey) redo();
    else undo();
    return;
  }
  if (typing || event.ctrlKey || event.metaKey) return;
  if (event.target.closest('#lines') || event.target === document.body) {
    const moves = { arrowup: -1, arrowdown: 1 };
    if (key in moves) {
      event.preventDefault();
      if (event.altKey) moveSelected(moves[key]);
      else moveSelection(moves[key]);
    } else if (key === 'delete') {
      removeSelected();
    }
  }
}

function wire() {
  for (const size of Sizes) $('size').add(new Option(`${size} x ${size}`, String(size)));
  $('size').value = String(wb.size);
  $('size').onchange = () => {
    wb.size = Number($('size').value);
    requestRender();
  };
  $('tiled').onchange = () => {
    wb.tiled = $('tiled').checked;
    if (wb.layers) drawLayers();
  };
  $('undo').onclick = undo;
  $('redo').onclick = redo;
  $('delete').onclick = removeSelected;
  $('duplicate').onclick = duplicateSelected;
  $('up').onclick = () => moveSelected(-1);
  $('down').onclick = () => moveSelected(1);
  $('search').oninput = drawPalette;
  $('open').onclick = () => $('picker').click();
  $('picker').onchange = () => {
    if ($('picker').files[0]) openFile($('picker').files[0]);
    $('picker').value = '';
  };
  $('save-file').onclick = () => download('texture.tex', programFile());
  $('save-text').onclick = () => download('texture.txt', new TextEncoder().encode(programText()), 'text/plain');
  $('share').onclick = async () => {
    wb.fragment = await linkFragment();
    history.replaceState(null, '', wb.fragment);
    try {
      await navigator.clipboard.writeText(location.href);
      say('The link to this texture is in the address bar and on the clipboard');
    } catch {
      say('The link to this texture is in the address bar');
    }
  };
  $('export-png').onclick = exportPng;
  $('export-hwl').onclick = exportHwl;
  $('view').onmousemove = showPixel;
  document.addEventListener('keydown', onKey);
  window.addEventListener('hashchange', loadFragment);
  window.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  window.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    if (event.dataTransfer.files[0]) openFile(event.dataTransfer.files[0]);
  });
}

async function start() {
  wire();
  wb.calls = new WorkbenchCalls(await createWorkbenchModule());
  wb.descriptors = wb.calls.descriptors();
  drawPalette();
  await offerStarts().catch((error) => say(String(error.message), true));
  if (!(await loadFragment())) {
    const error = loadText(await fetchText('example.txt'));
    if (error) say(`the example: ${error}`, true);
  }
  wb.undoStack.length = 0;
  drawLines();
}

start().catch((error) => {
  say(`The workbench could not start: ${error.message}`, true);
  document.body.dataset.state = 'failed';
});
