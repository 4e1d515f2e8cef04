// Render CPU of single operations, the WebAssembly module under Node beside
// the native `texgen render`: for each operation a program of one plasma
// layer with the operation after it, less the same program without it, so
// that what is left is the operation's own CPU (and, natively, none of the
// process's start).
//   - Node: the module's render call alone (process.cpuUsage), the program
//     compiled once;
//   - native: the whole `texgen render` process, CPU from bash's `time`.
// Needs the web build (scripts/package-web) and the default build's texgen
// (or the one TEXGEN names, to set two builds side by side):
//   node bench/workbench/operation_times.js [RUNS] [SIZE]
// Prints one table of medians; asserts nothing.
'use strict';

const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { loadModule } = require('../../tests/web/workbench_exactness.js');

const root = path.resolve(__dirname, '../..');
const texgen = process.env.TEXGEN || path.join(root, 'build/bin/texgen');
const base = 'program 0\nsubPlasma(0, 16, 5, 256, true);\n';
// Each writes layer 1, from layer 0 where it reads a source.
const operations = [
  'blobsLayer(1, 7, 16, true)',
  'makeTilable(0, 1, 16)',
  'mandelBrot(1, -2, 1, -1.5, 1.5, 16)',
  'logPolLayer(0, 1)',
  'sinePlasma(1, 0.05, 0.07, 256)',
  'tunnelDistort(0, 1, 32)',
  'sineDistort(0, 1, 0.05, 8, 0.07, 8)',
];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function nodeCpu(calls, text, size, runs) {
  const error = calls.compilePrograms(text);
  if (error) throw new Error(error);
  calls.render(size, size);  // warm-up: the first call grows the module's memory
  const cpu = [];
  for (let n = 0; n < runs; ++n) {
    const start = process.cpuUsage();
    calls.render(size, size);
    const used = process.cpuUsage(start);
    cpu.push((used.user + used.system) / 1000);
  }
  return median(cpu);
}

// Bash's `time` reads the child's resource usage to the millisecond.
function nativeCpu(text, size, runs, scratch) {
  const source = path.join(scratch, 'p.txt');
  const program = path.join(scratch, 'p.tex');
  fs.writeFileSync(source, text);
  execFileSync(texgen, ['compile', source, program]);
  const script = 'TIMEFORMAT="%3U %3S"; time "$@" >/dev/null';
  const cpu = [];
  for (let n = 0; n < runs; ++n) {
    const run = spawnSync('bash', ['-c', script, 'bash', texgen, 'render', program,
                                   path.join(scratch, 'out.raw'), '--raw', '-q',
                                   '--size', `${size}x${size}`], { encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`texgen render: ${run.stderr}`);
    const [user, system] = run.stderr.trim().split('\n').pop().split(' ').map(Number);
    cpu.push((user + system) * 1000);
  }
  return median(cpu);
}

async function main() {
  const runs = Number(process.argv[2] || 11);
  const size = Number(process.argv[3] || 256);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'operation-times-'));
  try {
    const calls = await loadModule();
    console.log(`CPU of each operation at ${size} x ${size}, ms: median over ${runs} runs of the ` +
                `program with it less the program without it; load average ` +
                `${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} CPUs`);
    console.log('| operation | module under Node | native texgen | module / native |');
    console.log('|---|---:|---:|---:|');
    const nodeBase = nodeCpu(calls, base, size, runs);
    const nativeBase = nativeCpu(base, size, runs, scratch);
    for (const operation of operations) {
      const text = `${base}program 1\n${operation};\n`;
      const node = nodeCpu(calls, text, size, runs) - nodeBase;
      const native = nativeCpu(text, size, runs, scratch) - nativeBase;
      const ratio = native > 0 ? (node / native).toFixed(1) : '';
      console.log(`| ${operation.split('(')[0]} | ${node.toFixed(1)} | ${native.toFixed(1)} | ${ratio} |`);
    }
  } finally {
    fs.rmSync(scratch, { recursive: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
