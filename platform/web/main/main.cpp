// The show as a web page. A page has no modal dialog and no loop of its own:
// the browser calls in when something has happened. So the startup sequence
// of RunProduction runs here as steps, each called by the page's script
// (page/*.js) once what it needs has arrived:
//
//   QuillhavenShowLengthMs   at any time: for the page's first screen
//   QuillhavenDialogShow     the startup dialog as a form; "Go!" asks the page
//                            for full screen and sound and starts the download
//   QuillhavenOpenWindow     when data/loading.hwl is in: the canvas, its
//                            context and the loading screen
//   QuillhavenShowDownload   per animation frame while the rest downloads
//   QuillhavenTakePicture    a picture file's decoding made in a worker, as it
//                            arrives, ahead of its load
//   QuillhavenDecodePicture  the same decoded here, where no worker could
//   QuillhavenLoadShow       all data but the music in: the rest of the loading
//   QuillhavenStartShow      the music decoded too: the music starts
//   QuillhavenFrame          one frame per animation frame, to the end
//   QuillhavenSetMusicTime   on resuming without sound: the silent output's
//                            clock put back to the paused moment
//   QuillhavenSceneMarks     after QuillhavenStartShow: the schedule's scenes
//   QuillhavenSeek           between frames: the show and the music at ms
//   QuillhavenSeed           at any time: the seed the random generator got
//
// A request for stills (?at=MS...) replaces the dialog and the music: the
// capture's frame clock and seek reach each moment, the picture is placed
// in its frame as the capture places it, and the page keeps the frames
// (QuillhavenStillsBegin / QuillhavenStartStills /
// QuillhavenStillsAdvance).
//
// Every end goes through exit(): the status reaches the page, which shows
// its end state (0) or the messages on standard error (anything else).
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/mp3_decode.h"
#include "engine/music.h"
#include "engine/picture_decoding.h"
#include "platform/web/web_dialog.h"
#include "platform/web/web_platform.h"
#include "platform/web/web_stills.h"
#include "platform/web/web_timeline.h"
#include "runtime/frame_clock.h"
#include "runtime/frame_layout.h"
#include "runtime/frame_loop.h"
#include "runtime/loading_screen.h"
#include "runtime/production.h"
#include "runtime/show_clock.h"
#include "runtime/show_facts.h"
#include "runtime/show_seek.h"
#include "runtime/timeline.h"
#include "show/random.h"
#include "show/segments.h"
#include "show/settings.h"
#include "show/show_state.h"

namespace {

// clang-format off
EM_JS(void, PageBeginShow, (int fullscreen, int musicOn, int rate), {
  Module.page.beginShow(fullscreen != 0, musicOn != 0, rate);
});
EM_JS(int, PageFitWidth, (), {
  return Module.page.fitWidth();
});
EM_JS(void, PageFrameDrawn, (int ms), {
  Module.page.frameDrawn(ms);
});
EM_JS(void, PageTakeStill, (int ms, const uint8_t* rgba, int width, int height), {
  Module.page.takeStill(ms, HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});
// clang-format on

// Lives as long as the page.
WebPlatform platform;
WebDialog dialog;
MusicClock musicClock;
// The page's clock at main(), the random generator's seed: with the
// schedule, what the capture's --seed takes to draw what the live show draws.
uint32_t liveSeed = 0;

// The stills: what the address asks, the next moment to draw, the next
// frame of the frame clock and the clock with its soundtrack. The show draws
// the 4:3 picture of the frame's layout; each still is that picture placed
// between the frame's bars, as the capture composes its frames.
struct Stills {
  // The frame after a still between two frames of the grid: the state lies on
  // no frame of it, so the next seek starts from the loaded state.
  static constexpr int64_t kOffGrid = INT64_MAX;

  StillRequest request;
  FrameLayout layout;
  size_t next = 0;
  int64_t frame = 0;
  DecodedAudio soundtrack;
  std::unique_ptr<FrameClock> clock;
  std::vector<uint8_t> still;  // the frame, RGBA, bottom row first
};
Stills stills;

// "Fit window", the page's own entry of the resolution list, draws at the
// picture's box in the window: 4:3, so the page gives a width divisible by 4.
void OnGo() {
  if (dialog.FitWindowChosen()) {
    ProductionSettings.ScreenWidth = PageFitWidth();
    ProductionSettings.ScreenHeight = ProductionSettings.ScreenWidth / 4 * 3;
  }
  RecordSpansOnTimeline(true);
  PageBeginShow(ProductionSettings.Fullscreen, ProductionSettings.MusicOn, kMusicMixRate);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int QuillhavenShowLengthMs() {
  return kShowEndMs;
}

// The rate the page decodes the soundtrack at for the stills.
EMSCRIPTEN_KEEPALIVE int QuillhavenMixRate() {
  return kMusicMixRate;
}

EMSCRIPTEN_KEEPALIVE void QuillhavenDialogShow() {
  dialog.Show(OnGo);
}

EMSCRIPTEN_KEEPALIVE void QuillhavenDialogCommand(int id) {
  dialog.Command(id);
}

EMSCRIPTEN_KEEPALIVE void QuillhavenDialogClose() {
  dialog.Close();
}

EMSCRIPTEN_KEEPALIVE void QuillhavenOpenWindow() {
  OpenShowWindow();
}

// The download fills the loading screen's bar; the loading steps after it
// run within one call of the browser's, so their bars are never shown.
EMSCRIPTEN_KEEPALIVE void QuillhavenShowDownload(double fraction) {
  ShowProgress(std::clamp(fraction, 0.0, 1.0));
}

// While the rest downloads and the browser decodes the MP3 on a thread of
// its own, the page has each picture that is in decoded, in a worker or
// here; the loading takes these decodings. A file that cannot be decoded is reported by the
// loading, at its step.
EMSCRIPTEN_KEEPALIVE void QuillhavenDecodePicture(const char* file) {
  DecodePictureAhead(file);
}

// file decoded in a picture worker by the same decoder (page/picture_worker.js):
// its status, the header as the decoder filled it (kHwlHeaderSize bytes) and
// pixelBytes of pixels (null for none), copied here; the loading takes it as
// it takes QuillhavenDecodePicture's.
EMSCRIPTEN_KEEPALIVE void QuillhavenTakePicture(const char* file, int code, const char* detail,
                                                const uint8_t* header, const uint8_t* pixels,
                                                int pixelBytes) {
  DecodedPicture picture;
  picture.status = {static_cast<HwlError>(code), detail};
  std::memcpy(&picture.header, header, sizeof picture.header);
  if (pixels) {
    picture.pixels.reset(new uint8_t[pixelBytes]);
    std::memcpy(picture.pixels.get(), pixels, pixelBytes);
  }
  KeepDecodedPicture(file, std::move(picture));
}

EMSCRIPTEN_KEEPALIVE void QuillhavenLoadShow() {
  LoadShowObjects();
  DropPicturesDecodedAhead();
}

EMSCRIPTEN_KEEPALIVE void QuillhavenStartShow() {
  StartShowMusic();
  RecordSpansOnTimeline(false);
}

// Returns 1 while the show goes on; after its last frame it ends the show
// and the process.
EMSCRIPTEN_KEEPALIVE int QuillhavenFrame() {
  RunFrame(musicClock);
  PageFrameDrawn(CurrentMs);
  if (FrameLoopContinues()) return 1;
  EndShow();
  std::exit(0);
}

// The music (and with it the show's clock) at ms; a playing device drops
// what it has queued.
EMSCRIPTEN_KEEPALIVE void QuillhavenSetMusicTime(int ms) {
  MusicSetTime(ms);
}

// The scenes of the built schedule for the seek bar: "start name" lines in
// time order, a scene that goes on over the next segment named once.
EMSCRIPTEN_KEEPALIVE const char* QuillhavenSceneMarks() {
  static std::string marks;
  marks.clear();
  const char* last = nullptr;
  for (const ShowSegment& segment : kShowSegments) {
    const char* name = SceneName(ScheduledScene(segment));
    if (last && std::string_view(name) == last) continue;
    marks += std::to_string(segment.start) + ' ' + name + '\n';
    last = name;
  }
  return marks.c_str();
}

// The show's state becomes that of a 60 fps frame grid at ms, and the music
// jumps there, dropping what is queued; the next frame drawn is at ms.
EMSCRIPTEN_KEEPALIVE void QuillhavenSeek(int ms) {
  SeekShow(ms);
  MusicSetTime(ms);
}

EMSCRIPTEN_KEEPALIVE double QuillhavenSeed() {
  return liveSeed;
}

// The query's values, each read as the capture reads its option; a null
// text is a value the address leaves out (the capture's default then), and
// fixed 0 the shuffled schedule. Returns "" or the first refusal, which ends
// the stills before anything loads. On "" the show is set up for the
// stills; the soundtrack is to be decoded at QuillhavenMixRate.
EMSCRIPTEN_KEEPALIVE const char* QuillhavenStillsBegin(const char* at, const char* size,
                                                       const char* seed, int fixed,
                                                       const char* fps) {
  static std::string fault;
  StillRequest& request = stills.request;
  request.playRandom = fixed == 0;
  fault = size ? ReadStillSize(size, request) : "";
  if (fault.empty() && seed) fault = ReadStillSeed(seed, request);
  if (fault.empty() && fps) fault = ReadStillFps(fps, request);
  if (fault.empty()) fault = ReadStillMoments(at, request);
  if (!fault.empty()) return fault.c_str();
  stills.layout = LayOutFrame(request.width, request.height, 1);
  UseOfflineSettings(stills.layout.pictureWidth, stills.layout.pictureHeight, request.playRandom,
                     request.seed);
  return fault.c_str();
}

EMSCRIPTEN_KEEPALIVE void QuillhavenStartStills() {
  if (DecodeMp3File(kSoundtrackPath, kMusicMixRate, stills.soundtrack) != Mp3Status::Ok) {
    std::fprintf(stderr, "%s: the browser could not decode it\n", kSoundtrackPath);
    std::exit(1);
  }
  stills.clock = std::make_unique<FrameClock>(stills.soundtrack);
  LoadShowObjects();
  DropPicturesDecodedAhead();
}

// Draws stills for at most budgetMs of the page's time (at least one), so the
// page stays responsive; returns the number of stills left (0: done, the
// show unloaded). Each still is reached as the capture's `--at` reaches it:
// a seek to the first frame of the clock's grid at or after its moment
// (runtime/show_seek.h), then one frame at exactly its moment, so every still
// matches `quillhaven-capture --at` with the same options.
EMSCRIPTEN_KEEPALIVE int QuillhavenStillsAdvance(double budgetMs) {
  const double until = emscripten_get_now() + budgetMs;
  const std::vector<int32_t>& moments = stills.request.moments;
  while (stills.next < moments.size() && emscripten_get_now() < until) {
    const int32_t moment = moments[stills.next];
    const FramePlan plan = PlanStill(stills.request.fps, moment);
    SeekFrameGrid(*stills.clock, plan.fps, stills.frame, plan.firstKept);
    stills.clock->SetTimeMs(moment);
    platform.ReadNextFrame();
    RunFrame(*stills.clock);
    PageFrameDrawn(CurrentMs);
    const bool onGrid = FrameTimeMs(plan.firstKept, plan.fps) == moment;
    stills.frame = onGrid ? plan.firstKept + 1 : Stills::kOffGrid;
    const FrameLayout& layout = stills.layout;
    stills.still.resize(static_cast<size_t>(layout.frameWidth) * layout.frameHeight * 4);
    ComposeFrame(layout, platform.Pixels().data(), stills.still.data());
    PageTakeStill(moment, stills.still.data(), layout.frameWidth, layout.frameHeight);
    ++stills.next;
  }
  const int left = static_cast<int>(moments.size() - stills.next);
  if (left == 0) UnloadShow();
  return left;
}

}  // extern "C"

int main() {
  SetPlatform(&platform);
  liveSeed = platform.TickCount();
  SeedRandom(liveSeed);
  ProductionSettings = kDefaultSettings;
  // The page's script decides what comes next (the dialog, or stills); the
  // show lives on in its callbacks. Returning would end the process.
  emscripten_exit_with_live_runtime();
}
