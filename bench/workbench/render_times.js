// The workbench's render time per edit against the native texture tool, in
// one run: the example program (workbench/example.txt) at each size
//   - in the page, in Debian's Chromium, headless: an edit of the last
//     line's argument, the time the page's worker reports for the render;
//   - under Node, the same WebAssembly module: compile once, then the render
//     call alone, wall and CPU (process.cpuUsage);
//   - native `texgen render` of the same program, the whole process (start
//     included), wall and CPU from bash's `time`.
// Needs the web build (scripts/package-web), the default build's texgen and
// the browser driver that tests/web/run installs:
//   NODE_PATH=build-web/browser-tests/node_modules node bench/workbench/render_times.js [RUNS]
// Prints one table; asserts nothing.
'use strict';

const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { loadModule } = require('../../tests/web/workbench_exactness.js');
const page = require('../../tests/web/workbench_tests.js');

const root = path.resolve(__dirname, '../..');
const texgen = path.join(root, 'build/bin/texgen');
const sizes = [256, 1024];
// The last line of the example: its layers are the finished ones.
const lastLine = 'scaleLayerHSV(4,4,1,1.20000004768372,1.10000002384186);';

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function summary(values) {
  return { median: median(values), least: Math.min(...values), most: Math.max(...values) };
}

async function browserTimes(size, runs) {
  const server = await page.serve();
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
  try {
    const tab = await page.openWorkbench(browser, server.url);
    await page.setSize(tab, size);
    await page.clickLine(tab, lastLine);
    const times = [];
    for (let n = 0; n < runs; ++n) {
      await page.typeInto(tab, 'input[data-argument="valueFactor"]', String(1 + (n + 1) / (runs + 1)));
      await page.settled(tab);
      times.push(await tab.evaluate(() => workbench.renderMs));
    }
    return summary(times);
  } finally {
    await browser.close();
    server.close();
  }
}

function nodeTimes(calls, size, runs) {
  const example = fs.readFileSync(path.join(root, 'workbench/example.txt'), 'utf8');
  const error = calls.compilePrograms(example);
  if (error) throw new Error(error);
  calls.render(size, size);  // warm-up: the first call grows the module's memory
  const wall = [], cpu = [];
  for (let n = 0; n < runs; ++n) {
    const cpuStart = process.cpuUsage();
    const wallStart = process.hrtime.bigint();
    calls.render(size, size);
    wall.push(Number(process.hrtime.bigint() - wallStart) / 1e6);
    const used = process.cpuUsage(cpuStart);
    cpu.push((used.user + used.system) / 1000);
  }
  return { wall: summary(wall), cpu: summary(cpu) };
}

// Bash's `time` reads the child's resource usage to the millisecond, where
// /usr/bin/time prints hundredths: a 256 x 256 render takes a few of them.
function nativeTimes(program, size, runs, scratch) {
  const wall = [], cpu = [];
  const script = 'TIMEFORMAT="%3R %3U %3S"; time "$@" >/dev/null';
  for (let n = 0; n < runs; ++n) {
    const run = spawnSync('bash', ['-c', script, 'bash', texgen, 'render', program,
                                   path.join(scratch, 'out.raw'), '--raw', '-q',
                                   '--size', `${size}x${size}`], { encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`texgen render: ${run.stderr}`);
    const [elapsed, user, system] = run.stderr.trim().split('\n').pop().split(' ').map(Number);
    wall.push(elapsed * 1000);
    cpu.push((user + system) * 1000);
  }
  return { wall: summary(wall), cpu: summary(cpu) };
}

const ms = (value) => value.toFixed(1);
const range = (s) => `${ms(s.median)} (${ms(s.least)} to ${ms(s.most)})`;

async function main() {
  const runs = Number(process.argv[2] || 20);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'workbench-bench-'));
  try {
    const program = path.join(scratch, 'example.tex');
    execFileSync(texgen, ['compile', path.join(root, 'workbench/example.txt'), program]);
    const calls = await loadModule();
    console.log(`render time of the example, ms: median (least to most) over ${runs} runs; ` +
                `load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} CPUs`);
    console.log('| size | Chromium, per edit | Node, wall | Node, CPU | texgen render, wall | texgen render, CPU | Chromium / texgen CPU | Node CPU / texgen CPU |');
    console.log('|---|---:|---:|---:|---:|---:|---:|---:|');
    for (const size of sizes) {
      const browser = await browserTimes(size, runs);
      const node = nodeTimes(calls, size, runs);
      const native = nativeTimes(program, size, runs, scratch);
      console.log(`| ${size} x ${size} | ${range(browser)} | ${range(node.wall)} | ${range(node.cpu)} | ` +
                  `${range(native.wall)} | ${range(native.cpu)} | ${(browser.median / native.cpu.median).toFixed(2)} | ` +
                  `${(node.cpu.median / native.cpu.median).toFixed(2)} |`);
    }
  } finally {
    fs.rmSync(scratch, { recursive: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
