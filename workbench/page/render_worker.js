// The workbench's worker: its own instance of the module renders programs
// and encodes HWL, so that the page stays responsive while it works.
// Messages in: {kind: 'render' | 'hwl', id, file, width, height, ...};
// out: the same id with the layers (render) or the encoded file (hwl).
'use strict';

importScripts('workbench.js', 'module_calls.js');

const ready = createWorkbenchModule().then((module) => new WorkbenchCalls(module));

const jobs = {
  render(calls, { file, width, height, stop }) {
    calls.setProgramFile(file);
    const start = performance.now();
    if (!calls.render(width, height, stop)) return { error: `${width}x${height} is not a layer size` };
    const ms = performance.now() - start;
    const layers = Array.from({ length: calls.limits.layerCount },
                              (_, n) => calls.layer(n, width, height));
    return { ms, layers, transfer: layers.map((layer) => layer.buffer) };
  },
  hwl(calls, { file, width, height, levels, bits }) {
    calls.setProgramFile(file);
    calls.render(width, height);
    const encoded = calls.encodeHwl(calls.limits.outputLayer, levels, bits);
    return encoded.error ? encoded : { ...encoded, transfer: [encoded.bytes.buffer] };
  },
};

onmessage = async ({ data }) => {
  const calls = await ready;
  const { transfer = [], ...answer } = jobs[data.kind](calls, data);
  postMessage({ kind: data.kind, id: data.id, ...answer }, transfer);
};
