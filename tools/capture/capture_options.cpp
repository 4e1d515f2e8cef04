/*
 * Turns the capture tool's command-line words into CaptureOptions and builds its usage text.
 * ParseCaptureOptions has tools::ParseArguments split the words by the syntax column kSpecs, then
 * calls the matching apply function from kOptions for each parsed option, in the order given, on a
 * default-constructed CaptureOptions. Validate runs only after every value is stored, so rules
 * between options see final values, including which output the options chose. Any problem is
 * thrown as a UsageError. The usage text is built from the same tables, limits and defaults the
 * parser uses, and CaptureUsage caches it.
 */
#include "tools/capture/capture_options.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "runtime/frame_clock.h"
#include "runtime/frame_layout.h"
#include "runtime/frame_loop.h"
#include "tools/common/arguments.h"
#include "tools/common/files.h"
#include "tools/common/help_text.h"

namespace {

using tools::Describe;
using tools::kDescriptionColumn;
using tools::OptionSpec;
using tools::Paragraph;
using tools::ParsedOption;
using tools::UsageError;
using tools::Wrap;

// Names accepted by --preset. ParsePreset stores a pointer to one of these static strings, so
// options.quality.preset stays valid after parsing.
constexpr const char* kPresets[] = {"ultrafast", "superfast", "veryfast", "faster",  "fast",
                                    "medium",    "slow",      "slower",   "veryslow"};

// The names of a table's rows as a reader says them: "a, b or c" (last
// joins the final two), or "a|b|c" when last is "|".
template <typename Table, typename Name>
std::string Listed(const Table& table, Name name, std::string_view last = " or ") {
  // Puts a separator before each row but the first: the row that makes index + 1 equal count gets
  // last, and the others get ", " or, when last is "|", "|". For {a, b, c} with " or " this gives
  // "a, b or c". A one-row table gives just its name, and an empty table gives "".
  std::string text;
  const size_t count = std::size(table);
  size_t index = 0;
  for (const auto& row : table) {
    if (index > 0) text += index + 1 == count ? last : (last == "|" ? "|" : ", ");
    text += name(row);
    ++index;
  }
  return text;
}

std::string QualityNamesText(std::string_view last) {
  // Used for the --quality error message with " or " and for the usage line's "--quality a|b|c"
  // with "|".
  return Listed(
      kQualities, [](const NamedQuality& quality) { return quality.name; }, last);
}

std::string PresetsText() {
  return Listed(kPresets, [](const char* preset) { return preset; });
}

void ParseFrameSize(const ParsedOption& option, CaptureOptions& options) {
  // ReadFrameSize writes width and height and returns an empty string on success. Any other text
  // it returns becomes the reason in the thrown message.
  const std::string fault = ReadFrameSize(option.value, options.width, options.height);
  if (!fault.empty()) throw UsageError("--size " + tools::Shown(option.value) + ": " + fault);
}

void ParseQuality(const ParsedOption& option, CaptureOptions& options) {
  // Replaces both preset and crfTenths at once with the named row's settings. Validate refuses
  // --quality together with --crf or --preset, so neither can override it.
  for (const NamedQuality& quality : kQualities) {
    if (option.value == quality.name) {
      options.quality = quality.settings;
      return;
    }
  }
  throw UsageError("--quality " + tools::Shown(option.value) + ": expected " +
                   QualityNamesText(" or "));
}

void ParsePreset(const ParsedOption& option, CaptureOptions& options) {
  // Compares by text content through std::string's operator== with a C string, not by pointer.
  const auto known = std::find_if(std::begin(kPresets), std::end(kPresets),
                                  [&](const char* preset) { return option.value == preset; });
  if (known == std::end(kPresets))
    throw UsageError("--preset " + tools::Shown(option.value) + ": expected " + PresetsText());
  options.quality.preset = *known;
}

// x264's rate factor, 0 to 51 in steps of a tenth: "20" or "20.7".
void ParseCrf(const ParsedOption& option, CaptureOptions& options) {
  // Splits at the first '.', so "20.7" gives the whole part "20" and the tenth "7". Without a
  // point the tenth is "0", so "20" becomes 200 tenths.
  const std::string& text = option.value;
  const size_t point = text.find('.');
  const ParsedOption whole{option.name, text.substr(0, point)};
  const ParsedOption tenth{option.name, point == std::string::npos ? "0" : text.substr(point + 1)};
  try {
    // Any UsageError from either part is swallowed below so that every bad form gets the same
    // message. Both "abc" and "20.75" fall through to the single throw at the end.
    const int tenths = tools::ParseWhole(whole, 0, 51) * 10 + tools::ParseWhole(tenth, 0, 9);
    // The bound rejects 51.1 to 51.9, which the two ranges alone would allow; "51.0" gives 510 and
    // passes. The size check rejects any tenth written with more than one character, such as "07".
    if (tenths <= 510 && tenth.value.size() == 1) {
      options.quality.crfTenths = tenths;
      return;
    }
  } catch (const UsageError&) {
  }
  throw UsageError(std::string(option.name) + " " + tools::Shown(text) +
                   ": expected a number from 0 to 51 in tenths, such as 20 or 20.7");
}

void ParseGl(const ParsedOption& option, CaptureOptions& options) {
  if (option.value == "legacy") {
    options.gl = HeadlessGl::Legacy;
  } else if (option.value == "es3") {
    options.gl = HeadlessGl::Es3;
  } else {
    throw UsageError("--gl " + tools::Shown(option.value) + ": expected legacy or es3");
  }
}

// Shared by --from, --to and --at, so each takes a time from 0 to kShowEndMs.
int32_t Milliseconds(const ParsedOption& option) {
  return tools::ParseWhole<int32_t>(option, 0, kShowEndMs, "milliseconds");
}

std::string FileName(const ParsedOption& option, const char* what) {
  // An empty name is refused here, as is a value tools::IsStandardStream recognises. Every output
  // has to be a named file or folder.
  if (option.value.empty()) throw UsageError(std::string(option.name) + " needs " + what);
  if (tools::IsStandardStream(option.value))
    throw UsageError(std::string(option.name) + " -: the capture writes files only");
  return option.value;
}

// Each option and what its value sets. Which options go together, and
// which output they make, is decided after all are read (Validate).
struct CaptureOption {
  // The spec that ParseArguments matches against: long name, short letter (0 for none) and whether
  // the option takes a value.
  OptionSpec syntax;
  // A plain function pointer. The lambdas in kOptions capture nothing, so they convert to it,
  // which lets the table be constexpr.
  void (*apply)(const ParsedOption& option, CaptureOptions& options);
};

// Each apply function only stores its own value. --output, --frames and --png all write path, and
// --random and --fixed both write playRandom. Validate refuses those combinations, so the
// overwrite order never matters in accepted input.
constexpr CaptureOption kOptions[] = {
    {{"--size", 0, true}, ParseFrameSize},
    {{"--supersample", 0, true},
     [](const ParsedOption& option, CaptureOptions& options) {
       // The range starts at 1, because LayOutFrame scales by this factor and a factor of 0 would
       // draw nothing.
       options.supersample = tools::ParseWhole(option, 1, kMaxSupersample);
     }},
    {{"--random", 0, false},
     [](const ParsedOption&, CaptureOptions& options) { options.playRandom = true; }},
    {{"--fixed", 0, false},
     [](const ParsedOption&, CaptureOptions& options) { options.playRandom = false; }},
    {{"--seed", 0, true},
     [](const ParsedOption& option, CaptureOptions& options) {
       // The full uint64 range is allowed, so any seed can be given.
       options.seed = tools::ParseWhole<uint64_t>(option, 0, UINT64_MAX);
     }},
    {{"--fps", 0, true},
     [](const ParsedOption& option, CaptureOptions& options) {
       options.fps = tools::ParseWhole(option, 1, kMaxFps);
     }},
    {{"--from", 0, true},
     [](const ParsedOption& option, CaptureOptions& options) {
       options.fromMs = Milliseconds(option);
     }},
    {{"--to", 0, true},
     [](const ParsedOption& option, CaptureOptions& options) {
       options.toMs = Milliseconds(option);
     }},
    {{"--at", 0, true},
     [](const ParsedOption& option, CaptureOptions& options) {
       options.atMs = Milliseconds(option);
     }},
    {{"--output", 'o', true},
     [](const ParsedOption& option, CaptureOptions& options) {
       options.path = FileName(option, "a file name");
     }},
    {{"--frames", 0, true},
     [](const ParsedOption& option, CaptureOptions& options) {
       options.path = FileName(option, "a folder");
       // --output sets only path and leaves output at its default-constructed value. Validate then
       // takes that value as the video case.
       options.output = CaptureOutput::Frames;
     }},
    {{"--png", 0, true},
     [](const ParsedOption& option, CaptureOptions& options) {
       options.path = FileName(option, "a file name");
       options.output = CaptureOutput::Still;
     }},
    {{"--quality", 0, true}, ParseQuality},
    {{"--crf", 0, true}, ParseCrf},
    {{"--preset", 0, true}, ParsePreset},
    {{"--gl", 0, true}, ParseGl},
    {{"--overwrite", 'y', false},
     [](const ParsedOption&, CaptureOptions& options) { options.overwrite = true; }},
    {{"--quiet", 'q', false},
     [](const ParsedOption&, CaptureOptions& options) { options.quiet = true; }},
    {{"--part", 0, true},
     [](const ParsedOption& option, CaptureOptions& options) {
       options.part = ParsePartNumber("--part", option.value);
     }},
};

// Copies the syntax column at compile time so that ParseArguments gets a plain array of specs.
// Entry i of kSpecs belongs to kOptions[i].
constexpr auto kSpecs = [] {
  std::array<OptionSpec, std::size(kOptions)> syntaxes{};
  for (size_t i = 0; i < syntaxes.size(); ++i) syntaxes[i] = kOptions[i].syntax;
  return syntaxes;
}();

// Dereferences the search result without checking it, so the name must be one of kOptions' names.
// The callers pass names taken from parsed options or from duplicates among them.
const CaptureOption& Find(std::string_view name) {
  return *std::find_if(std::begin(kOptions), std::end(kOptions),
                       [&](const CaptureOption& option) { return option.syntax.name == name; });
}

// The rules between options, once each has its value: what excludes what,
// what goes together, and which output the options make.
void Validate(const tools::Arguments& given, CaptureOptions& options) {
  if (!given.operands.empty())
    throw UsageError("unexpected argument " + tools::Shown(given.operands[0]));
  // For each option, looks only at the options before it, so the second occurrence is reported.
  // The short letter is added when the option has one, as in "--quiet (-q) given more than once".
  for (auto option = given.options.begin(); option != given.options.end(); ++option) {
    const auto same = [&](const ParsedOption& other) { return other.name == option->name; };
    if (std::any_of(given.options.begin(), option, same)) {
      const char letter = Find(option->name).syntax.letter;
      throw UsageError(std::string(option->name) +
                       (letter ? std::string(" (-") + letter + ")" : std::string()) +
                       " given more than once");
    }
  }
  // Checks are made against what was given, not against the stored values, because stored values
  // cannot tell a default from an explicit setting.
  const auto has = [&](std::string_view name) { return given.Has(name); };
  if (has("--fixed") && has("--random"))
    throw UsageError("--fixed and --random exclude each other");
  if (has("--quality") && (has("--crf") || has("--preset")))
    throw UsageError("--quality excludes --crf and --preset");
  const bool still = has("--at") || has("--png");
  // The bools add up as 0 or 1. --at and --png count once together through still, so for example
  // -o together with --png makes 2 and is refused.
  if (has("--output") + has("--frames") + still > 1)
    throw UsageError("choose one output: --output, --frames or --at with --png");
  // Comes after the count, so giving only one of the pair still names both options in its message.
  if (has("--at") != has("--png")) throw UsageError("--at and --png go together");
  if (still && (has("--from") || has("--to"))) throw UsageError("--at takes no --from or --to");
  for (const char* videoOnly : {"--quality", "--crf", "--preset"}) {
    if (has(videoOnly) && (still || has("--frames"))) {
      throw UsageError(std::string(videoOnly) + " sets the video's encoding; " +
                       (still ? "--png" : "--frames") + " writes PNGs");
    }
  }
  // The frame size and factor have been checked one by one, but their product can still exceed the
  // surface. Only DrawnWidth is compared with kMaxDrawnSide.
  const FrameLayout layout = LayOutFrame(options.width, options.height, options.supersample);
  if (layout.DrawnWidth() > kMaxDrawnSide) {
    throw UsageError("--supersample " + std::to_string(options.supersample) + ": the picture " +
                     SizeText(layout.DrawnWidth(), layout.DrawnHeight()) +
                     " is larger than the GL surface's " + SizeText(kMaxDrawnSide, kMaxDrawnSide));
  }
  // Depends on output as set by the apply functions: --png sets Still, and --output leaves the
  // default, which is checked for .mp4. --frames is a folder and gets no extension check.
  if (options.output == CaptureOutput::Still) tools::RequireExtension(options.path, {"png"});
  if (options.output == CaptureOutput::Video) tools::RequireExtension(options.path, {"mp4"});
  if (options.part.IsPart() && options.output != CaptureOutput::Video)
    throw UsageError("--part makes part of a video: use it with -o FILE.mp4");
  // Applies only when --to was given; without it the range runs to the end of the show. Equal
  // times are refused as well, so --from 5000 --to 5000 is an error.
  if (has("--to") && options.toMs <= options.fromMs) {
    throw UsageError("--to " + std::to_string(options.toMs) + " must lie after --from " +
                     std::to_string(options.fromMs));
  }
}

// Finds which named quality equals kDefaultQuality, comparing the preset as text and crfTenths as
// a number. It returns "" when no row matches, so the usage text never holds a null pointer.
const char* DefaultQualityName() {
  for (const NamedQuality& quality : kQualities) {
    if (std::string_view(quality.settings.preset) == kDefaultQuality.preset &&
        quality.settings.crfTenths == kDefaultQuality.crfTenths)
      return quality.name;
  }
  return "";
}

std::string MakeUsage() {
  // The defaults printed in the text are read from a default CaptureOptions, so the help cannot
  // disagree with what parsing starts from.
  const CaptureOptions defaults;
  const auto number = [](auto value) { return std::to_string(value); };
  std::string text = "usage: quillhaven-capture [options]\n\n";
  Paragraph(text,
            "Renders the show offscreen, frame by frame, with a clock that advances one frame at "
            "a time: frame n is drawn at n * 1000 / fps milliseconds (truncated) with the "
            "spectrum of the soundtrack at that moment. The same options give the same frames on "
            "every run. Run it from the folder that holds data/. Before it starts it prints its "
            "plan: frames, range, size and output.");

  text += "\nPicture:\n";
  Describe(text, "--size WxH",
           "the frame: any even size from " + SizeText(kMinFrameWidth, kMinFrameHeight) + " to " +
               SizeText(kMaxFrameWidth, kMaxFrameHeight) + ", or " + SizeNamesText() +
               " (default " + SizeText(defaults.width, defaults.height) +
               "). The show draws a 4:3 picture: the largest that fits, centred, with black bars "
               "on a wider or taller frame. Its settings follow from the drawn size, as the "
               "dialog's sizes do (the projection and overlays scale with it)");
  Describe(text, "--supersample N",
           "draw at N times the size, 1 to " + number(kMaxSupersample) + " (default " +
               number(defaults.supersample) +
               "), and average each N x N block: smooth edges, for N x N the memory and the time");

  text += "\nThe show's settings (the startup dialog's defaults):\n";
  Describe(text, "--random", "the shuffled schedule (default)");
  Describe(text, "--fixed", "the fixed schedule");
  Describe(text, "--seed N",
           "seed of the program's random generator (default " + number(defaults.seed) + ")");

  text += "\nFrames:\n";
  Describe(text, "--fps N",
           "frames per second, 1 to " + number(kMaxFps) + " (default " + number(defaults.fps) +
               "); below 10 a scene's setup can fall between two frames");
  Describe(text, "--from MS", "first frame at or after MS (default 0)");
  Describe(text, "--to MS",
           "frames before MS (default: to the end of the show, including the frame that ends "
           "it)");
  Paragraph(text,
            "Frames before --from are reached without drawing them, with the state drawing "
            "them would leave, so a range is a cut from the whole capture.",
            2);

  text += "\nOutput (one of):\n";
  Describe(text, "-o, --output FILE.mp4",
           "an MP4, H.264 video and AAC soundtrack (default " + defaults.path +
               "); needs the ffmpeg program");
  std::string qualities;
  for (const NamedQuality& quality : kQualities) {
    // Compares this row's address with that of the table's last row, so " or " goes before the
    // last row only.
    if (!qualities.empty()) qualities += &quality == std::end(kQualities) - 1 ? " or " : ", ";
    qualities +=
        std::string(quality.settings.preset) + " at CRF " + CrfText(quality.settings.crfTenths);
  }
  Describe(text, "--quality " + QualityNamesText("|"),
           "x264 " + qualities + " (default: " + DefaultQualityName() + ")", 4);
  Describe(text, "--crf N --preset NAME",
           "x264's own settings instead: CRF 0 to 51 in tenths, NAME one of " + PresetsText(), 4);
  Describe(text, "--frames DIR",
           "numbered PNGs DIR/frame-NNNNNN.png, NNNNNN the frame number counted from the start "
           "of the show; a range from --from starts at the number the plan names, for ffmpeg:");
  // Indents the ffmpeg command two columns past the descriptions so that it reads as an example
  // under --frames.
  text += std::string(kDescriptionColumn + 2, ' ') +
          "ffmpeg -framerate FPS -start_number N -i DIR/frame-%06d.png\n";
  // Wrap continues from the current end of text. The padding written here puts the paragraph's
  // first line at the description column, like the lines that follow.
  text += std::string(kDescriptionColumn, ' ');
  Wrap(text,
       "The frames go into a new folder beside DIR that takes DIR's name once the last frame is "
       "written: a run that fails or is stopped leaves no frame, no folder, and an existing DIR "
       "as it was (only a run killed outright, by SIGKILL or a crash, leaves its unfinished "
       "folder DIR.tmpPID-N to remove by hand). Without -y an existing DIR must be empty; with -y "
       "a DIR that holds only "
       "frames (frame-*.png) is replaced whole, so that it holds this run's frames alone. A DIR "
       "that holds anything else is never replaced.",
       kDescriptionColumn, kDescriptionColumn);
  Describe(text, "--at MS --png FILE.png", "one PNG of the show at exactly MS");
  Paragraph(text, "An existing video, still or frames are not replaced without -y.", 2);
  Paragraph(text,
            "--quality, --crf and --preset set the video's encoding: with --frames or --png they "
            "are refused. Each option is given at most once.",
            2);

  text += "\nSpread over machines:\n";
  Describe(text, "--part K/N",
           "part K of N of the video the same options make: a run of whole frames cut where the "
           "scenes' measured cost reaches K/N of the whole, video only, labelled in its "
           "metadata; the plan line says its frames and expected time");
  Describe(text, "--join PART.mp4... -o FILE.mp4",
           "checks the files are every part of one capture once (naming what is missing, given "
           "twice or of another capture), copies their video into one and adds the sound: the "
           "file one run of the capture makes. Run it from the folder that holds data/");

  text += "\n";
  Describe(text, "--gl legacy|es3",
           "draw with desktop OpenGL 1.1 (default) or through the GL 1.1 layer over OpenGL ES "
           "3.0");
  Describe(text, "-y, --overwrite", "replace an existing output");
  Describe(text, "-q, --quiet", "no plan and no progress (bar or lines)");
  Describe(text, "-h, --help", "this text");
  Describe(text, "--version", "the version");

  return text;
}

}  // namespace

const std::string& CaptureUsage() {
  // Built on the first call only. C++ guarantees that a function-local static is initialised once,
  // even when several threads call at the same time.
  static const std::string usage = MakeUsage();
  return usage;
}

CaptureOptions ParseCaptureOptions(const std::vector<std::string>& words) {
  const tools::Arguments given = tools::ParseArguments(words, kSpecs);
  CaptureOptions options;
  // Every option is applied before any rule between options is checked, so Validate sees final
  // values. A repeated option is applied twice and then refused by Validate.
  for (const ParsedOption& option : given.options) Find(option.name).apply(option, options);
  Validate(given, options);
  return options;
}
