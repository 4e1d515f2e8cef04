// A span of costly work named for a profile: the loading's picture decoding
// and texture uploads. A platform with a timeline of its own installs a
// recorder (a static object) for as long as it wants the spans (the web page puts them on the
// browser's performance timeline while it loads); without one a span costs
// a test of a pointer. Main thread only.
#pragma once

struct SpanRecorder {
  double (*now)();                                   // the timeline's clock
  void (*record)(const char* name, double started);  // the span from started to now
};

inline const SpanRecorder* spanRecorder = nullptr;

// Records the span of its own lifetime under name (a text that outlives it).
class TimedSpan {
 public:
  explicit TimedSpan(const char* name)
      : recorder_(spanRecorder), name_(name), started_(recorder_ ? recorder_->now() : 0) {}
  ~TimedSpan() {
    if (recorder_) recorder_->record(name_, started_);
  }
  TimedSpan(const TimedSpan&) = delete;
  TimedSpan& operator=(const TimedSpan&) = delete;

 private:
  const SpanRecorder* recorder_;  // the one installed when the span began
  const char* name_;
  double started_;
};
