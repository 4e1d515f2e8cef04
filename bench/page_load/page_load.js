// The show's page from "Go!" to its first frame, in Debian's Chromium,
// headless, at 1280 x 800, the site served from this machine: the total and
// where it goes, from the page's own performance timeline (the marks 'go' and
// 'first frame', the measures 'download', 'MP3 decoding', 'HWL decoding',
// 'GL uploads'). Each run is a fresh browser; with several sites (builds of
// the page in other folders) the runs take turns, so that the machine's load
// falls on each alike.
//   NODE_PATH=build-web/browser-tests/node_modules \
//     node bench/page_load/page_load.js [RUNS] [SITE...]
// (default 7 runs of build-web/site). Prints a table per site; asserts
// nothing.
'use strict';

const path = require('node:path');
const { serve, launch, open, go } = require('../../tests/web/browser_tests.js');

const root = path.resolve(__dirname, '../..');
const kPhases = ['download', 'MP3 decoding', 'HWL decoding', 'GL uploads'];

// The page's timeline of one load, in ms from "Go!".
async function loadOnce(site) {
  const server = await serve(site);
  const browser = await launch();
  try {
    const page = await open(browser, server.url, { viewport: { width: 1280, height: 800 } });
    await go(page, { resolution: 'Fit window', music: true });
    await page.waitForFunction(() => performance.getEntriesByName('first frame').length > 0 ||
                                     document.body.dataset.state === 'error',
                               { timeout: 120000 });
    return await page.evaluate((phases) => {
      const go = performance.getEntriesByName('go')[0];
      const first = performance.getEntriesByName('first frame')[0];
      if (!go || !first) throw new Error('no first frame: ' + document.body.dataset.state);
      const spans = performance.getEntriesByType('measure')
        .filter((entry) => phases.includes(entry.name))
        .map((entry) => ({ name: entry.name, start: entry.startTime - go.startTime,
                           end: entry.startTime + entry.duration - go.startTime }));
      return { total: first.startTime - go.startTime, spans };
    }, kPhases);
  } finally {
    await browser.close();
    server.close();
  }
}

// Time from 0 to total covered by none of the spans: the rest of the loading.
function uncovered(spans, total) {
  const cuts = spans.map((span) => [Math.max(0, span.start), Math.min(total, span.end)])
    .filter(([start, end]) => end > start).sort((a, b) => a[0] - b[0]);
  let covered = 0;
  let reached = 0;
  for (const [start, end] of cuts) {
    if (end <= reached) continue;
    covered += end - Math.max(start, reached);
    reached = end;
  }
  return total - covered;
}

// Per phase: its time (the sum of its spans; phases overlap once the page
// runs them at once) and when its last span ends.
function figures(load) {
  const rows = { 'Go! to first frame': { time: load.total, ends: load.total } };
  for (const phase of kPhases) {
    const spans = load.spans.filter((span) => span.name === phase);
    rows[phase] = {
      time: spans.reduce((sum, span) => sum + span.end - span.start, 0),
      ends: spans.length ? Math.max(...spans.map((span) => span.end)) : 0,
    };
  }
  rows['the rest of loading'] = { time: uncovered(load.spans, load.total), ends: null };
  return rows;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function cell(values) {
  const ms = (value) => Math.round(value);
  return `${ms(median(values))} | ${ms(Math.min(...values))} to ${ms(Math.max(...values))}`;
}

function printTable(site, loads) {
  const all = loads.map(figures);
  console.log(`\n${path.relative(root, site) || site}: ${loads.length} runs, ms from "Go!"\n`);
  console.log('| phase | time, median | range | ends, median | range |');
  console.log('|---|---:|---:|---:|---:|');
  for (const name of Object.keys(all[0])) {
    const times = all.map((rows) => rows[name].time);
    const ends = all.map((rows) => rows[name].ends);
    const endCells = ends.includes(null) ? ' | ' : cell(ends);
    console.log(`| ${name} | ${cell(times)} | ${endCells} |`);
  }
}

async function main() {
  const runs = Number(process.argv[2] || 7);
  const sites = process.argv.slice(3).map((site) => path.resolve(site));
  if (sites.length === 0) sites.push(path.join(root, 'build-web/site'));
  const loads = sites.map(() => []);
  for (let run = 0; run < runs; ++run) {
    for (const [n, site] of sites.entries()) loads[n].push(await loadOnce(site));
  }
  sites.forEach((site, n) => printTable(site, loads[n]));
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
