// The page's state, its messages and its ends, and the calls into the show.
// Module.page is the object the show (main/main.cpp) calls back through;
// every part of the page puts the calls it answers on it.
//
// The page's state is document.body.dataset.state: "starting", "dialog",
// "loading", "playing", "stills" (stills drawn), "ended", "lost" (the
// browser took the WebGL context away) or "error"; the status line says the
// same in words, and #message holds what went wrong.
export const page = {
  errors: [],    // lines the show wrote to standard error
  over: false,   // the show has exited; nothing more is called
  exitStatus: undefined,
};
// Called when the page stops the show, to end what each part runs for it.
const stopHooks = [];
// Called when the show has exited with a status other than 0, before the
// page says so: a part that knows better may replace what the show said.
const exitExplainers = [];

export const byId = (id) => document.getElementById(id);

export function setState(state, text) {
  document.body.dataset.state = state;
  byId('status').textContent = text;
}

export const state = () => document.body.dataset.state;

// Ends everything the page runs for the show; nothing is called after it.
export function stopShow() {
  page.over = true;
  stopHooks.forEach((hook) => hook());
  byId('stage').hidden = true;
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
}

export function fail(text) {
  if (page.over) return;
  stopShow();
  console.error(text);
  byId('message').textContent = text;
  setState('error', 'The show could not go on.');
}

// A fresh page: the show's process ends with it, so seeing it again starts
// over from the dialog.
export function restart() {
  location.assign(location.pathname);
}

export function onStop(hook) {
  stopHooks.push(hook);
}

export function explainExit(explainer) {
  exitExplainers.push(explainer);
}

// Calls an exported function of the show. An exit inside it has already
// been shown by the module's quit.
export function call(name, ...args) {
  if (page.over) return undefined;
  try {
    return Module['_' + name](...args);
  } catch (error) {
    if (error && error.name === 'ExitStatus') return undefined;
    fail('The show stopped: ' + error);
    return undefined;
  }
}

// call with texts as C strings (null passes a null pointer) and a returned
// C string as text.
export function callWithTexts(name, ...args) {
  const held = [];
  try {
    const passed = args.map((arg) => {
      if (typeof arg !== 'string') return arg === null ? 0 : arg;
      const size = Module.lengthBytesUTF8(arg) + 1;
      const pointer = Module._malloc(size);
      held.push(pointer);
      Module.stringToUTF8(arg, pointer, size);
      return pointer;
    });
    const result = call(name, ...passed);
    return result === undefined ? undefined : Module.UTF8ToString(result);
  } finally {
    held.forEach((pointer) => Module._free(pointer));
  }
}

// The module's hooks: output, abort and every exit of the show (Cancel, the
// end of the show, a fatal error with its report on standard error, a
// missing data file).
export function moduleHooks() {
  return {
    print(text) {
      console.log(text);
    },
    printErr(text) {
      console.error(text);
      page.errors.push(text);
    },
    onAbort(what) {
      fail('The show stopped: ' + what);
    },
    quit(status, toThrow) {
      page.exitStatus = status;
      if (status === 0) {
        stopShow();
        setState('ended', 'The show has ended.');
        byId('replay').hidden = false;
        byId('replay').focus();
      } else {
        const lines = page.errors.filter((line) => line.trim() !== '');
        const said = exitExplainers.reduce((text, explain) => explain(status, text),
                                           lines.join('\n'));
        fail(said || 'The show stopped with status ' + status + '.');
      }
      throw toThrow;
    },
  };
}
