// The palette: the operations by their groups (the module's), found by name
// or parameter; a click inserts one after the selection.
import { $, wb } from './state.js';
import { insert } from './lines.js';

export function drawPalette() {
  const words = $('search').value.trim().toLowerCase().split(/\s+/).filter(Boolean);
  const matches = (d) => words.every((word) =>
    d.name.toLowerCase().includes(word) || d.args.some((arg) => arg.name.toLowerCase().includes(word)));
  const list = $('palette-list');
  list.replaceChildren();
  for (const group of wb.limits.groups) {
    const found = wb.descriptors.filter((d) => d.group === group && matches(d));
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
