// The parameters of the selected entry, each edited by its kind; a value is
// read as the text form reads it and refused with its reason.
import { $, descriptorOf, shown, wb } from './state.js';
import { edit } from './program.js';
import { selectedEntry } from './lines.js';

// The reason text cannot be an argument of this kind, or ''.
function refusal(arg, text) {
  const t = text.trim();
  if (arg.kind === 'int') {
    if (!/^[+-]?\d+$/.test(t)) return `${arg.name} takes a whole number, not '${shown(t)}'`;
    const value = Number(t);
    const { wholeLow, wholeHigh } = wb.limits;
    if (value < wholeLow || value > wholeHigh) {
      return `${arg.name}: ${shown(t)} is outside the whole numbers a program holds ` +
             `(${wholeLow} to ${wholeHigh})`;
    }
    return '';
  }
  const value = Number(t);
  if (t === '' || !Number.isFinite(value)) return `${arg.name} takes a number, not '${shown(t)}'`;
  if (!Number.isFinite(Math.fround(value))) {
    return `${arg.name}: ${shown(t)} is beyond the largest number a program holds (about 3.4e38)`;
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

export function drawParameters() {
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
      for (let n = 0; n < wb.limits.layerCount; ++n) control.add(new Option(`layer ${n}`, String(n)));
      // A stored layer that names no layer is shown as it is (the operation
      // is skipped).
      if (!(Number(texts[i]) >= 0 && Number(texts[i]) < wb.limits.layerCount)) {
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
