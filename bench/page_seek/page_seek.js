// The web page's seek in headless Chromium: the time from a click on the
// seek bar to the picture of the moment clicked, at 800 x 600, for ten
// moments of each schedule. Run by bench/page_seek/run; prints a Markdown
// table.
//
// The click's time is its pointerdown event's; the seek is what the bar's
// change handler takes (the show's seek and the music's jump); the picture is
// drawn in the first animation frame whose moment is the one clicked, and is
// on the screen at the animation frame after it.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const site = path.resolve(__dirname, '../../build-web/site');
const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const kShowMs = 155120;
const kMoments = [15000, 30000, 45000, 60000, 75000, 90000, 105000, 120000, 135000, 150000];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function serve() {
  const server = http.createServer((request, response) => {
    const urlPath = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    const file = path.join(site, urlPath.endsWith('/') ? urlPath + 'index.html' : urlPath);
    fs.readFile(file, (error, bytes) => {
      if (error || !file.startsWith(site)) response.writeHead(404).end();
      else response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] ||
                                                     'application/octet-stream' }).end(bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// In the page: times of the next seek by the bar, in performance.now() ms.
function watchSeek() {
  const timing = { clicked: -1, moment: -1, changed: -1, sought: -1, drawn: -1, shown: -1 };
  window.seekTiming = timing;
  const bar = document.getElementById('seekbar');
  bar.addEventListener('pointerdown', (event) => { timing.clicked = event.timeStamp; },
                       { once: true });
  // Capturing on the window: before the bar's handler; bubbling: after it.
  window.addEventListener('change', () => {
    timing.moment = Number(bar.value);
    timing.changed = performance.now();
  }, { once: true, capture: true });
  window.addEventListener('change', () => { timing.sought = performance.now(); }, { once: true });
  if (!Module.page.frameDrawnUnwatched) {
    Module.page.frameDrawnUnwatched = Module.page.frameDrawn;
    Module.page.frameDrawn = (ms) => {
      Module.page.frameDrawnUnwatched(ms);
      const t = window.seekTiming;
      if (t.sought < 0 || t.drawn >= 0 || Math.abs(ms - t.moment) > 100) return;
      t.drawn = performance.now();
      requestAnimationFrame(() => { t.shown = performance.now(); });
    };
  }
}

async function measure(browser, url, random) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.state === 'dialog', { timeout: 120000 });
  await page.select('#control-50', '800 x 600');
  if (await page.$eval('#control-74 input', (box) => box.checked) !== random) {
    await page.click('#control-74 input');
  }
  await page.click('#control-99');
  await page.waitForFunction(() => document.body.dataset.state === 'playing', { timeout: 300000 });
  await sleep(2000);
  const rows = [];
  for (const wanted of kMoments) {
    const [x, y] = await page.$eval('#seekbar', (bar, f) => {
      const box = bar.getBoundingClientRect();
      return [box.x + box.width * f, box.y + box.height / 2];
    }, wanted / kShowMs);
    await page.mouse.move(x, y - 60);
    await page.mouse.move(x, y - 50);
    await page.waitForFunction(() => getComputedStyle(document.getElementById('bar')).opacity ===
                                     '1');
    await page.evaluate(watchSeek);
    await page.mouse.click(x, y);
    await page.waitForFunction(() => window.seekTiming.shown >= 0, { timeout: 30000 });
    const t = await page.evaluate(() => window.seekTiming);
    rows.push({ moment: t.moment, seek: t.sought - t.changed, drawn: t.drawn - t.clicked,
                shown: t.shown - t.clicked });
    await sleep(1000);
  }
  await page.close();
  return rows;
}

async function main() {
  const server = await serve();
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
                                           args, protocolTimeout: 600000 });
  const url = `http://127.0.0.1:${server.address().port}/`;
  try {
    const fixed = await measure(browser, url, false);
    const random = await measure(browser, url, true);
    const ms = (value) => value.toFixed(0);
    console.log('| moment | fixed: seek | fixed: click to picture | ' +
                'random: seek | random: click to picture |');
    console.log('|---:|---:|---:|---:|---:|');
    for (let i = 0; i < kMoments.length; ++i) {
      const f = fixed[i];
      const r = random[i];
      console.log(`| ${(f.moment / 1000).toFixed(1)} s | ${ms(f.seek)} | ${ms(f.shown)} | ` +
                  `${ms(r.seek)} | ${ms(r.shown)} |`);
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
