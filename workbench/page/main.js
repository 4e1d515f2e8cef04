// The texture workbench page: the five programs as operation lines, their
// parameters, the six layers as the worker renders them, files and links,
// each in a module of its own. The page's own module instance reads and
// writes programs (text form, program files, one line at a time); the
// worker renders and encodes.
import { $, download, say, useModule, wb } from './state.js';
import { loadText, programFile, programText, redo, undo } from './program.js';
import { drawLines, moveSelected, moveSelection, removeSelected, duplicateSelected } from './lines.js';
import { drawPalette } from './palette.js';
import { drawLayers, requestRender, showPixel } from './render.js';
import { exportHwl, exportPng, openFile } from './files.js';
import { linkFragment, loadFragment } from './links.js';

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
  for (const size of wb.sizes) $('size').add(new Option(`${size} x ${size}`, String(size)));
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

// What the page's texts say of the module's limits.
function sayLimits() {
  const { hwlMaxLevels, hwlMaxValueBits, programFileBytes } = wb.limits;
  $('open').title = `A program file (${programFileBytes} bytes), its text form (.txt) or an ` +
                    '.hwl picture';
  $('levels').max = String(hwlMaxLevels);
  $('bits').title = `Y or Y,U,V, each 1 to ${hwlMaxValueBits}`;
  $('search').placeholder = `Search the ${wb.descriptors.length} operations`;
}

async function start() {
  useModule(new WorkbenchCalls(await createWorkbenchModule()));
  sayLimits();
  wire();
  drawPalette();
  await offerStarts().catch((error) => say(String(error.message), true));
  if (!(await loadFragment())) {
    const error = loadText(await fetchText('example.txt'));
    if (error) say(`the example: ${error}`, true);
  }
  wb.undoStack.length = 0;
  drawLines();
}

// For the browser tests: the text form of the programs being edited.
wb.programText = programText;

start().catch((error) => {
  say(`The workbench could not start: ${error.message}`, true);
  document.body.dataset.state = 'failed';
});

