// Stills: ?at=MS[,MS...]&size=WxH&seed=N&fixed&fps=F, the capture's options
// as query values, read and checked by the show with the capture's rules
// (web_stills.h). A refused value is named and nothing is drawn.
import { call, callWithTexts, fail, page, setState } from './page_state.js';
import { loadData } from './data.js';

page.stills = [];  // {ms, width, height, rgba}: RGBA rows, bottom row first

function takeStill(ms, rgba, width, height) {
  page.stills.push({ ms, width, height, rgba });
}

export function drawStills(params) {
  const fault = callWithTexts('QuillhavenStillsBegin', params.get('at'), params.get('size'),
                              params.get('seed'), params.has('fixed') ? 1 : 0, params.get('fps'));
  if (fault === undefined) return;
  if (fault !== '') {
    fail(fault);
    return;
  }
  const { objectsIn, musicIn } = loadData(call('QuillhavenMixRate'));
  Promise.all([objectsIn, musicIn]).then(() => {
    call('QuillhavenStartStills');
    if (page.over) return;
    setState('loading', 'Drawing stills\u2026');
    const step = () => {
      const left = call('QuillhavenStillsAdvance', 200);
      if (left === undefined) return;
      if (left > 0) setTimeout(step, 0);
      else setState('stills', page.stills.length + ' stills drawn.');
    };
    step();
  }, (error) => fail(error.message));
}

Object.assign(page, { takeStill });
