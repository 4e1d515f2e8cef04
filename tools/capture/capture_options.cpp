#include "tools/capture/capture_options.h"

#include <charconv>

#include "runtime/frame_loop.h"
#include "runtime/startup_dialog.h"

namespace {

// Above this a frame is shorter than a millisecond and two frames would share
// one timeline entry.
constexpr int kMaxFps = 1000;

template <typename Integer>
bool ParseInteger(const std::string& text, Integer& value) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && !text.empty();
}

bool ParseSize(const std::string& text, int& width, int& height) {
  for (const Resolution& resolution : kResolutions) {
    if (text == std::to_string(resolution.width) + "x" + std::to_string(resolution.height)) {
      width = resolution.width;
      height = resolution.height;
      return true;
    }
  }
  return false;
}

}  // namespace

const char* const kCaptureUsage =
    "usage: quillhaven-capture [options]\n"
    "\n"
    "Renders the show offscreen, frame by frame, with a clock that advances one\n"
    "frame at a time: frame n is drawn at n * 1000 / fps milliseconds (truncated)\n"
    "with the spectrum of the soundtrack at that moment. The same options give\n"
    "the same frames on every run. Run it from the folder that holds data/.\n"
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
    "  -o, --output FILE an MP4, H.264 video and AAC soundtrack (default\n"
    "                    quillhaven.mp4); needs the ffmpeg program\n"
    "  --frames DIR      numbered PNGs DIR/frame-NNNNNN.png, NNNNNN the frame number\n"
    "  --at MS --png FILE\n"
    "                    one PNG of the show at exactly MS\n"
    "\n"
    "  --quiet           no progress (bar or lines)\n"
    "  -h, --help        this text\n";

std::string ParseCaptureOptions(const std::vector<std::string>& arguments,
                                CaptureOptions& options) {
  bool fixed = false, random = false, haveOutput = false, haveFrames = false, havePng = false;
  bool haveFrom = false, haveTo = false, haveAt = false;
  std::string png;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    auto value = [&](std::string& text) {
      if (i + 1 >= arguments.size()) return false;
      text = arguments[++i];
      return true;
    };
    auto milliseconds = [&](int32_t& ms, std::string& error) {
      std::string text;
      if (!value(text)) {
        error = option + " needs a value in milliseconds";
      } else if (!ParseInteger(text, ms) || ms < 0 || ms > kShowEndMs) {
        error =
            option + " " + text + ": expected milliseconds from 0 to " + std::to_string(kShowEndMs);
      }
      return error.empty();
    };
    std::string text, error;
    if (option == "-h" || option == "--help") {
      options.help = true;
    } else if (option == "--quiet") {
      options.quiet = true;
    } else if (option == "--fixed") {
      fixed = true;
      options.playRandom = false;
    } else if (option == "--random") {
      random = true;
      options.playRandom = true;
    } else if (option == "--size") {
      if (!value(text)) return "--size needs a value such as 800x600";
      if (!ParseSize(text, options.width, options.height)) {
        return "--size " + text + ": expected 640x480, 800x600, 1024x768 or 1280x960";
      }
    } else if (option == "--seed") {
      if (!value(text)) return "--seed needs a number";
      if (!ParseInteger(text, options.seed)) {
        return "--seed " + text + ": expected a whole number from 0 to 18446744073709551615";
      }
    } else if (option == "--fps") {
      if (!value(text)) return "--fps needs a number";
      if (!ParseInteger(text, options.fps) || options.fps < 1 || options.fps > kMaxFps) {
        return "--fps " + text + ": expected a whole number from 1 to " + std::to_string(kMaxFps);
      }
    } else if (option == "--from") {
      if (!milliseconds(options.fromMs, error)) return error;
      haveFrom = true;
    } else if (option == "--to") {
      if (!milliseconds(options.toMs, error)) return error;
      haveTo = true;
    } else if (option == "--at") {
      if (!milliseconds(options.atMs, error)) return error;
      haveAt = true;
    } else if (option == "-o" || option == "--output") {
      if (!value(options.path) || options.path.empty()) return option + " needs a file name";
      haveOutput = true;
    } else if (option == "--frames") {
      if (!value(text) || text.empty()) return "--frames needs a folder";
      options.path = text;
      haveFrames = true;
    } else if (option == "--png") {
      if (!value(png) || png.empty()) return "--png needs a file name";
      havePng = true;
    } else {
      return "unknown option " + option;
    }
  }
  if (options.help) return {};

  if (fixed && random) return "--fixed and --random exclude each other";
  if (haveOutput + haveFrames + (haveAt || havePng) > 1) {
    return "choose one output: --output, --frames or --at with --png";
  }
  if (haveAt != havePng) return "--at and --png go together";
  if (haveAt) {
    if (haveFrom || haveTo) return "--at takes no --from or --to";
    options.output = CaptureOutput::Still;
    options.path = png;
  } else if (haveFrames) {
    options.output = CaptureOutput::Frames;
  }
  if (haveTo && options.toMs <= options.fromMs) {
    return "--to " + std::to_string(options.toMs) + " must lie after --from " +
           std::to_string(options.fromMs);
  }
  return {};
}
