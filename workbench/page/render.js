// Rendering: the worker renders the newest program asked for while the page
// stays responsive; the six layers as thumbnails and the one shown.
import { $, download, isEnd, say, wb } from './state.js';
import { programFile } from './program.js';

export const worker = new Worker('render_worker.js');
let inFlight = false;
let queued = null;

function stopPoint() {
  const { program, entry } = wb.selection;
  return isEnd(wb.selection) ? null : [program, entry];
}

// Only the newest request waits while the worker is busy.
export function requestRender() {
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

export function toImage(rgb, width, height) {
  const image = new ImageData(width, height);
  for (let i = 0, o = 0; i < rgb.length; i += 3, o += 4) {
    image.data[o] = rgb[i];
    image.data[o + 1] = rgb[i + 1];
    image.data[o + 2] = rgb[i + 2];
    image.data[o + 3] = 255;
  }
  return image;
}

export function shownPicture() {
  if (wb.viewing) return wb.viewing;
  return { rgb: wb.layers[wb.layer], width: wb.size, height: wb.size };
}

export function drawLayers() {
  const thumbs = $('thumbs');
  const count = wb.limits.layerCount;
  if (thumbs.children.length !== count) {
    thumbs.replaceChildren(...Array.from({ length: count }, (_, n) => {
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
    figure.lastChild.textContent = `layer ${n}${n === wb.limits.outputLayer ? ' (output)' : ''}`;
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
    : `Layer ${wb.layer}${isEnd(wb.selection) ? '' : entry < 0 ? `, before program ${program}`
      : `, after program ${program} line ${entry + 1}`}`;
  $('view-info').textContent = wb.viewing ? `${picture.width}x${picture.height}`
    : `${wb.size}x${wb.size}, rendered in ${wb.renderMs.toFixed(1)} ms`;
}

export function showPixel(event) {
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
