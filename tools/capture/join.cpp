/*
 * Runs the --join command: each given file's part label and video frame count are read with
 * ffprobe, PlanJoin checks that they make every part of one capture once with frame runs that
 * meet, and the capture text from the labels is parsed again to plan the capture's kept range.
 * VideoOutput then writes the output from an ffmpeg concat list of the parts plus the soundtrack
 * over the whole range. The output is a PendingOutput committed only after ffprobe counts the
 * joined video's frames and finds the plan's count.
 */
#include "tools/capture/join.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "engine/mp3_decode.h"
#include "engine/music.h"
#include "runtime/frame_clock.h"
#include "runtime/show_facts.h"
#include "tools/capture/video_output.h"
#include "tools/common/arguments.h"
#include "tools/common/files.h"
#include "tools/common/mp3_status.h"

// posix_spawnp takes the environment explicitly; passing environ gives the child this process's
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using tools::ToolError;
using tools::UsageError;

// --join is listed so that the parse accepts the word Capture found and passed on with the rest.
constexpr tools::OptionSpec kJoinOptions[] = {
    {"--join", 0, false},
    {"--output", 'o', true},
    {"--overwrite", 'y', false},
    {"--quiet", 'q', false},
};

// Part 3 of 5 reads "3/5".
std::string PartName(PartNumber part) {
  return std::to_string(part.k) + "/" + std::to_string(part.n);
}

// The standard output of a program run from its argument list (no shell),
// its messages dropped; nothing when it cannot be started or fails.
std::optional<std::string> OutputOf(const std::vector<std::string>& arguments) {
  // O_CLOEXEC keeps both pipe ends out of the child; only the dup2 copy on its standard output
  // survives the exec.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  std::vector<char*> argv;
  // posix_spawnp wants non-const char pointers; the strings outlive the call, which does not
  // change them.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed, or the read below would never see end of file once the
  // child exits.
  close(ends[1]);
  std::string text;
  char buffer[4096];
  // Reads to end of file (read returns 0), retrying on EINTR and stopping on any other error;
  // skipped when the spawn failed.
  for (ssize_t got; started == 0 && (got = read(ends[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  close(ends[0]);
  // No child exists to wait for when the spawn failed.
  if (started != 0) return std::nullopt;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal or exiting nonzero yields nothing, even if it had printed output.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// The file's label and its video's frame count, as ffprobe reads them from
// the MP4's index.
GivenPart ReadGivenPart(const std::string& path) {
  // The error_code overloads keep a missing or unreadable path from throwing filesystem_error.
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    throw ToolError("cannot read " + path + ": " +
                    (fs::exists(path, error) ? "not a file" : "No such file or directory"));
  }
  // With noprint_wrappers ffprobe prints lines such as "nb_frames=250" and "TAG:comment=..."; the
  // "file:" prefix makes ffmpeg read the name as a plain file even when it contains a colon.
  const std::optional<std::string> probed =
      OutputOf({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                "stream=nb_frames:format_tags=comment", "-of", "default=noprint_wrappers=1",
                "file:" + path});
  GivenPart part{path, std::nullopt, 0};
  // A file ffprobe cannot read keeps no label, so PlanJoin reports it as not a part.
  if (!probed) return part;  // not a video: no part
  std::istringstream lines(*probed);
  for (std::string line; std::getline(lines, line);) {
    // 10 and 12 are the lengths of the two prefixes; a count atoll cannot read gives 0, which then
    // differs from the label's count.
    if (line.starts_with("nb_frames=")) part.frames = std::atoll(line.c_str() + 10);
    if (line.starts_with("TAG:comment=")) part.label = ParsePartLabel(line.substr(12));
  }
  return part;
}

// Splits the capture text on whitespace so that ParseCaptureOptions reads it as command words.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// ffmpeg's concat list: each part by its absolute name, quoted.
std::string ConcatList(const std::vector<std::string>& paths) {
  // Relative names in a concat list are resolved against the list's folder, hence absolute names;
  // each single quote becomes '\'' (close, escaped quote, reopen).
  std::string list = "ffconcat version 1.0\n";
  for (const std::string& path : paths) {
    std::string quoted;
    for (char c : fs::absolute(path).string())
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    list += "file '" + quoted + "'\n";
  }
  return list;
}

}  // namespace

// Votes go by (capture, part count). With labels A:x, B:y, C:y, D:x the first loop picks C, since
// y reaches 2 first; the second loop then picks A, whose key also has 2 votes. Unlabelled files
// never vote.
JoinPlan PlanJoin(const std::vector<GivenPart>& given) {
  std::vector<std::string> problems;
  // The capture and the count of parts most files share.
  std::map<std::pair<std::string, int>, int> votes;
  const GivenPart* chosen = nullptr;
  int most = 0;
  for (const GivenPart& file : given) {
    if (!file.label) continue;
    const int count = ++votes[{file.label->capture, file.label->part.n}];
    if (count > most) {
      most = count;
      chosen = &file;
    }
  }
  // Ties go to the earliest file: recount in order.
  for (const GivenPart& file : given) {
    // Only labelled files are looked up here, all already counted, so no entry is added.
    if (file.label && votes[{file.label->capture, file.label->part.n}] == most) {
      chosen = &file;
      break;
    }
  }
  if (!chosen) throw ToolError("cannot join: no file is a part of a capture");
  const std::string capture = chosen->label->capture;
  const int n = chosen->label->part.n;

  // Indexed by part number k from 1 to n; slot 0 stays unused.
  std::vector<std::vector<const GivenPart*>> byPart(static_cast<size_t>(n) + 1);
  for (const GivenPart& file : given) {
    if (!file.label) {
      problems.push_back(file.path + " is not a part of a capture");
    } else if (file.label->capture != capture) {
      problems.push_back(file.path + " is part " + PartName(file.label->part) +
                         " of another capture (" + file.label->capture + ")");
    } else if (file.label->part.n != n) {
      problems.push_back(file.path + " is part " + PartName(file.label->part) +
                         " of this capture split in " + std::to_string(file.label->part.n) +
                         ", not in " + std::to_string(n));
    } else if (file.frames != file.label->frames.Frames()) {
      problems.push_back(file.path + " holds " + std::to_string(file.frames) +
                         " frames where its label says " +
                         std::to_string(file.label->frames.Frames()));
    } else {
      // A file is slotted only when every check above passed.
      byPart[static_cast<size_t>(file.label->part.k)].push_back(&file);
    }
  }
  std::vector<std::string> missing;
  JoinPlan plan{capture, {}, {}};
  // Missing parts are gathered into one problem, such as "parts 2/4, 4/4 missing"; a duplicated
  // part is reported, but its first file still fills the slot.
  for (int k = 1; k <= n; ++k) {
    const auto& files = byPart[static_cast<size_t>(k)];
    if (files.empty()) {
      missing.push_back(PartName({k, n}));
      continue;
    }
    if (files.size() > 1) {
      std::string names;
      for (const GivenPart* file : files) names += (names.empty() ? "" : ", ") + file->path;
      problems.push_back("part " + PartName({k, n}) + " given " + std::to_string(files.size()) +
                         " times (" + names + ")");
    }
    plan.paths.push_back(files.front()->path);
  }
  if (!missing.empty()) {
    std::string list;
    for (const std::string& part : missing) list += (list.empty() ? "" : ", ") + part;
    problems.push_back((missing.size() == 1 ? "part " : "parts ") + list + " missing");
  }
  // Continuity is checked only without other problems, since only then does every part 1 to n have
  // a file. Example: part 1 holds frames 0 to 99, so part 2 must start at 100; plan.frames.last
  // grows to each part's last, and the first gap stops the check.
  if (problems.empty()) {
    // Each part starts where the one before it ended.
    const auto& first = byPart[1].front()->label->frames;
    plan.frames = first;
    for (int k = 2; k <= n; ++k) {
      const FrameRun& run = byPart[static_cast<size_t>(k)].front()->label->frames;
      if (run.first != plan.frames.last + 1) {
        problems.push_back("part " + PartName({k, n}) + " starts at frame " +
                           std::to_string(run.first) + ", not after part " + PartName({k - 1, n}) +
                           "'s last frame " + std::to_string(plan.frames.last) +
                           " (made by another build?)");
        break;
      }
      plan.frames.last = run.last;
    }
  }
  // Every problem goes into one message, separated by "; ".
  if (!problems.empty()) {
    std::string text = "cannot join: ";
    for (size_t i = 0; i < problems.size(); ++i) text += (i ? "; " : "") + problems[i];
    throw ToolError(text);
  }
  return plan;
}

int JoinParts(const std::vector<std::string>& words) {
  const tools::Arguments arguments = tools::ParseArguments(words, kJoinOptions);
  std::string output;
  bool overwrite = false, quiet = false;
  for (const tools::ParsedOption& option : arguments.options) {
    if (option.name == "--output") output = option.value;
    if (option.name == "--overwrite") overwrite = true;
    if (option.name == "--quiet") quiet = true;
  }
  // Usage is checked before any file is read or program looked for.
  if (output.empty()) throw UsageError("--join needs -o FILE.mp4");
  if (tools::IsStandardStream(output)) throw UsageError("-o -: the capture writes files only");
  tools::RequireExtension(output, {"mp4"});
  if (arguments.operands.empty()) throw UsageError("--join needs the parts to join");
  // ffprobe reads the parts and checks the result; ffmpeg is needed for the join.
  for (const char* program : {"ffmpeg", "ffprobe"}) {
    if (!ProgramOnPath(program))
      throw ToolError(std::string(program) + " not found; install the ffmpeg package to join");
  }

  std::vector<GivenPart> given;
  for (const std::string& path : arguments.operands) {
    tools::RefuseSameFile(path, output);
    given.push_back(ReadGivenPart(path));
  }
  const JoinPlan join = PlanJoin(given);
  // The labels carry the capture's options as text; parsed again, they give the range a single run
  // of those options keeps, which the parts together must cover exactly.
  const CaptureOptions options = ParseCaptureOptions(Words(join.capture));
  const FramePlan plan = PlanRange(options.fps, options.fromMs, options.toMs);
  if (plan.firstKept != join.frames.first || plan.lastKept != join.frames.last) {
    throw ToolError("cannot join: the parts hold frames " + std::to_string(join.frames.first) +
                    " to " + std::to_string(join.frames.last) + ", their capture frames " +
                    std::to_string(plan.firstKept) + " to " + std::to_string(plan.lastKept));
  }

  const tools::Existing existing = overwrite ? tools::Existing::Replace : tools::Existing::Keep;
  // The output is opened before the slow soundtrack decode.
  tools::PendingOutput video(output, existing);
  DecodedAudio soundtrack;
  const Mp3Status decoded = DecodeMp3File(kSoundtrackPath, kMusicMixRate, soundtrack);
  if (decoded != Mp3Status::Ok)
    throw ToolError(std::string(kSoundtrackPath) + ": " + tools::Mp3StatusText(decoded));
  // The list of parts for ffmpeg, beside the output; never put in place.
  tools::PendingOutput list(output + ".parts");
  const std::string listText = ConcatList(join.paths);
  list.Write({reinterpret_cast<const uint8_t*>(listText.data()), listText.size()});

  if (!quiet) {
    std::fprintf(stderr,
                 "quillhaven-capture: joining %zu parts, frames %lld to %lld (%lld), %s -> %s\n",
                 join.paths.size(), static_cast<long long>(plan.firstKept),
                 static_cast<long long>(plan.lastKept), static_cast<long long>(plan.KeptFrames()),
                 join.capture.c_str(), output.c_str());
  }
  // The sound from the first frame's sample to the end of the last, as a
  // single run of the same options takes it.
  const int64_t firstSample = plan.firstKept * kMusicMixRate / plan.fps;
  const int64_t endSample = (plan.lastKept + 1) * kMusicMixRate / plan.fps;
  VideoFormat format{options.width, options.height, plan.fps, options.quality};
  // The concat list's path is handed to VideoOutput through the format.
  format.copiedVideoList = list.Path();
  VideoOutput writer;
  std::string error;
  // Finish runs only when Start succeeded; either one fills error.
  if (!writer.Start(video.Descriptor(), format, soundtrack, firstSample, endSample, error) ||
      !writer.Finish(error)) {
    throw ToolError(error + "; " + output + " not written");
  }
  // nokey=1 makes ffprobe print the bare count.
  const std::optional<std::string> frames = OutputOf(
      {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=nb_frames",
       "-of", "default=noprint_wrappers=1:nokey=1", "file:" + video.Path()});
  // Throwing here, before Commit, leaves the output not put in place.
  if (!frames || std::atoll(frames->c_str()) != plan.KeptFrames()) {
    throw ToolError(
        "the joined video holds " + (frames ? std::to_string(std::atoll(frames->c_str())) : "no") +
        " frames, not " + std::to_string(plan.KeptFrames()) + "; " + output + " not written");
  }
  video.Commit();
  return tools::kExitSuccess;
}
