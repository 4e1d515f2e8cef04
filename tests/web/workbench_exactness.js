// Measures where the workbench's WebAssembly texture generator and the native
// `texgen render` disagree: every shipped program and COUNT random programs
// (every operation in turn, arguments mostly in their typical ranges, sides
// from 2 to 512), each of the six layers compared byte for byte. Run by
// Node on the web build's module beside the default build's tools:
//   node tests/web/workbench_exactness.js [COUNT] [SEED]
// Prints one line per disagreement and a table per operation; exit status 1
// when anything differs. The browser tests borrow its native renderer.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');

const root = path.resolve(__dirname, '../..');
const { WorkbenchCalls } = require(path.join(root, 'workbench/page/module_calls.js'));
const texgen = path.join(root, 'build/bin/texgen');

async function loadModule() {
  const bin = path.join(root, 'build-web/bin');
  const create = require(path.join(bin, 'workbench.js'));
  return new WorkbenchCalls(await create({ wasmBinary: fs.readFileSync(path.join(bin, 'workbench.wasm')) }));
}

// splitmix32-style generator: the same programs for the same seed.
function randomSource(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x9e3779b9) >>> 0;
    let z = state;
    z = Math.imul(z ^ (z >>> 16), 0x85ebca6b) >>> 0;
    z = Math.imul(z ^ (z >>> 13), 0xc2b2ae35) >>> 0;
    return ((z ^ (z >>> 16)) >>> 0) / 4294967296;
  };
  return {
    real: (low, high) => low + (high - low) * next(),
    int: (low, high) => Math.floor(low + (high - low + 1) * next()),
    pick: (items) => items[Math.floor(items.length * next())],
    chance: (p) => next() < p,
  };
}

function argumentText(arg, random) {
  switch (arg.kind) {
    case 'layer': return String(random.chance(0.1) ? 5 : random.int(0, 4));
    case 'flag': return random.chance(0.5) ? 'true' : 'false';
    case 'fixed': return String(arg.value);
    case 'int': {
      const span = arg.high - arg.low;
      const [low, high] = random.chance(0.1) ? [arg.low - span, arg.high + span] : [arg.low, arg.high];
      return String(random.int(Math.ceil(low), Math.floor(high)));
    }
    default: {
      const span = arg.high - arg.low;
      const [low, high] = random.chance(0.1) ? [arg.low - span, arg.high + span] : [arg.low, arg.high];
      return String(Math.fround(random.real(low, high)));
    }
  }
}

function operationLine(d, random) {
  return `${d.name}(${d.args.map((arg) => argumentText(arg, random)).join(',')});`;
}

// Program text whose every program starts from a generator; `featured` is
// placed in one of them, so that every operation appears in turn.
function randomProgramText(descriptors, featured, random) {
  const generators = descriptors.filter((d) => d.generator);
  const others = descriptors.filter((d) => !d.generator);
  const home = random.int(0, 4);
  let text = '';
  for (let p = 0; p < 5; ++p) {
    const lines = [];
    if (p === home || random.chance(0.6)) {
      lines.push(operationLine(featured.generator && p === home ? featured : random.pick(generators), random));
      for (let n = random.int(0, 3); n > 0; --n) lines.push(operationLine(random.pick(others), random));
      if (p === home && !featured.generator) lines.splice(random.int(1, lines.length), 0, operationLine(featured, random));
    }
    text += `program ${p}\n${lines.join('\n')}\n`;
  }
  return text;
}

// Layer n of the native render: the program with one identity colour map
// from n into layer 4 appended, the output layer rendered.
function nativeLayer(calls, text, n, width, height, scratch) {
  const error = calls.compilePrograms(text);
  if (error) throw new Error(error);
  // The listing ends with program 4.
  const listing = calls.listPrograms();
  const copied = n === 4 ? listing : `${listing}adjustLayerRGB(${n},4,0,0,0);\n`;
  fs.writeFileSync(path.join(scratch, 'p.txt'), copied);
  execFileSync(texgen, ['compile', path.join(scratch, 'p.txt'), path.join(scratch, 'p.tex')]);
  execFileSync(texgen, ['render', path.join(scratch, 'p.tex'), path.join(scratch, 'p.raw'), '--raw', '-q', '--size', `${width}x${height}`]);
  const words = fs.readFileSync(path.join(scratch, 'p.raw'));
  const rgb = new Uint8Array(width * height * 3);
  for (let k = 0; k < width * height; ++k) {
    rgb[3 * k] = words[4 * k + 2];
    rgb[3 * k + 1] = words[4 * k + 1];
    rgb[3 * k + 2] = words[4 * k];
  }
  return rgb;
}

function differingBytes(a, b) {
  let count = 0;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) ++count;
  return count;
}

// Compares the six layers; returns the layers that differ with their counts.
function compare(calls, text, width, height, scratch) {
  const error = calls.compilePrograms(text);
  if (error) throw new Error(error);
  calls.render(width, height);
  const page = [0, 1, 2, 3, 4, 5].map((n) => calls.layer(n, width, height));
  const faults = [];
  for (let n = 0; n < 6; ++n) {
    const native = nativeLayer(calls, text, n, width, height, scratch);
    const differing = differingBytes(page[n], native);
    if (differing) faults.push(`layer ${n}: ${differing} of ${native.length} bytes`);
  }
  return faults;
}

async function main() {
  const count = Number(process.argv[2] || 300);
  const random = randomSource(Number(process.argv[3] || 1));
  const calls = await loadModule();
  const descriptors = calls.descriptors();
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'workbench-exactness-'));
  let failed = 0;
  const shipped = fs.readdirSync(path.join(root, 'assets/textures')).filter((f) => f.endsWith('.txt')).sort();
  for (const name of shipped) {
    const text = fs.readFileSync(path.join(root, 'assets/textures', name), 'utf8');
    const faults = compare(calls, text, 256, 256, scratch);
    console.log(`${name} 256x256: ${faults.length ? faults.join('; ') : 'same bytes'}`);
    if (faults.length) ++failed;
  }
  const perOperation = new Map(descriptors.map((d) => [d.name, { runs: 0, differing: 0 }]));
  const sides = [2, 4, 8, 16, 32, 64, 128, 256, 512];
  let randomFailed = 0;
  for (let i = 0; i < count; ++i) {
    const featured = descriptors[i % descriptors.length];
    const text = randomProgramText(descriptors, featured, random);
    const width = random.pick(sides.slice(0, random.chance(0.1) ? 9 : 8));
    const height = random.chance(0.7) ? width : random.pick(sides.slice(0, 8));
    const faults = compare(calls, text, width, height, scratch);
    const tally = perOperation.get(featured.name);
    ++tally.runs;
    if (faults.length) {
      ++tally.differing;
      ++randomFailed;
      console.log(`random ${i} (${featured.name}, ${width}x${height}): ${faults.join('; ')}\n${text}`);
    }
  }
  fs.rmSync(scratch, { recursive: true });
  for (const [name, tally] of perOperation) {
    if (tally.differing) console.log(`${name}: ${tally.differing} of ${tally.runs} programs differ`);
  }
  console.log(`shipped: ${shipped.length - failed} of ${shipped.length} the same; ` +
              `random: ${count - randomFailed} of ${count} the same`);
  process.exit(failed + randomFailed ? 1 : 0);
}

if (require.main === module) {
  main().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}

module.exports = { nativeLayer, differingBytes, loadModule };
