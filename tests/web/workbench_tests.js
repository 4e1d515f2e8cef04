// The texture workbench (build-web/site/workbench) in Debian's Chromium,
// headless, through puppeteer-core, against the default build's texgen and
// hwl tools. Run by tests/web/run after the show page's tests.
//
// Cases: a shipped program's six layers and the layers after one line equal
// texgen render's; a parameter edited through the page changes the preview,
// out-of-range input is refused with the limits the module gives, undo
// restores; the palette holds every operation under the module's groups;
// the saved program file equals texgen compile of the saved text; the HWL
// export decodes with hwl decode to the PSNR the page reported and equals
// hwl encode's file; faulty files and links (hostile ones too) give their
// messages and load nothing; a link opens the same program. How long a
// render takes is the benchmark's (bench/workbench/render_times.js), which
// drives the page through the helpers exported here.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');
const { nativeLayer, differingBytes, loadModule } = require('./workbench_exactness.js');

const root = path.resolve(__dirname, '../..');
const site = path.join(root, 'build-web/site');
const bin = path.join(root, 'build/bin');
const Size = 64;

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.txt': 'text/plain',
};

function serve() {
  const server = http.createServer((request, response) => {
    const urlPath = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    const file = path.join(site, urlPath.endsWith('/') ? urlPath + 'index.html' : urlPath);
    if (!file.startsWith(site)) return response.writeHead(403).end();
    fs.readFile(file, (error, bytes) => {
      if (error) response.writeHead(404).end();
      else response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' }).end(bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/workbench/`,
    close: () => server.close(),
  })));
}

// [SECTION] the page

async function openWorkbench(browser, url) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(message.text());
  });
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.state === 'ready', { timeout: 60000 });
  return page;
}

async function settled(page) {
  await page.waitForFunction(() => workbench.idle(), { timeout: 60000, polling: 20 });
}

async function setSize(page, size) {
  await page.select('#size', String(size));
  await settled(page);
}

async function layers(page) {
  const arrays = await page.evaluate(() => workbench.layers.map((layer) => Array.from(layer)));
  return arrays.map((array) => Uint8Array.from(array));
}

const message = (page) => page.$eval('#message', (element) => element.textContent);
const programText = (page) => page.evaluate(() => workbench.programText());

async function clickLine(page, text) {
  const lines = await page.$$('#lines div');
  for (const line of lines) {
    if ((await line.evaluate((element) => element.textContent)) === text) {
      await line.click();
      return settled(page);
    }
  }
  throw new Error(`no line '${text}'`);
}

async function openStart(page, name) {
  await page.select('#starts', name);
  await page.waitForFunction((wanted) => document.querySelector('#message').textContent === `${wanted}: opened`,
                             {}, name);
  await settled(page);
}

async function downloadOf(page, button) {
  await page.evaluate(() => { workbench.lastDownload = null; });
  await page.click(button);
  await page.waitForFunction(() => workbench.lastDownload !== null);
  const { name, bytes } = await page.evaluate(() =>
    ({ name: workbench.lastDownload.name, bytes: Array.from(workbench.lastDownload.bytes) }));
  return { name, bytes: Uint8Array.from(bytes) };
}

// Puts text into a field at once, as a paste does (typing would pass
// through every prefix of it).
async function typeInto(page, selector, text) {
  await page.$eval(selector, (field, value) => {
    field.focus();
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
}

const faultOf = (page, selector) =>
  page.$eval(selector, (field) => field.closest('label').querySelector('.fault').textContent);

// [SECTION] cases

const cases = [];
const test = (name, run) => cases.push({ name, run });

test('a shipped program renders every layer as texgen render does', async ({ browser, url, calls, scratch }) => {
  const page = await openWorkbench(browser, url);
  await setSize(page, Size);
  await openStart(page, 'picture00.txt');
  const text = await programText(page);
  const shown = await layers(page);
  for (let n = 0; n < 6; ++n) {
    const native = nativeLayer(calls, text, n, Size, Size, scratch);
    assert.equal(differingBytes(shown[n], native), 0, `layer ${n} differs from texgen render`);
  }
  // A line shows the layers right after it: the program cut there.
  await clickLine(page, 'perlinNoise(1,64,9,256,120,6,false);');
  const after = await layers(page);
  const cut = 'program 0\nperlinNoise(0,128,41,256,140,7,true);\nprogram 1\nperlinNoise(1,64,9,256,120,6,false);\n';
  for (const n of [0, 1, 4]) {
    assert.equal(differingBytes(after[n], nativeLayer(calls, cut, n, Size, Size, scratch)), 0,
                 `layer ${n} after the line differs`);
  }
  assert.notDeepEqual(after[4], shown[4], 'the output layer before program 4 ran is still shown');
  await page.close();
});

test('a parameter edit changes the preview, bad input is refused, undo restores', async ({ browser, url }) => {
  const page = await openWorkbench(browser, url);
  await setSize(page, Size);
  await openStart(page, 'dirt01.txt');
  const before = await layers(page);
  const textBefore = await programText(page);
  const line = 'scaleLayerRGB(1,1,40,40,40);';
  await clickLine(page, line);
  await typeInto(page, 'input[data-argument="greenFactor"]', '7');
  await settled(page);
  const edited = await layers(page);
  assert.notDeepEqual(edited[1], before[1], 'layer 1 did not change');
  assert.match(await programText(page), /scaleLayerRGB\(1,1,40,7,40\);/);

  const refused = [
    ['redFactor', '1e39', /beyond the largest number/],
    ['redFactor', 'abc', /takes a number, not 'abc'/],
    ['redFactor', '0x10', /must be a number, not '0x10'/],
  ];
  for (const [argument, input, reason] of refused) {
    const selector = `input[data-argument="${argument}"]`;
    await typeInto(page, selector, input);
    assert.match(await faultOf(page, selector), reason, `'${input}' was not refused with its reason`);
    assert.match(await programText(page), /scaleLayerRGB\(1,1,40,7,40\);/, `'${input}' changed the program`);
  }
  await clickLine(page, 'adjustLayerRGB(1,1,-250,-250,-250);');
  // The whole numbers a slot holds as an int32: up to the single below 2^31.
  for (const input of ['3000000000', '2147483647', '-2147483649']) {
    await typeInto(page, 'input[data-argument="blueOffset"]', input);
    assert.match(await faultOf(page, 'input[data-argument="blueOffset"]'),
                 /outside the whole numbers a program holds \(-2147483648 to 2147483520\)/, input);
  }
  await typeInto(page, 'input[data-argument="blueOffset"]', '9'.repeat(100000));
  assert.ok((await faultOf(page, 'input[data-argument="blueOffset"]')).length < 200,
            'a long value is named, not echoed whole');

  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  await settled(page);
  assert.equal(await programText(page), textBefore, 'undo did not restore the program');
  assert.deepEqual((await layers(page))[1], before[1], 'undo did not restore the preview');
  await clickLine(page, 'end: the finished layers');
  assert.deepEqual(await layers(page), before, 'undo did not restore the layers');
  await page.keyboard.down('Control');
  await page.keyboard.down('Shift');
  await page.keyboard.press('z');
  await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
  await settled(page);
  assert.match(await programText(page), /scaleLayerRGB\(1,1,40,7,40\);/, 'redo did not bring the edit back');
  assert.notDeepEqual((await layers(page))[4], before[4], 'the edit did not reach the output');
  await page.close();
});

test('the palette shows every operation once, under the groups the module names', async ({ browser, url, calls }) => {
  const page = await openWorkbench(browser, url);
  const shown = await page.$$eval('#palette-list > *', (elements) => elements.map((element) =>
    (element.tagName === 'H3' ? `# ${element.textContent}` : element.dataset.operation)));
  const headings = shown.filter((item) => item.startsWith('# ')).map((item) => item.slice(2));
  assert.deepEqual(headings, calls.limits.groups);
  const operations = shown.filter((item) => !item.startsWith('# ')).sort();
  assert.deepEqual(operations, calls.descriptors().map((d) => d.name).sort());
  await page.close();
});

test('insert, duplicate, move and delete lines', async ({ browser, url }) => {
  const page = await openWorkbench(browser, url);
  await setSize(page, Size);
  await openStart(page, 'picture00.txt');
  const start = await programText(page);
  await clickLine(page, 'program 3');
  await page.type('#search', 'invert');
  await page.click('#palette-list button[data-operation="invertLayer"]');
  await settled(page);
  assert.match(await programText(page), /program 3\ninvertLayer\(3,3\);\n/);
  await page.click('#duplicate');
  assert.match(await programText(page), /program 3\ninvertLayer\(3,3\);\ninvertLayer\(3,3\);\n/);
  await page.click('#delete');
  await page.click('#delete');
  assert.equal(await programText(page), start);

  const program2 = (text) => /program 2\n((?:.+\n)*)/.exec(text)[1];
  await clickLine(page, 'adjustLayerRGB(2,2,-245,-245,-245);');
  await page.click('#down');
  assert.equal(program2(await programText(page)),
               'subPlasma(2,1,77,256,false);\nscaleLayerRGB(2,2,20,20,24);\nadjustLayerRGB(2,2,-245,-245,-245);\n');
  await page.keyboard.down('Alt');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.up('Alt');
  await page.click('#up');
  assert.equal(program2(await programText(page)),
               'adjustLayerRGB(2,2,-245,-245,-245);\nsubPlasma(2,1,77,256,false);\nscaleLayerRGB(2,2,20,20,24);\n');
  await page.close();
});

test('the saved program file is texgen compile of the saved text', async ({ browser, url, scratch }) => {
  const page = await openWorkbench(browser, url);
  await openStart(page, 'picture01.txt');
  const file = await downloadOf(page, '#save-file');
  const text = await downloadOf(page, '#save-text');
  assert.equal(file.bytes.length, 22020);
  fs.writeFileSync(path.join(scratch, 'saved.txt'), text.bytes);
  execFileSync(path.join(bin, 'texgen'), ['compile', path.join(scratch, 'saved.txt'), path.join(scratch, 'saved.tex')]);
  assert.deepEqual(new Uint8Array(fs.readFileSync(path.join(scratch, 'saved.tex'))), file.bytes);
  const shipped = path.join(scratch, 'shipped.tex');
  execFileSync(path.join(bin, 'texgen'), ['compile', path.join(root, 'assets/textures/picture01.txt'), shipped]);
  assert.deepEqual(new Uint8Array(fs.readFileSync(shipped)), file.bytes, 'the opened program changed on its way');
  await page.close();
});

test('HWL export: hwl decode gives the reported PSNR, hwl encode the same file', async ({ browser, url, scratch }) => {
  const page = await openWorkbench(browser, url);
  await setSize(page, Size);
  await openStart(page, 'flare.txt');
  await typeInto(page, '#levels', '3');
  await typeInto(page, '#bits', '7,5,5');
  const { bytes } = await downloadOf(page, '#export-hwl');
  const report = await message(page);
  const psnr = Number(/PSNR ([0-9.]+) dB/.exec(report)[1]);
  const hwlFile = path.join(scratch, 'out.hwl');
  fs.writeFileSync(hwlFile, bytes);
  execFileSync(path.join(bin, 'hwl'), ['decode', hwlFile, path.join(scratch, 'out.ppm')]);
  const decoded = fs.readFileSync(path.join(scratch, 'out.ppm'));
  const pixels = decoded.subarray(decoded.length - Size * Size * 3);
  const [output] = (await layers(page)).slice(4, 5);
  let squares = 0;
  for (let i = 0; i < output.length; ++i) squares += (pixels[i] - output[i]) ** 2;
  const measured = 10 * Math.log10(255 * 255 * output.length / squares);
  assert.equal(measured.toFixed(2), psnr.toFixed(2), `page said ${psnr} dB, hwl decode gives ${measured}`);
  // The same file as the tool makes from the same pixels.
  const ppm = path.join(scratch, 'layer.ppm');
  fs.writeFileSync(ppm, Buffer.concat([Buffer.from(`P6\n${Size} ${Size}\n255\n`), Buffer.from(output)]));
  execFileSync(path.join(bin, 'hwl'), ['encode', ppm, path.join(scratch, 'tool.hwl'), '--levels', '3', '--bits', '7,5,5', '-q']);
  assert.deepEqual(new Uint8Array(fs.readFileSync(path.join(scratch, 'tool.hwl'))), bytes);
  assert.match(report, new RegExp(`^texture.hwl: ${Size}x${Size} colour, 3 levels, bits 7,5,5: ${bytes.length} bytes, `));
  await page.close();
});

test('faulty program files give their messages and load nothing', async ({ browser, url, scratch }) => {
  const page = await openWorkbench(browser, url);
  await openStart(page, 'dirt02.txt');
  const before = await programText(page);
  const unknown = new Uint8Array(22020);
  unknown[0] = 2;  // program 0: two entries, the second with opcode 9
  unknown[8] = 9;
  const files = [
    ['short.tex', new Uint8Array(100), 'short.tex: a program file is 22020 bytes, this one is 100'],
    ['unknown.tex', unknown, 'unknown.tex: program 0, entry 1: opcode 9 is not an operation'],
    ['broken.txt', new TextEncoder().encode('program 0\nblurLayer(0;\n'), "broken.txt: line 2: missing ')'"],
  ];
  for (const [name, bytes, expected] of files) {
    fs.writeFileSync(path.join(scratch, name), bytes);
    const picker = await page.$('#picker');
    await picker.uploadFile(path.join(scratch, name));
    await page.waitForFunction((wanted) => document.querySelector('#message').textContent === wanted, { timeout: 5000 }, expected)
      .catch(async () => assert.fail(`${name}: '${await message(page)}', not '${expected}'`));
    assert.equal(await programText(page), before, `${name} changed the program`);
  }
  await page.close();
});

// A link's data as the page packs it: raw deflate in base64url.
const packed = (bytes) => '#p=' + zlib.deflateRawSync(bytes, { level: 9 }).toString('base64url');

test('links: a broken one gives a message, a good one opens the same program', async ({ browser, url }) => {
  const first = await openWorkbench(browser, url);
  const example = await programText(first);
  await first.close();
  const broken = [
    ['#p=@@@', 'it is not base64url'],
    ['#p=A', 'it is cut short: its last character holds no whole byte'],
    ['#p=AAAA', 'its data does not decompress'],
    ['#q=AAAA', "it does not start with '#p='"],
    [packed(Buffer.from([0x70, 0x72, 0xff, 0xfe, 0x0a])), 'its text is not UTF-8'],
    // 64 MB of spaces in 64 KB of link: unpacked no further than the limit.
    [packed(Buffer.alloc(64 << 20, 0x20)),
     'its text is larger than 1 MB, more than the workbench takes from a link'],
    [packed(Buffer.from('# nothing but a comment\n\n')), 'its text holds no operation'],
  ];
  for (const [fragment, reason] of broken) {
    const page = await openWorkbench(browser, url + fragment);
    assert.equal(await message(page), `This link does not hold a texture program: ${reason}`);
    assert.equal(await programText(page), example, `${reason}: the example stays`);
    await page.close();
  }
  const page = await openWorkbench(browser, url);
  await openStart(page, 'heightmap.txt');
  await clickLine(page, 'blurLayer(0,0);');
  await page.click('#duplicate');
  await settled(page);
  await page.click('#share');
  await page.waitForFunction(() => location.hash.length > 3 && location.hash === workbench.fragment);
  const link = await page.evaluate(() => location.href);
  const text = await programText(page);
  const again = await openWorkbench(browser, link);
  assert.equal(await programText(again), text);
  assert.equal(await message(again), '');
  await again.close();
  await page.close();
});

async function main() {
  const filter = process.argv[2] || '';
  const server = await serve();
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'workbench-tests-'));
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
  const context = { browser, url: server.url, calls: await loadModule(), scratch };
  let failed = 0;
  try {
    for (const { name, run } of cases.filter((c) => c.name.includes(filter))) {
      try {
        await run(context);
        console.log(`ok    workbench: ${name}`);
      } catch (error) {
        ++failed;
        console.log(`FAIL  workbench: ${name}\n      ${error.stack || error}`);
      }
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, { recursive: true });
  }
  process.exit(failed ? 1 : 0);
}

if (require.main === module) {
  main().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}

module.exports = { serve, openWorkbench, settled, setSize, clickLine, typeInto };
