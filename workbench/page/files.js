// Files: the shown layer as PNG, the output layer as HWL (encoded by the
// worker), and opening a program file, its text form or an .hwl picture.
import { $, download, say, shown, wb } from './state.js';
import { loadText, programFile, takeBufferedPrograms } from './program.js';
import { drawLayers, shownPicture, toImage, worker } from './render.js';

export function exportPng() {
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
  const { hwlMaxLevels, hwlMaxValueBits } = wb.limits;
  const levelsText = $('levels').value.trim();
  if (!/^\d+$/.test(levelsText) || Number(levelsText) > hwlMaxLevels) {
    return { error: `levels must be a whole number from 0 to ${hwlMaxLevels}, ` +
                    `not '${shown(levelsText)}'` };
  }
  const parts = $('bits').value.split(',').map((part) => part.trim());
  const bitsTaken = (part) => /^\d+$/.test(part) && Number(part) >= 1 &&
                              Number(part) <= hwlMaxValueBits;
  if ((parts.length !== 1 && parts.length !== 3) || !parts.every(bitsTaken)) {
    return { error: `bits must be Y or Y,U,V with each from 1 to ${hwlMaxValueBits}, ` +
                    `not '${shown($('bits').value)}'` };
  }
  const bits = parts.length === 1 ? [parts[0], parts[0], parts[0]] : parts;
  return { levels: Number(levelsText), bits: bits.map(Number) };
}

export function exportHwl() {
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

export async function openFile(file) {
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
