/*
 * Points the span recorder at the browser's timeline, or clears it, so that each span becomes a
 * performance measure from its start to now.
 */
#include "platform/web/web_timeline.h"

#include <emscripten.h>

#include "base/timed_span.h"

namespace {

// clang-format off
EM_JS(void, PageMeasure, (const char* name, double started), {
  performance.measure(UTF8ToString(name), { start: started, end: performance.now() });
});
// clang-format on

const SpanRecorder kTimeline{emscripten_get_now, PageMeasure};

}  // namespace

void RecordSpansOnTimeline(bool on) {
  spanRecorder = on ? &kTimeline : nullptr;
}
