// The page around the show, run before quillhaven.js (its --pre-js). It owns
// what only a page has: the dialog's elements, the canvas element, the
// keyboard, the download of data/, the browser's MP3 decoding and the
// AudioContext. The show (main/main.cpp) calls in through Module.page and is
// called through page.call; see there for the order of the steps.
//
// The page's state is document.body.dataset.state: "starting", "dialog",
// "loading", "playing", "stills" (stills drawn), "ended" or "error"; the
// status line says the same in words, and #message holds what went wrong.
(function () {
  'use strict';
  const page = {};
  Module.page = page;
  const byId = (id) => document.getElementById(id);

  // [SECTION] state, messages and the end

  page.errors = [];  // lines the show wrote to standard error
  page.over = false; // the show has exited; nothing more is called

  page.setState = function (state, text) {
    document.body.dataset.state = state;
    byId('status').textContent = text;
  };

  page.fail = function (text) {
    if (page.over) return;
    page.over = true;
    console.error(text);
    byId('message').textContent = text;
    page.setState('error', 'The show could not go on.');
    page.shutDownAudio();
  };

  Module.print = function (text) {
    console.log(text);
  };
  Module.printErr = function (text) {
    console.error(text);
    page.errors.push(text);
  };
  Module.onAbort = function (what) {
    page.fail('The show stopped: ' + what);
  };
  // Every exit of the show passes here: Cancel, the end of the show, a fatal
  // error (status 1 with the report on standard error), a missing data file.
  Module.quit = function (status, toThrow) {
    if (status === 0) {
      page.over = true;
      page.shutDownAudio();
      page.setState('ended', 'The show has ended. Reload the page to see it again.');
    } else {
      const said = page.errors.filter((line) => line.trim() !== '').join('\n');
      page.fail(said || 'The show stopped with status ' + status + '.');
    }
    page.exitStatus = status;
    throw toThrow;
  };

  // Calls an exported function of the show. An exit inside it has already
  // been shown by Module.quit.
  page.call = function (name, ...args) {
    if (page.over) return undefined;
    try {
      return Module['_' + name](...args);
    } catch (error) {
      if (error && error.name === 'ExitStatus') return undefined;
      page.fail('The show stopped: ' + error);
      return undefined;
    }
  };

  // [SECTION] the dialog

  const kind = {
    defaultPushButton: 0, pushButton: 1, dropDownCombo: 2, autoCheckBox: 3,
    staticLeft: 4, groupBox: 5, staticCentred: 6,
  };
  let controls = new Map();

  page.dialogBegin = function (caption, width, height) {
    const dialog = byId('dialog');
    dialog.replaceChildren();
    const title = document.createElement('div');
    title.className = 'caption';
    title.textContent = caption;
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'close';
    close.title = 'Close';
    close.textContent = '\u00d7';
    close.addEventListener('click', () => page.call('QuillhavenDialogClose'));
    title.append(close);
    const body = document.createElement('div');
    body.className = 'body';
    body.style.width = width + 'px';
    body.style.height = height + 'px';
    dialog.append(title, body);
    // Enter presses the default push button, as in a dialog box.
    dialog.onsubmit = (event) => {
      event.preventDefault();
      const button = body.querySelector('button[type=submit]');
      if (button) page.call('QuillhavenDialogCommand', Number(button.dataset.id));
    };
    controls = new Map();
    dialog.hidden = false;
    page.setState('dialog', 'Choose and press Go!');
  };

  page.dialogAdd = function (controlKind, id, text, x, y, width, height) {
    let element;
    const command = () => page.call('QuillhavenDialogCommand', id);
    switch (controlKind) {
      case kind.defaultPushButton:
      case kind.pushButton:
        element = document.createElement('button');
        element.type = controlKind === kind.defaultPushButton ? 'submit' : 'button';
        element.textContent = text;
        if (controlKind === kind.pushButton) element.addEventListener('click', command);
        break;
      case kind.dropDownCombo:
        // The template's height is the dropped list's; the closed box is one line.
        element = document.createElement('select');
        height = 0;
        break;
      case kind.autoCheckBox: {
        element = document.createElement('label');
        const box = document.createElement('input');
        box.type = 'checkbox';
        box.addEventListener('click', command);
        element.append(box, text);
        element.control = box;
        break;
      }
      case kind.groupBox: {
        element = document.createElement('fieldset');
        const legend = document.createElement('legend');
        legend.textContent = text;
        element.append(legend);
        break;
      }
      default:
        element = document.createElement('div');
        element.textContent = text;
        element.style.textAlign = controlKind === kind.staticCentred ? 'center' : 'left';
    }
    element.classList.add('control');
    element.style.left = x + 'px';
    element.style.top = y + 'px';
    element.style.width = width + 'px';
    if (height > 0) element.style.height = height + 'px';
    if (id >= 0) {
      element.dataset.id = id;
      element.id = 'control-' + id;
      controls.set(id, element);
    }
    byId('dialog').querySelector('.body').append(element);
  };

  page.dialogSetCheck = function (id, checked) {
    controls.get(id).control.checked = checked;
  };
  page.dialogAddString = function (id, text) {
    controls.get(id).add(new Option(text));
  };
  page.dialogSelectString = function (id, prefix) {
    const select = controls.get(id);
    const wanted = prefix.toLowerCase();
    const index = [...select.options].findIndex((o) => o.text.toLowerCase().startsWith(wanted));
    if (index >= 0) select.selectedIndex = index;
  };
  page.dialogSelection = function (id) {
    return controls.get(id).selectedIndex;
  };
  page.dialogEnd = function () {
    byId('dialog').hidden = true;
  };

  // [SECTION] canvas and keyboard

  page.quitAsked = false;
  page.fullscreenHeld = false;

  page.setCanvasSize = function (width, height) {
    const canvas = byId('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.hidden = false;
  };

  // The show's window closes: leave full screen, as the native show gives
  // the display back its mode; the leaving is no request to quit then.
  page.closeCanvas = function () {
    page.fullscreenHeld = false;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  };

  page.takeQuit = function () {
    const asked = page.quitAsked;
    page.quitAsked = false;
    return asked;
  };

  window.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') page.quitAsked = true;
  });
  // In full screen the browser keeps Escape for itself and leaves full
  // screen: for the show that is the same as Escape.
  document.addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement) {
      page.fullscreenHeld = true;
    } else if (page.fullscreenHeld) {
      page.fullscreenHeld = false;
      page.quitAsked = true;
    }
  });

  // [SECTION] sound out

  const audio = {
    context: null,
    device: 0,
    chunkFrames: 0,
    timer: 0,
    startTime: -1,    // context time of the first pulled frame
    nextTime: 0,      // context time where the next chunk goes
    pulledFrames: 0,  // frames queued so far
    gapFrames: 0,     // frames of silence put in after the queue ran dry
  };
  // How far ahead of the output the queue is kept: more than the longest
  // frame of a slow machine, so the timer can keep up between frames.
  const kLeadSeconds = 0.4;

  page.audioRate = function () {
    return audio.context ? audio.context.sampleRate : 0;
  };

  function queueChunks() {
    const context = audio.context;
    const rate = context.sampleRate;
    if (audio.startTime < 0) {
      audio.startTime = context.currentTime + 0.05;
      audio.nextTime = audio.startTime;
    }
    while (audio.nextTime < context.currentTime + kLeadSeconds) {
      if (audio.nextTime < context.currentTime + 0.01) {
        const restart = context.currentTime + 0.02;
        audio.gapFrames += Math.round((restart - audio.nextTime) * rate);
        audio.nextTime = restart;
      }
      const frames = audio.chunkFrames;
      const start = page.call('WebAudioPull', audio.device) >> 1;
      if (start === undefined) return;
      const samples = HEAP16.subarray(start, start + 2 * frames);
      const buffer = context.createBuffer(2, frames, rate);
      const left = buffer.getChannelData(0);
      const right = buffer.getChannelData(1);
      for (let i = 0; i < frames; ++i) {
        left[i] = samples[2 * i] / 32768;
        right[i] = samples[2 * i + 1] / 32768;
      }
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(context.destination);
      source.start(audio.nextTime);
      audio.nextTime += frames / rate;
      audio.pulledFrames += frames;
    }
  }

  page.audioStart = function (device, chunkFrames) {
    Object.assign(audio, {
      device, chunkFrames, startTime: -1, pulledFrames: 0, gapFrames: 0,
    });
    queueChunks();
    audio.timer = setInterval(queueChunks, 20);
  };

  page.audioStop = function () {
    clearInterval(audio.timer);
    audio.timer = 0;
    if (audio.context) audio.context.suspend();
  };

  // Frames heard: the context time being heard now (its output timestamp,
  // which allows for the output's latency) less where the first frame went.
  page.audioHeardFrames = function () {
    const context = audio.context;
    if (!context || audio.startTime < 0) return 0;
    const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    const heardTime = stamp && stamp.contextTime > 0
      ? stamp.contextTime
      : context.currentTime - (context.outputLatency || context.baseLatency || 0);
    const heard = Math.floor((heardTime - audio.startTime) * context.sampleRate) - audio.gapFrames;
    return Math.max(0, Math.min(audio.pulledFrames, heard));
  };

  page.shutDownAudio = function () {
    clearInterval(audio.timer);
    if (audio.context) audio.context.close();
    audio.context = null;
  };

  // [SECTION] MP3 decoding

  // Every MP3 the page fetched, with what the browser made of it (an
  // AudioBuffer, or null when it could not decode it).
  const decodings = [];
  let found = null;

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  page.decodedFrames = function (bytes) {
    found = decodings.find((decoding) => sameBytes(decoding.bytes, bytes)) || null;
    if (!found) return -2;
    return found.audio ? found.audio.length : -1;
  };
  page.decodedRate = function () {
    return found.audio.sampleRate;
  };
  page.copyDecoded = function (destination) {
    const decoded = found.audio;
    const left = decoded.getChannelData(0);
    const right = decoded.numberOfChannels > 1 ? decoded.getChannelData(1) : left;
    const out = HEAP16.subarray(destination >> 1, (destination >> 1) + 2 * decoded.length);
    const toSample = (x) => Math.max(-32768, Math.min(32767, Math.round(x * 32768)));
    for (let i = 0; i < decoded.length; ++i) {
      out[2 * i] = toSample(left[i]);
      out[2 * i + 1] = toSample(right[i]);
    }
  };

  async function decodeMp3(bytes, rate) {
    const context = new OfflineAudioContext(2, 1, rate);
    let decoded = null;
    try {
      decoded = await context.decodeAudioData(bytes.slice().buffer);
    } catch (error) {
      console.error('The browser could not decode an MP3 file: ' + error);
    }
    decodings.push({ bytes, audio: decoded });
  }

  // [SECTION] the data

  // data/manifest.txt (written by the packaging): one "size name" a line.
  async function readManifest() {
    const response = await fetch('data/manifest.txt');
    if (!response.ok) throw new Error('data/manifest.txt could not be loaded: HTTP ' + response.status);
    return (await response.text()).split('\n').filter((line) => line.trim() !== '').map((line) => {
      const [size, name] = line.trim().split(/\s+/);
      return { name, size: Number(size) };
    });
  }

  async function fetchFile(file, onBytes) {
    const path = 'data/' + file.name;
    let response;
    try {
      response = await fetch(path);
    } catch (error) {
      throw new Error(path + ' could not be loaded: ' + error.message);
    }
    if (!response.ok) {
      throw new Error(path + ' could not be loaded: HTTP ' + response.status + ' ' + response.statusText);
    }
    const reader = response.body.getReader();
    const parts = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      length += value.length;
      onBytes(value.length);
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    FS.writeFile(path, bytes);
    return bytes;
  }

  // Fetches data/ into the show's file system: the loading picture first,
  // then the rest while the loading screen's bar shows the bytes in.
  async function loadData(rate) {
    page.setState('loading', 'Loading\u2026');
    const files = await readManifest();
    FS.mkdirTree('data');
    const total = files.reduce((sum, file) => sum + file.size, 0) || 1;
    let received = 0;
    const count = (n) => { received += n; };
    const first = files.find((file) => file.name === 'loading.hwl');
    if (first) await fetchFile(first, count);
    page.call('QuillhavenOpenWindow');
    let drawing = true;
    const drawProgress = () => {
      if (!drawing || page.over) return;
      page.call('QuillhavenShowDownload', received / total);
      requestAnimationFrame(drawProgress);
    };
    requestAnimationFrame(drawProgress);
    try {
      await Promise.all(files.filter((file) => file !== first).map(async (file) => {
        const bytes = await fetchFile(file, count);
        if (file.name.endsWith('.mp3')) await decodeMp3(bytes, rate);
      }));
    } finally {
      drawing = false;
    }
  }

  // [SECTION] the show

  page.frames = 0;     // frames drawn
  page.lastMs = -1;    // the last frame's CurrentMs

  page.frameDrawn = function (ms) {
    page.frames += 1;
    page.lastMs = ms;
  };

  // From "Go!", inside the click: what needs a user's gesture first.
  page.beginShow = function (fullscreen, musicOn, rate) {
    if (fullscreen) {
      const canvas = byId('canvas');
      canvas.hidden = false;
      canvas.requestFullscreen().catch((error) => console.warn('Full screen refused: ' + error));
    }
    if (musicOn) {
      try {
        audio.context = new AudioContext({ sampleRate: rate });
        audio.context.resume();
      } catch (error) {
        console.error('Web Audio: ' + error);
      }
    }
    loadData(rate).then(() => {
      if (page.over) return;
      page.call('QuillhavenStartShow');
      if (page.over) return;
      page.setState('playing', 'Playing. Escape ends the show.');
      const frame = () => {
        if (page.call('QuillhavenFrame') === 1) requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    }, (error) => page.fail(error.message));
  };

  // [SECTION] stills

  // ?at=MS[,MS...]&seed=N&fixed&fps=F&size=WxH, the capture's options.
  page.stills = [];  // {ms, width, height, rgba}: RGBA rows, bottom row first

  page.takeStill = function (ms, rgba, width, height) {
    page.stills.push({ ms, width, height, rgba });
  };

  function stillsRequest(params) {
    const size = (params.get('size') || '800x600').split('x').map(Number);
    return {
      moments: params.get('at').split(',').map(Number),
      seed: Number(params.get('seed') || 1),
      fixed: params.has('fixed'),
      fps: Number(params.get('fps') || 60),
      width: size[0],
      height: size[1],
    };
  }

  function drawStills(request) {
    const rate = page.call('QuillhavenStillsBegin', request.width, request.height, request.seed,
                           request.fixed ? 1 : 0, request.fps);
    for (const ms of request.moments) page.call('QuillhavenStillsAdd', ms);
    loadData(rate).then(() => {
      page.call('QuillhavenStartStills');
      page.setState('loading', 'Drawing stills\u2026');
      const step = () => {
        const left = page.call('QuillhavenStillsAdvance', 200);
        if (left === undefined) return;
        if (left > 0) setTimeout(step, 0);
        else page.setState('stills', page.stills.length + ' stills drawn.');
      };
      step();
    }, (error) => page.fail(error.message));
  }

  // After main(): the platform is installed.
  Module.postRun = [function () {
    const params = new URLSearchParams(location.search);
    if (params.has('at')) drawStills(stillsRequest(params));
    else page.call('QuillhavenDialogShow');
  }];
  Module.canvas = byId('canvas');
  page.setState('starting', 'Starting\u2026');
})();
