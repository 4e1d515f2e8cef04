// The loading's timed spans (base/timed_span.h) on the browser's performance
// timeline: each a measure named after its span, where a profile of the page
// and the page-load benchmark read them.
#pragma once

// From "Go!" to the end of the loading: the frame loop records nothing.
void RecordSpansOnTimeline(bool on);
