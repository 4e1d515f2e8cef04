// The page around the show, run before quillhaven.js (its --pre-js). It owns
// what only a page has: the dialog's elements, the canvas element, the
// keyboard, the download of data/, the browser's MP3 decoding and the
// AudioContext. The show (main/main.cpp) calls in through Module.page and is
// called through page.call; see there for the order of the steps.
//
// The page's state is document.body.dataset.state: "starting", "dialog",
// "loading", "playing", "stills" (stills drawn), "ended", "lost" (the
// browser took the WebGL context away) or "error"; the status line says the
// same in words, and #message holds what went wrong.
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

  // Ends everything the page runs for the show; nothing is called after it.
  function stopShow() {
    page.over = true;
    page.shutDownAudio();
    byId('stage').hidden = true;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  }

  page.fail = function (text) {
    if (page.over) return;
    stopShow();
    console.error(text);
    byId('message').textContent = text;
    page.setState('error', 'The show could not go on.');
  };

  // A fresh page: the show's process ends with it, so seeing it again
  // starts over from the dialog.
  page.restart = function () {
    location.assign(location.pathname);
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
      stopShow();
      page.setState('ended', 'The show has ended.');
      byId('replay').hidden = false;
      byId('replay').focus();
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
    title.id = 'dialog-caption';
    title.textContent = caption;
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'close';
    close.title = 'Close';
    close.setAttribute('aria-label', 'Close');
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
      case kind.staticLeft:
        // A text left of a control names it (dialogReady ties the two).
        element = document.createElement('label');
        element.textContent = text;
        break;
      default:
        element = document.createElement('div');
        element.textContent = text;
        element.style.textAlign = 'center';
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

  // What the browser lacks for the show, said before "Go!": no WebGL 2 is
  // no picture at all; no Web Audio only no sound.
  function missingFeatures() {
    const probe = document.createElement('canvas');
    return {
      webgl2: typeof WebGL2RenderingContext === 'undefined' || !probe.getContext('webgl2'),
      webAudio: typeof AudioContext === 'undefined',
    };
  }

  function disableControl(element, reason) {
    const input = element.control || element;
    input.disabled = true;
    element.title = reason;
    element.classList.add('disabled');
    const note = document.createElement('li');
    note.textContent = reason;
    byId('notes').append(note);
    byId('notes').hidden = false;
  }

  // After the dialog procedure's InitDialog: what the page adds to the
  // template and what the browser rules out.
  page.dialogReady = function (comboId, trueColorId, goId, musicId) {
    const body = byId('dialog').querySelector('.body');
    // Tab order follows the layout: rows from the top, left to right.
    const position = (element) => [parseFloat(element.style.top), parseFloat(element.style.left)];
    const ordered = [...body.children].sort((a, b) => {
      const [ay, ax] = position(a);
      const [by, bx] = position(b);
      return ay - by || ax - bx;
    });
    body.replaceChildren(...ordered);
    const combo = controls.get(comboId);
    const label = [...body.querySelectorAll('label.control')].find((element) =>
      !element.control && Math.abs(position(element)[0] - position(combo)[0]) < 8);
    if (label) label.htmlFor = combo.id;
    combo.add(new Option(kFitWindow), 0);
    combo.selectedIndex = 0;
    disableControl(controls.get(trueColorId),
                   'True Color: the browser chooses the colours of the page, so the show ' +
                   'cannot choose 16 or 32 bits here.');
    const missing = missingFeatures();
    if (missing.webgl2) {
      disableControl(controls.get(goId), 'This browser cannot draw the show: it offers no ' +
                     'WebGL 2 (or has it switched off). Try another browser or turn on ' +
                     'hardware acceleration.');
      page.setState('dialog', 'This browser cannot show it.');
    } else {
      controls.get(goId).focus();
    }
    if (missing.webAudio) {
      const music = controls.get(musicId);
      if (music.control.checked) music.control.click();
      disableControl(music, 'Music: this browser has no Web Audio, so the show plays without ' +
                     'sound.');
    }
  };

  // The "Fit window" size: the picture's box in the window, in device
  // pixels, 4:3 (so a multiple of 4 across), at most 1920 x 1440.
  const kFitWindow = 'Fit window';
  const kFitMaxWidth = 1920;
  const kFitMinWidth = 160;
  page.fitWidth = function () {
    const across = Math.min(innerWidth, (innerHeight * 4) / 3) * (devicePixelRatio || 1);
    return Math.max(kFitMinWidth, Math.min(kFitMaxWidth, Math.floor(across / 4) * 4));
  };
  page.dialogEnd = function () {
    byId('dialog').hidden = true;
  };

  // [SECTION] the stage: canvas, control bar, keys and pointer

  // The canvas keeps its drawing size (the show's resolution); CSS fits its
  // box into the window at 4:3, in full screen too. The stage (canvas and
  // control bar) is what goes full screen.
  page.quitAsked = false;

  page.setCanvasSize = function (width, height) {
    const canvas = byId('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.hidden = false;
    byId('stage').hidden = false;
  };

  // The show's window closes: leave full screen, as the native show gives
  // the display back its mode.
  page.closeCanvas = function () {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  };

  page.takeQuit = function () {
    const asked = page.quitAsked;
    page.quitAsked = false;
    return asked;
  };

  const playing = () => ['loading', 'playing'].includes(document.body.dataset.state) &&
                        !page.over;

  page.stop = function () {
    if (playing()) page.quitAsked = true;
  };

  page.toggleFullscreen = function () {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (!byId('stage').hidden) {
      byId('stage').requestFullscreen().catch((error) => console.warn('Full screen refused: ' +
                                                                      error));
    }
  };

  page.toggleMute = function () {
    const output = audio.output;
    if (!output) return;
    const muted = output.gain.value !== 0;
    output.gain.value = muted ? 0 : 1;
    const button = byId('mute');
    button.setAttribute('aria-pressed', String(muted));
    button.textContent = muted ? 'Unmute' : 'Mute';
  };

  // The bar shows while the pointer moves or a finger touches, and hides
  // (with the pointer) once it has been still for a while.
  const kBarShownMs = 2500;
  let barTimer = 0;
  function wakeBar() {
    const stage = byId('stage');
    stage.classList.add('awake');
    clearTimeout(barTimer);
    barTimer = setTimeout(() => stage.classList.remove('awake'), kBarShownMs);
  }

  function setUpStage() {
    const stage = byId('stage');
    for (const type of ['pointermove', 'pointerdown', 'touchstart']) {
      stage.addEventListener(type, wakeBar, { passive: true });
    }
    stage.addEventListener('focusin', wakeBar);
    byId('stop').addEventListener('click', page.stop);
    byId('fullscreen').addEventListener('click', page.toggleFullscreen);
    byId('mute').addEventListener('click', page.toggleMute);
    byId('replay').addEventListener('click', page.restart);
    byId('restart').addEventListener('click', page.restart);
    document.addEventListener('fullscreenchange', () => {
      byId('fullscreen').setAttribute('aria-pressed', String(Boolean(document.fullscreenElement)));
    });
    const canvas = byId('canvas');
    canvas.addEventListener('webglcontextlost', (event) => {
      event.preventDefault();
      pictureLost('The browser took the picture away (its WebGL context was lost), so ' +
                  'the show has stopped.');
    });
    canvas.addEventListener('webglcontextrestored', () => {
      pictureLost('The browser gave the picture back, but the show\'s textures went with ' +
                  'it.');
    });
  }

  function pictureLost(text) {
    if (page.over && document.body.dataset.state !== 'lost') return;
    stopShow();
    byId('message').textContent = text + ' Restart it to see it again.';
    byId('restart').hidden = false;
    byId('restart').focus();
    page.setState('lost', 'The show has stopped: the picture was lost.');
  }

  // Escape stops, F toggles full screen, M mutes, R starts again after the
  // end. Not while the dialog has the keys (Enter and Tab are its own).
  const kKeys = {
    Escape: () => page.stop(),
    f: () => page.toggleFullscreen(),
    m: () => page.toggleMute(),
    r: () => {
      if (['ended', 'lost', 'error'].includes(document.body.dataset.state)) page.restart();
    },
  };
  window.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    const action = kKeys[key];
    if (!action || document.body.dataset.state === 'dialog') return;
    if (key !== 'Escape' && !playing() && key !== 'r') return;
    action();
    wakeBar();
  });

  // [SECTION] sound out

  const audio = {
    context: null,
    output: null,     // the gain node every chunk plays through; mute sets it to 0
    device: 0,
    chunkFrames: 0,
    timer: 0,
    startTime: -1,    // context time of the first pulled frame
    nextTime: 0,      // context time where the next chunk goes
    pulledFrames: 0,  // frames queued so far
    gapFrames: 0,     // frames of silence put in after the queue ran dry
  };
  // How far ahead of the output the queue is kept: more than the longest
  // frame of a slow machine, so the timer can keep up between frames. A tab
  // in the background gets its timers once a second at best: the lead grows
  // beyond that, so the music plays on while no frame is drawn.
  const kLeadSeconds = 0.4;
  const kHiddenLeadSeconds = 2.5;

  page.audioRate = function () {
    return audio.context ? audio.context.sampleRate : 0;
  };
  page.outputGain = function () {
    return audio.output.gain.value;
  };

  function queueChunks() {
    const context = audio.context;
    const rate = context.sampleRate;
    if (audio.startTime < 0) {
      audio.startTime = context.currentTime + 0.05;
      audio.nextTime = audio.startTime;
    }
    const lead = document.hidden ? kHiddenLeadSeconds : kLeadSeconds;
    while (audio.nextTime < context.currentTime + lead) {
      if (audio.nextTime < context.currentTime + 0.01) {
        const restart = context.currentTime + 0.02;
        audio.gapFrames += Math.round((restart - audio.nextTime) * rate);
        audio.nextTime = restart;
      }
      const frames = audio.chunkFrames;
      const pulled = page.call('WebAudioPull', audio.device);
      if (pulled === undefined) return;
      const samples = HEAP16.subarray(pulled >> 1, (pulled >> 1) + 2 * frames);
      const buffer = context.createBuffer(2, frames, rate);
      const left = buffer.getChannelData(0);
      const right = buffer.getChannelData(1);
      for (let i = 0; i < frames; ++i) {
        left[i] = samples[2 * i] / 32768;
        right[i] = samples[2 * i + 1] / 32768;
      }
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.output);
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
    audio.output = null;
  };

  // [SECTION] MP3 decoding

  // Every MP3 the page fetched, with what the browser made of it: 16-bit
  // interleaved stereo, or null when it could not decode it. The browser's
  // own decoding (32-bit floats, twice the size) is let go at once, and the
  // samples once the show has copied them: the soundtrack is held once.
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
    return found.samples ? found.samples.length / 2 : -1;
  };
  page.decodedRate = function () {
    return found.rate;
  };
  page.copyDecoded = function (destination) {
    HEAP16.set(found.samples, destination >> 1);
    decodings.splice(decodings.indexOf(found), 1);
    found = null;
  };

  function toSamples(decoded) {
    const left = decoded.getChannelData(0);
    const right = decoded.numberOfChannels > 1 ? decoded.getChannelData(1) : left;
    const samples = new Int16Array(2 * decoded.length);
    const toSample = (x) => Math.max(-32768, Math.min(32767, Math.round(x * 32768)));
    for (let i = 0; i < decoded.length; ++i) {
      samples[2 * i] = toSample(left[i]);
      samples[2 * i + 1] = toSample(right[i]);
    }
    return samples;
  }

  // The show's length in ms (its last frame's time).
  const showLengthMs = () => Module._QuillhavenShowLengthMs();

  // A soundtrack shorter than the show would wrap the show's clock back to
  // its start: it is refused, named, before anything plays.
  async function decodeMp3(path, bytes, rate) {
    const context = new OfflineAudioContext(2, 1, rate);
    let decoded = null;
    try {
      decoded = await context.decodeAudioData(bytes.slice().buffer);
    } catch (error) {
      console.error('The browser could not decode an MP3 file: ' + error);
    }
    if (decoded && decoded.length > 0 && decoded.duration * 1000 < showLengthMs()) {
      throw new Error(path + ': the music lasts ' + decoded.duration.toFixed(1) +
                      ' s, shorter than the show (' + (showLengthMs() / 1000).toFixed(1) +
                      ' s); the file is damaged or not the show\'s.');
    }
    decodings.push({ bytes, rate: decoded ? decoded.sampleRate : rate,
                     samples: decoded ? toSamples(decoded) : null });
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
    if (length !== file.size) {
      throw new Error(path + ' is damaged: ' + length + ' bytes arrived, data/manifest.txt ' +
                      'says ' + file.size + '.');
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
        if (file.name.endsWith('.mp3')) await decodeMp3('data/' + file.name, bytes, rate);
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
    byId('intro').hidden = true;
    byId('stage').hidden = false;
    if (fullscreen) page.toggleFullscreen();
    if (musicOn) {
      try {
        audio.context = new AudioContext({ sampleRate: rate });
        audio.output = audio.context.createGain();
        audio.output.connect(audio.context.destination);
        audio.context.resume();
      } catch (error) {
        console.error('Web Audio: ' + error);
      }
    }
    byId('mute').disabled = !audio.output;
    loadData(rate).then(() => {
      if (page.over) return;
      page.call('QuillhavenStartShow');
      if (page.over) return;
      page.setState('playing', 'Playing. Escape stops, F is full screen, M mutes.');
      wakeBar();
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

  // The query's values, checked as the capture checks its options; a bad
  // one is named, and nothing is drawn.
  function wholeNumber(name, text, low, high) {
    if (!/^[0-9]+$/.test(text) || Number(text) < low || Number(text) > high) {
      throw new Error('?' + name + '=' + text + ': expected a whole number from ' + low + ' to ' +
                      high + '.');
    }
    return Number(text);
  }

  const kMaxStillFps = 1000;
  const kStillSize = { low: [16, 16], high: [1920, 1440] };

  function stillsRequest(params) {
    const get = (name, fallback) => (params.has(name) ? params.get(name) : fallback);
    const size = get('size', '800x600');
    const sides = /^([0-9]+)x([0-9]+)$/.exec(size);
    const [low, high] = [kStillSize.low, kStillSize.high];
    if (!sides || sides[1] < low[0] || sides[1] > high[0] || sides[2] < low[1] ||
        sides[2] > high[1]) {
      throw new Error('?size=' + size + ': expected WxH from ' + low.join('x') + ' to ' +
                      high.join('x') + '.');
    }
    return {
      moments: params.get('at').split(',').map((ms) =>
        wholeNumber('at', ms, 0, showLengthMs())),
      seed: wholeNumber('seed', get('seed', '1'), 0, Number.MAX_SAFE_INTEGER),
      fixed: params.has('fixed'),
      fps: wholeNumber('fps', get('fps', '60'), 1, kMaxStillFps),
      width: Number(sides[1]),
      height: Number(sides[2]),
    };
  }

  function drawStills(request) {
    const rate = page.call('QuillhavenStillsBegin', request.width, request.height, request.seed,
                           request.fixed ? 1 : 0, request.fps);
    for (const ms of request.moments) page.call('QuillhavenStillsAdd', ms);
    loadData(rate).then(() => {
      page.call('QuillhavenStartStills');
      if (page.over) return;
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
    setUpStage();
    byId('length').textContent = lengthText(showLengthMs());
    if (!params.has('at')) {
      page.call('QuillhavenDialogShow');
      return;
    }
    let request;
    try {
      request = stillsRequest(params);
    } catch (error) {
      page.fail(error.message);
      return;
    }
    drawStills(request);
  }];

  function lengthText(ms) {
    const seconds = Math.round(ms / 1000);
    return Math.floor(seconds / 60) + ' min ' + (seconds % 60) + ' s';
  }
  Module.canvas = byId('canvas');
  page.setState('starting', 'Starting\u2026');
})();
