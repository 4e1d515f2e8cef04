// The web page (build-web/site) in Debian's Chromium, headless with its
// software WebGL 2, driven through puppeteer-core. Run by tests/web/run.
//
// Cases: the dialog and its defaults; Go! with music on and off, windowed
// and full screen (frames advance, the clock runs, Escape or leaving full
// screen ends); Cancel and the close box; missing
// and broken data files; stills of every scene of the fixed schedule against
// quillhaven-capture. Each case prints one line; the frame rates and the
// stills' PSNR table are printed as they are measured (the figures are
// reported, never asserted, except the stills' floor).
'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');

const root = path.resolve(__dirname, '../..');
const site = path.join(root, 'build-web/site');
const capture = path.join(root, 'build/bin/quillhaven-capture');
const chromium = '/usr/bin/chromium';

// [SECTION] serving the site

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.txt': 'text/plain',
};

// A static server for the site. overrides maps a URL path ("/data/x.hwl")
// to what to answer instead: {status} or {body}.
function serve() {
  const overrides = new Map();
  const server = http.createServer((request, response) => {
    const urlPath = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    const override = overrides.get(urlPath);
    if (override && override.status) {
      response.writeHead(override.status).end();
      return;
    }
    const file = path.join(site, urlPath.endsWith('/') ? urlPath + 'index.html' : urlPath);
    if (!file.startsWith(site)) {
      response.writeHead(403).end();
      return;
    }
    const type = kTypes[path.extname(file)] || 'application/octet-stream';
    if (override) {
      response.writeHead(200, { 'Content-Type': type }).end(override.body);
      return;
    }
    fs.readFile(file, (error, bytes) => {
      if (error) response.writeHead(404).end();
      else response.writeHead(200, { 'Content-Type': type }).end(bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    overrides,
    close: () => server.close(),
  })));
}

// [SECTION] the browser

function launch() {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromium, headless: true, args, protocolTimeout: 600000 });
}

async function open(browser, url) {
  const page = await browser.newPage();
  page.consoleErrors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') page.consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => page.consoleErrors.push(String(error)));
  await page.goto(url);
  return page;
}

async function waitForState(page, states, timeout = 120000) {
  await page.waitForFunction((wanted) => wanted.includes(document.body.dataset.state),
                             { timeout }, states);
  return page.evaluate(() => document.body.dataset.state);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Unchecks or checks a dialog box by its id so that it ends up as wanted.
async function setCheck(page, id, wanted) {
  if (await page.$eval(`#control-${id} input`, (box) => box.checked) !== wanted) {
    await page.click(`#control-${id} input`);
  }
}

// Chooses the settings in the dialog and presses Go!.
async function go(page, { resolution = '640 x 480', music = true, fullscreen = false } = {}) {
  await waitForState(page, ['dialog']);
  await page.select('#control-50', resolution);
  await setCheck(page, 71, fullscreen);
  await setCheck(page, 73, music);
  await page.click('#control-99');
}

// [SECTION] pictures

// The capture's PNGs: 8-bit RGB or RGBA, not interlaced. Returns RGB rows,
// top row first.
function readPng(file) {
  const bytes = fs.readFileSync(file);
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, `${file}: 8 bits a sample`);
      assert.equal(body[12], 0, `${file}: not interlaced`);
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels, `${file}: RGB or RGBA`);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = y > 0 && x >= channels ? pixels[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * stride + x] = (line[x] + predicted) & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) pixels.copy(rgb, 3 * i, channels * i, channels * i + 3);
  return { width, height, rgb };
}

// The page's still: RGBA rows, bottom row first (as GL reads them).
function stillToRgb(still) {
  const { width, height } = still;
  const rgba = Buffer.from(still.rgba, 'base64');
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const from = ((height - 1 - y) * width + x) * 4;
      rgba.copy(rgb, (y * width + x) * 3, from, from + 3);
    }
  }
  return { width, height, rgb };
}

function psnr(a, b) {
  assert.deepEqual([a.width, a.height], [b.width, b.height], 'same size');
  let squares = 0;
  for (let i = 0; i < a.rgb.length; ++i) squares += (a.rgb[i] - b.rgb[i]) ** 2;
  if (squares === 0) return Infinity;
  return 10 * Math.log10((255 * 255 * a.rgb.length) / squares);
}

function run(program, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { cwd: root, stdio: ['ignore', 'ignore', 'pipe'] });
    let said = '';
    child.stderr.on('data', (chunk) => { said += chunk; });
    child.on('error', reject);
    child.on('exit', (status) => (status === 0 ? resolve()
      : reject(new Error(`${path.basename(program)} ${args.join(' ')}: status ${status}\n${said}`))));
  });
}

// [SECTION] stills of the fixed schedule

// One moment in every scene of the fixed schedule, on the 10 fps grid (the
// lowest rate at which every scene's setup gets a frame), away from the
// scene changes. The flyover has the least room: its textured terrain comes
// out of Chromium's software rasteriser and Mesa's with small differences
// all over, 34.7 to 38 dB over its first segment; 50000 ms is its best.
const kStillMoments = [
  { scene: 'opening', ms: 12000 },
  { scene: 'tube', ms: 22700 },
  { scene: 'swarm', ms: 26000 },
  { scene: 'stream', ms: 32000 },
  { scene: 'mosaic', ms: 42300 },
  { scene: 'flyover', ms: 50000 },
  { scene: 'plasma', ms: 69500 },
  { scene: 'blob', ms: 87000 },
  { scene: 'beams', ms: 98000 },
  { scene: 'greetings 1', ms: 126000 },
  { scene: 'greetings 2', ms: 133000 },
  { scene: 'credits 1', ms: 141000 },
  { scene: 'credits 2', ms: 150000 },
];
const kStillOptions = { fps: 10, width: 640, height: 480, seed: 1 };
const kMinPsnr = 35;
// The capture's GL path the page is compared with: the ES 3.0 layer, the
// one the page draws with (on WebGL 2).
const kCaptureGl = 'es3';

function captureArgs(extra) {
  const o = kStillOptions;
  return ['--fixed', '--seed', String(o.seed), '--fps', String(o.fps), '--size',
          `${o.width}x${o.height}`, '--gl', kCaptureGl, '-q', '-y', ...extra];
}

// The capture's frames of every moment in one run: with every moment on the
// frame grid, frame n of a range is the still `--at n * 100` would draw (the
// same frames before it). The first moment is drawn with --at as well and
// must come out the same, which holds the rest to it.
async function captureStills(folder) {
  const first = kStillMoments[0].ms;
  const last = kStillMoments[kStillMoments.length - 1].ms;
  await run(capture, captureArgs(['--from', String(first), '--to', String(last + 1),
                                  '--frames', path.join(folder, 'frames')]));
  await run(capture, captureArgs(['--at', String(first), '--png', path.join(folder, 'at.png')]));
  const framePath = (ms) => path.join(folder, 'frames',
    `frame-${String(ms * kStillOptions.fps / 1000).padStart(6, '0')}.png`);
  assert.ok(readPng(path.join(folder, 'at.png')).rgb.equals(readPng(framePath(first)).rgb),
            '--at and the range draw the same first still');
  return framePath;
}

// [SECTION] cases

const cases = [];
function test(name, body) {
  cases.push({ name, body });
}

test('the dialog shows its controls, texts and defaults', async ({ browser, server }) => {
  const page = await open(browser, server.url);
  await waitForState(page, ['dialog']);
  const seen = await page.evaluate(() => {
    const byId = (id) => document.getElementById('control-' + id);
    const check = (id) => [byId(id).textContent, byId(id).querySelector('input').checked];
    const select = byId(50);
    return {
      caption: document.querySelector('#dialog .caption').firstChild.textContent,
      texts: [...document.querySelectorAll('#dialog div.control, #dialog legend')]
        .map((element) => element.textContent),
      buttons: [byId(99).textContent, byId(98).textContent],
      defaultButton: byId(99).type,
      checks: [check(71), check(72), check(73), check(74)],
      resolutions: [...select.options].map((option) => option.text),
      selected: select.options[select.selectedIndex].text,
      canvasShown: !document.getElementById('canvas').hidden,
    };
  });
  assert.deepEqual(seen, {
    caption: 'Config',
    texts: ['Resolution', 'Performance', 'Tallowmere Inc. -  Quillhaven'],
    buttons: ['Go!', 'Cancel'],
    defaultButton: 'submit',
    checks: [['Fullscreen', true], ['True Color', true], ['Music', true], ['Play Random', true]],
    resolutions: ['640 x 480', '800 x 600', '1024 x 768', '1280 x 960'],
    selected: '800 x 600',
    canvasShown: false,
  });
  await page.close();
});

// Music on plays through an AudioContext at the mixing rate; music off has
// none and runs on the page's clock. Either way the clock runs at about
// real time. Full screen holds the canvas until the show ends; leaving it
// ends the show as Escape does. The frame rate at 800 x 600 is the figure
// of the note.
for (const row of [
  { music: true, fullscreen: false, resolution: '800 x 600', size: [800, 600], audioRate: 44100,
    end: 'Escape' },
  { music: false, fullscreen: false, resolution: '640 x 480', size: [640, 480], audioRate: 0,
    end: 'Escape' },
  { music: true, fullscreen: true, resolution: '1024 x 768', size: [1024, 768], audioRate: 44100,
    end: 'leaving full screen' },
]) {
  const how = `${row.resolution}, music ${row.music ? 'on' : 'off'}` +
              `${row.fullscreen ? ', full screen' : ''}`;
  test(`Go! plays at ${how}; ${row.end} ends it`, async ({ browser, server }) => {
    const page = await open(browser, server.url);
    await go(page, row);
    await waitForState(page, ['playing']);
    assert.deepEqual(await page.$eval('#canvas', (canvas) => [canvas.width, canvas.height]),
                     row.size);
    assert.equal(await page.evaluate(() => Module.page.audioRate()), row.audioRate);
    const fullscreenElement = () => page.evaluate(() => document.fullscreenElement &&
                                                        document.fullscreenElement.id);
    assert.equal(await fullscreenElement(), row.fullscreen ? 'canvas' : null);
    const sample = () => page.evaluate(() => ({
      frames: Module.page.frames, ms: Module.page.lastMs, now: performance.now(),
    }));
    await sleep(1000);
    const before = await sample();
    await sleep(3000);
    const after = await sample();
    const wall = after.now - before.now;
    const fps = ((after.frames - before.frames) * 1000) / wall;
    console.log(`  ${how}: ${fps.toFixed(1)} fps, clock ${after.ms - before.ms} ms in ` +
                `${wall.toFixed(0)} ms`);
    assert.ok(after.frames - before.frames >= 5, 'frames advance');
    const ratio = (after.ms - before.ms) / wall;
    assert.ok(ratio > 0.6 && ratio < 1.4, `the clock runs at real time (ratio ${ratio.toFixed(2)})`);

    if (row.end === 'Escape') await page.keyboard.press('Escape');
    else await page.evaluate(() => document.exitFullscreen());
    assert.equal(await waitForState(page, ['ended', 'error'], 30000), 'ended');
    assert.equal(await page.evaluate(() => Module.page.exitStatus), 0);
    assert.equal(await fullscreenElement(), null);
    assert.deepEqual(page.consoleErrors, []);
    await page.close();
  });
}

for (const row of [
  { how: 'Cancel', selector: '#control-98' },
  { how: 'the close box', selector: '#dialog .close' },
]) {
  test(`${row.how} ends the page without a show`, async ({ browser, server }) => {
    const page = await open(browser, server.url);
    await waitForState(page, ['dialog']);
    await page.click(row.selector);
    assert.equal(await waitForState(page, ['ended', 'error'], 30000), 'ended');
    assert.deepEqual(await page.evaluate(() => [Module.page.exitStatus, Module.page.frames,
      document.getElementById('canvas').hidden, document.getElementById('dialog').hidden]),
    [0, 0, true, true]);
    await page.close();
  });
}

// What goes wrong, and what the page must say: the file's name from a failed
// download; the core's own report for a file that arrives broken.
for (const row of [
  { file: '/data/loading.hwl', answer: { status: 404 }, says: ['data/loading.hwl', '404'] },
  { file: '/data/picture01.hwl', answer: { status: 404 }, says: ['data/picture01.hwl', '404'] },
  { file: '/data/raredaz.mp3', answer: { status: 500 }, says: ['data/raredaz.mp3', '500'] },
  { file: '/data/picture01.hwl', answer: { body: Buffer.from('HWL, but only a few bytes') },
    says: ['data/picture01.hwl'] },
  { file: '/data/raredaz.mp3', answer: { body: Buffer.alloc(4096, 7) },
    says: ['FMOD', 'Unknown file format'] },
]) {
  const what = row.answer.status ? `HTTP ${row.answer.status}` : 'broken';
  test(`${row.file} ${what}: the page says so`, async ({ browser, server }) => {
    server.overrides.set(row.file, row.answer);
    try {
      const page = await open(browser, server.url);
      await go(page);
      assert.equal(await waitForState(page, ['error', 'playing', 'ended']), 'error');
      const message = await page.$eval('#message', (element) => element.textContent);
      for (const text of row.says) assert.ok(message.includes(text), `"${message}" names ${text}`);
      assert.ok(page.consoleErrors.some((text) => text.includes(row.says[0])), 'the console too');
      await page.close();
    } finally {
      server.overrides.clear();
    }
  });
}

test('stills of every scene match the capture', async ({ browser, server, captured }) => {
  const o = kStillOptions;
  const query = `?at=${kStillMoments.map((m) => m.ms).join(',')}&seed=${o.seed}&fixed` +
                `&fps=${o.fps}&size=${o.width}x${o.height}`;
  const page = await open(browser, server.url + query);
  assert.equal(await waitForState(page, ['stills', 'error'], 600000), 'stills');
  const stills = await page.evaluate(() => Module.page.stills.map((still) => ({
    ms: still.ms, width: still.width, height: still.height,
    rgba: btoa(Array.from(still.rgba, (byte) => String.fromCharCode(byte)).join('')),
  })));
  await page.close();
  assert.deepEqual(stills.map((still) => still.ms), kStillMoments.map((m) => m.ms));
  const framePath = await captured;
  console.log(`  PSNR against quillhaven-capture --gl ${kCaptureGl} ` +
              `(${o.width}x${o.height}, ${o.fps} fps, seed ${o.seed}, fixed):`);
  const low = [];
  for (const [i, moment] of kStillMoments.entries()) {
    const db = psnr(stillToRgb(stills[i]), readPng(framePath(moment.ms)));
    console.log(`    ${moment.scene.padEnd(12)} ${String(moment.ms).padStart(6)} ms  ` +
                `${db === Infinity ? 'identical' : db.toFixed(2) + ' dB'}`);
    if (db < kMinPsnr) low.push(`${moment.scene} at ${moment.ms} ms: ${db.toFixed(2)} dB`);
  }
  assert.deepEqual(low, [], `every still at least ${kMinPsnr} dB`);
});

// [SECTION] main

async function main() {
  const filter = process.argv[2] || '';
  const chosen = cases.filter((c) => c.name.includes(filter));
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillhaven-web-'));
  // The capture runs beside the browser's cases; only the stills wait for it.
  const captured = chosen.some((c) => c.name.startsWith('stills')) ? captureStills(folder) : null;
  if (captured) captured.catch(() => {});
  const server = await serve();
  const browser = await launch();
  let failed = 0;
  const started = Date.now();
  try {
    for (const c of chosen) {
      const begun = Date.now();
      try {
        await c.body({ browser, server, captured });
        console.log(`ok   ${c.name} (${((Date.now() - begun) / 1000).toFixed(1)} s)`);
      } catch (error) {
        failed += 1;
        console.log(`FAIL ${c.name}\n     ${String(error.stack || error).replace(/\n/g, '\n     ')}`);
      }
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  const seconds = ((Date.now() - started) / 1000).toFixed(0);
  console.log(`${chosen.length - failed} of ${chosen.length} browser tests passed in ${seconds} s`);
  process.exitCode = failed === 0 && chosen.length > 0 ? 0 : 1;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
