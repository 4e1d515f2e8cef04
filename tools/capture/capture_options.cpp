#include "tools/capture/capture_options.h"

#include <algorithm>
#include <iterator>

#include "runtime/frame_loop.h"
#include "tools/capture/frame_layout.h"
#include "tools/common/arguments.h"
#include "tools/common/files.h"

namespace {

using tools::OptionSpec;
using tools::ParsedOption;
using tools::UsageError;

// Above this a frame is shorter than a millisecond and two frames would share
// one timeline entry.
constexpr int kMaxFps = 1000;

constexpr OptionSpec kOptions[] = {
    {"--size", 0, true},     {"--random", 0, false}, {"--fixed", 0, false},
    {"--seed", 0, true},     {"--fps", 0, true},     {"--from", 0, true},
    {"--to", 0, true},       {"--at", 0, true},      {"--output", 'o', true},
    {"--frames", 0, true},   {"--png", 0, true},     {"--overwrite", 'y', false},
    {"--quiet", 'q', false}, {"--gl", 0, true},      {"--supersample", 0, true},
    {"--quality", 0, true},  {"--crf", 0, true},     {"--preset", 0, true},
};

// Frame sizes by name: the usual upload sizes.
constexpr struct {
  const char* name;
  int width, height;
} kSizeNames[] = {
    {"720p", 1280, 720}, {"1080p", 1920, 1080}, {"1440p", 2560, 1440}, {"4k", 3840, 2160}};

void ParseFrameSize(const ParsedOption& option, CaptureOptions& options) {
  const std::string& value = option.value;
  for (const auto& size : kSizeNames) {
    if (value == size.name) {
      options.width = size.width;
      options.height = size.height;
      return;
    }
  }
  const std::string prefix = "--size " + value + ": ";
  const size_t x = value.find('x');
  const auto whole = [](const std::string& digits) {
    return !digits.empty() && digits.size() <= 5 &&
           digits.find_first_not_of("0123456789") == std::string::npos;
  };
  if (x == std::string::npos || !whole(value.substr(0, x)) || !whole(value.substr(x + 1)))
    throw UsageError(prefix + "expected WxH (as 1920x1080) or 720p, 1080p, 1440p, 4k");
  const int width = std::stoi(value.substr(0, x));
  const int height = std::stoi(value.substr(x + 1));
  if (width % 2 || height % 2) throw UsageError(prefix + "width and height must be even");
  if (width < kMinFrameWidth || height < kMinFrameHeight)
    throw UsageError(prefix + "at least " + std::to_string(kMinFrameWidth) + "x" +
                     std::to_string(kMinFrameHeight));
  if (width > kMaxFrameWidth || height > kMaxFrameHeight)
    throw UsageError(prefix + "at most " + std::to_string(kMaxFrameWidth) + "x" +
                     std::to_string(kMaxFrameHeight));
  options.width = width;
  options.height = height;
}

void ParseQuality(const ParsedOption& option, CaptureOptions& options) {
  for (const NamedQuality& quality : kQualities) {
    if (option.value == quality.name) {
      options.quality = quality.settings;
      return;
    }
  }
  throw UsageError("--quality " + option.value + ": expected draft, good or best");
}

constexpr const char* kPresets[] = {"ultrafast", "superfast", "veryfast", "faster",  "fast",
                                    "medium",    "slow",      "slower",   "veryslow"};

// x264's rate factor, 0 to 51 in steps of a tenth: "20" or "20.7".
int ParseCrf(const ParsedOption& option) {
  const std::string& text = option.value;
  const size_t point = text.find('.');
  const ParsedOption whole{option.name, text.substr(0, point)};
  const ParsedOption tenth{option.name, point == std::string::npos ? "0" : text.substr(point + 1)};
  try {
    const int tenths = tools::ParseWhole(whole, 0, 51) * 10 + tools::ParseWhole(tenth, 0, 9);
    if (tenths <= 510 && tenth.value.size() == 1) return tenths;
  } catch (const UsageError&) {
  }
  throw UsageError(std::string(option.name) + " " + tools::Shown(text) +
                   ": expected a number from 0 to 51 in tenths, such as 20 or 20.7");
}

int32_t Milliseconds(const ParsedOption& option) {
  return tools::ParseWhole<int32_t>(option, 0, kShowEndMs, "milliseconds");
}

std::string FileName(const ParsedOption& option, const char* what) {
  if (option.value.empty()) throw UsageError(std::string(option.name) + " needs " + what);
  if (tools::IsStandardStream(option.value))
    throw UsageError(std::string(option.name) + " -: the capture writes files only");
  return option.value;
}

}  // namespace

const char* const kCaptureUsage =
    "usage: quillhaven-capture [options]\n"
    "\n"
    "Renders the show offscreen, frame by frame, with a clock that advances one\n"
    "frame at a time: frame n is drawn at n * 1000 / fps milliseconds (truncated)\n"
    "with the spectrum of the soundtrack at that moment. The same options give\n"
    "the same frames on every run. Run it from the folder that holds data/.\n"
    "Before it starts it prints its plan: frames, range, size and output.\n"
    "\n"
    "Picture:\n"
    "  --size WxH        the frame: any even size from 64x48 to 3840x2160, or\n"
    "                    720p, 1080p, 1440p, 4k (default 800x600). The show\n"
    "                    draws a 4:3 picture: the largest that fits, centred,\n"
    "                    with black bars on a wider or taller frame. Its\n"
    "                    settings follow from the drawn size, as the dialog's\n"
    "                    sizes do (the projection and overlays scale with it)\n"
    "  --supersample N   draw at N times the size, 1 to 4 (default 1), and\n"
    "                    average each N x N block: smooth edges, for N x N the\n"
    "                    memory and the time\n"
    "\n"
    "The show's settings (the startup dialog's defaults):\n"
    "  --random          the shuffled schedule (default)\n"
    "  --fixed           the fixed schedule\n"
    "  --seed N          seed of the program's random generator (default 1)\n"
    "\n"
    "Frames:\n"
    "  --fps N           frames per second, 1 to 1000 (default 60); below 10 a\n"
    "                    scene's setup can fall between two frames\n"
    "  --from MS         first frame at or after MS (default 0)\n"
    "  --to MS           frames before MS (default: to the end of the show,\n"
    "                    including the frame that ends it)\n"
    "  Frames before --from are reached without drawing them, with the state\n"
    "  drawing them would leave, so a range is a cut from the whole capture.\n"
    "\n"
    "Output (one of):\n"
    "  -o, --output FILE.mp4\n"
    "                    an MP4, H.264 video and AAC soundtrack (default\n"
    "                    quillhaven.mp4); needs the ffmpeg program\n"
    "    --quality draft|good|best\n"
    "                    x264 ultrafast at CRF 23, faster at CRF 20.7 or slow\n"
    "                    at CRF 18 (default: good)\n"
    "    --crf N --preset NAME\n"
    "                    x264's own settings instead (CRF 0 to 51 in tenths)\n"
    "  --frames DIR      numbered PNGs DIR/frame-NNNNNN.png, NNNNNN the frame number\n"
    "                    counted from the start of the show; a range from --from\n"
    "                    starts at the number the plan names, for ffmpeg:\n"
    "                      ffmpeg -framerate FPS -start_number N -i DIR/frame-%06d.png\n"
    "  --at MS --png FILE.png\n"
    "                    one PNG of the show at exactly MS\n"
    "  An existing video, still or frames are not replaced without -y.\n"
    "\n"
    "  --gl legacy|es3   draw with desktop OpenGL 1.1 (default) or through the\n"
    "                    GL 1.1 layer over OpenGL ES 3.0\n"
    "  -y, --overwrite   replace an existing output\n"
    "  -q, --quiet       no plan and no progress (bar or lines)\n"
    "  -h, --help        this text\n"
    "  --version         the version\n"
    "\n"
    "Exit status: 0 done, 1 the capture failed (data missing or damaged,\n"
    "output not writable, ffmpeg failed...), 2 the command line was not\n"
    "understood; stopped by Ctrl+C or SIGTERM it removes what it had begun\n"
    "and ends by that signal (130, 143 in the shell).\n";

CaptureOptions ParseCaptureOptions(const std::vector<std::string>& words) {
  const tools::Arguments arguments = tools::ParseArguments(words, kOptions);
  if (!arguments.operands.empty()) throw UsageError("unexpected argument " + arguments.operands[0]);
  CaptureOptions options;
  bool fixed = false, random = false, haveOutput = false, haveFrames = false, havePng = false;
  bool haveFrom = false, haveTo = false, haveAt = false, haveQuality = false, haveExpert = false;
  std::string png;
  for (const ParsedOption& option : arguments.options) {
    const std::string_view name = option.name;
    if (name == "--gl") {
      if (option.value == "legacy") {
        options.gl = HeadlessGl::Legacy;
      } else if (option.value == "es3") {
        options.gl = HeadlessGl::Es3;
      } else {
        throw UsageError("--gl " + option.value + ": expected legacy or es3");
      }
    } else if (name == "--quiet") {
      options.quiet = true;
    } else if (name == "--overwrite") {
      options.overwrite = true;
    } else if (name == "--fixed") {
      fixed = true;
      options.playRandom = false;
    } else if (name == "--random") {
      random = true;
      options.playRandom = true;
    } else if (name == "--size") {
      ParseFrameSize(option, options);
    } else if (name == "--supersample") {
      options.supersample = tools::ParseWhole(option, 1, kMaxSupersample);
    } else if (name == "--quality") {
      ParseQuality(option, options);
      haveQuality = true;
    } else if (name == "--crf") {
      options.quality.crfTenths = ParseCrf(option);
      haveExpert = true;
    } else if (name == "--preset") {
      const auto known = std::find_if(std::begin(kPresets), std::end(kPresets),
                                      [&](const char* preset) { return option.value == preset; });
      if (known == std::end(kPresets))
        throw UsageError("--preset " + option.value + ": expected ultrafast, superfast, " +
                         "veryfast, faster, fast, medium, slow, slower or veryslow");
      options.quality.preset = *known;
      haveExpert = true;
    } else if (name == "--seed") {
      options.seed = tools::ParseWhole<uint64_t>(option, 0, UINT64_MAX);
    } else if (name == "--fps") {
      options.fps = tools::ParseWhole(option, 1, kMaxFps);
    } else if (name == "--from") {
      options.fromMs = Milliseconds(option);
      haveFrom = true;
    } else if (name == "--to") {
      options.toMs = Milliseconds(option);
      haveTo = true;
    } else if (name == "--at") {
      options.atMs = Milliseconds(option);
      haveAt = true;
    } else if (name == "--output") {
      options.path = FileName(option, "a file name");
      haveOutput = true;
    } else if (name == "--frames") {
      options.path = FileName(option, "a folder");
      haveFrames = true;
    } else if (name == "--png") {
      png = FileName(option, "a file name");
      havePng = true;
    }
  }

  if (fixed && random) throw UsageError("--fixed and --random exclude each other");
  if (haveQuality && haveExpert) throw UsageError("--quality excludes --crf and --preset");
  const FrameLayout layout = LayOutFrame(options.width, options.height, options.supersample);
  if (layout.DrawnWidth() > kMaxDrawnSide) {
    throw UsageError("--supersample " + std::to_string(options.supersample) + ": the picture " +
                     std::to_string(layout.DrawnWidth()) + "x" +
                     std::to_string(layout.DrawnHeight()) + " is larger than the GL surface's " +
                     std::to_string(kMaxDrawnSide) + "x" + std::to_string(kMaxDrawnSide));
  }
  if (haveOutput + haveFrames + (haveAt || havePng) > 1)
    throw UsageError("choose one output: --output, --frames or --at with --png");
  if (haveAt != havePng) throw UsageError("--at and --png go together");
  if (haveAt) {
    if (haveFrom || haveTo) throw UsageError("--at takes no --from or --to");
    options.output = CaptureOutput::Still;
    options.path = png;
    tools::RequireExtension(png, {"png"});
  } else if (haveFrames) {
    options.output = CaptureOutput::Frames;
  } else {
    tools::RequireExtension(options.path, {"mp4"});
  }
  if (haveTo && options.toMs <= options.fromMs) {
    throw UsageError("--to " + std::to_string(options.toMs) + " must lie after --from " +
                     std::to_string(options.fromMs));
  }
  return options;
}
