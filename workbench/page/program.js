// The programs as the page edits them: every change goes through edit, so
// that undo sees it; the text form and the program file come from the
// page's module.
import { endRow, wb } from './state.js';
import { drawLines } from './lines.js';
import { drawParameters } from './parameters.js';
import { requestRender } from './render.js';
import { updateLink } from './links.js';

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
export function edit(key, change) {
  const now = performance.now();
  if (!key || key !== wb.lastEdit.key || now - wb.lastEdit.time > 1000) {
    wb.undoStack.push(snapshot());
    wb.redoStack.length = 0;
  }
  wb.lastEdit = { key, time: now };
  change();
  changed(key !== '' && key.startsWith('argument'));
}

export function undo() {
  if (!wb.undoStack.length) return;
  wb.redoStack.push(snapshot());
  wb.lastEdit = { key: '', time: 0 };
  restore(wb.undoStack.pop());
}

export function redo() {
  if (!wb.redoStack.length) return;
  wb.undoStack.push(snapshot());
  wb.lastEdit = { key: '', time: 0 };
  restore(wb.redoStack.pop());
}

// Replaces the programs by what the page module's buffer holds.
export function takeBufferedPrograms() {
  edit('', () => {
    wb.programs = wb.calls.readPrograms();
    wb.selection = endRow();
    wb.viewing = null;
  });
}

export function programFile() {
  wb.calls.writePrograms(wb.programs);
  return wb.calls.programFile();
}

export function programText() {
  wb.calls.writePrograms(wb.programs);
  return wb.calls.listPrograms();
}

// '' or the reason the text cannot be taken.
export function loadText(text) {
  const error = wb.calls.compilePrograms(text);
  if (error) return error;
  takeBufferedPrograms();
  return '';
}

export function changed(fromParameters = false) {
  drawLines();
  if (!fromParameters) drawParameters();
  requestRender();
  updateLink();
}
