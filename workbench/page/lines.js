// The lines: one for each program's header and each of its entries, and the
// end; the selection, and inserting, duplicating, moving and deleting lines.
import { $, descriptorOf, endRow, isEnd, say, wb } from './state.js';
import { edit } from './program.js';
import { drawParameters } from './parameters.js';
import { requestRender } from './render.js';

function rows() {
  const all = [];
  wb.programs.forEach((entries, program) => {
    all.push({ program, entry: -1 });
    entries.forEach((_, entry) => all.push({ program, entry }));
  });
  all.push(endRow());
  return all;
}

const sameRow = (a, b) => a.program === b.program && a.entry === b.entry;

export function selectedEntry() {
  const { program, entry } = wb.selection;
  return !isEnd(wb.selection) && entry >= 0 ? wb.programs[program][entry] : null;
}

function rowText(row) {
  const { program, entry } = row;
  if (isEnd(row)) return 'end: the finished layers';
  if (entry < 0) return `program ${program}`;
  const e = wb.programs[program][entry];
  return wb.calls.entryText(e.opcode, e.slots);
}

export function drawLines() {
  const lines = $('lines');
  lines.replaceChildren(...rows().map((row) => {
    const line = document.createElement('div');
    line.className = isEnd(row) ? 'end' : row.entry < 0 ? 'header' : 'entry';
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

export function select(row) {
  wb.selection = row;
  wb.viewing = null;
  const entry = selectedEntry();
  if (entry) {
    // Show the layer the operation writes.
    const d = descriptorOf(entry.opcode);
    const target = d.args.findLast((arg) => arg.kind === 'layer');
    const layer = target ? Math.trunc(entry.slots[target.slot]) : -1;
    if (layer >= 0 && layer < wb.limits.layerCount) wb.layer = layer;
  }
  drawLines();
  drawParameters();
  requestRender();
}

// Where an inserted line goes: after the selected entry, first in a
// selected program, last in the last program from the end.
function insertionPoint() {
  const { program, entry } = wb.selection;
  if (isEnd(wb.selection)) {
    const last = wb.programs.length - 1;
    return { program: last, entry: wb.programs[last].length };
  }
  return { program, entry: entry + 1 };
}

// The reason a program cannot take one more line, or ''.
function full(program) {
  const most = wb.limits.maxOperations;
  return wb.programs[program].length >= most ? `program ${program} already holds ${most} operations`
    : '';
}

export function insert(d) {
  const at = insertionPoint();
  if (full(at.program)) {
    say(full(at.program), true);
    return;
  }
  const slots = new Float32Array(wb.limits.slotCount);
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

export function removeSelected() {
  const { program, entry } = wb.selection;
  if (!selectedEntry()) return;
  edit('', () => {
    wb.programs[program].splice(entry, 1);
    wb.selection = { program, entry: Math.min(entry, wb.programs[program].length) - 1 };
  });
  select(wb.selection);
}

export function duplicateSelected() {
  const { program, entry } = wb.selection;
  const e = selectedEntry();
  if (!e) return;
  if (full(program)) {
    say(full(program), true);
    return;
  }
  edit('', () => {
    wb.programs[program].splice(entry + 1, 0, { opcode: e.opcode, slots: Float32Array.from(e.slots) });
    wb.selection = { program, entry: entry + 1 };
  });
  select(wb.selection);
}

export function moveSelected(step) {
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

export function moveSelection(step) {
  const all = rows();
  const at = all.findIndex((row) => sameRow(row, wb.selection));
  const to = Math.min(Math.max(at + step, 0), all.length - 1);
  select(all[to]);
}
