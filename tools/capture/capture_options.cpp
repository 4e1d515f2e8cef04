#include "tools/capture/capture_options.h"

#include "runtime/frame_loop.h"
#include "runtime/startup_dialog.h"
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
    {"--quiet", 'q', false}, {"--gl", 0, true},
};

void ParseShowSize(const ParsedOption& option, CaptureOptions& options) {
  for (const Resolution& resolution : kResolutions) {
    if (option.value ==
        std::to_string(resolution.width) + "x" + std::to_string(resolution.height)) {
      options.width = resolution.width;
      options.height = resolution.height;
      return;
    }
  }
  throw UsageError("--size " + option.value + ": expected 640x480, 800x600, 1024x768 or 1280x960");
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
    "The show's settings (the startup dialog's defaults):\n"
    "  --size WxH        640x480, 800x600 (default), 1024x768 or 1280x960\n"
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
    "  Frames before --from are drawn but not kept, so a range is a cut from\n"
    "  the whole capture.\n"
    "\n"
    "Output (one of):\n"
    "  -o, --output FILE.mp4\n"
    "                    an MP4, H.264 video and AAC soundtrack (default\n"
    "                    quillhaven.mp4); needs the ffmpeg program\n"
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
  bool haveFrom = false, haveTo = false, haveAt = false;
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
      ParseShowSize(option, options);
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
