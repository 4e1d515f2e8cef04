// Texture program text: the listing and its reader.
//
// A texture program text holds up to five programs. Each starts with a
// header line and lists its operations below it, one per line, in the order
// they run:
//
//     # a cloudy marble                  <- comment
//     program 0                          <- header: 0..4, each at most once,
//     subPlasma(0, 32, 7, 256, false);      a ':' after the number is allowed
//     blurLayer(0, 0)                    <- the final ';' may be left out
//
//     program 4:
//     sineLayerRGB(0, 4, 0.02, 0.03, 0.05);
//
// - Operation names and argument orders are those of `texgen list`, the
//   same text that operationText writes for one entry.
// - Integer arguments (layers, steps, seeds, colour bytes...) are whole
//   numbers that a slot (a single) holds exactly: any from -16777216 to
//   16777216, beyond that only those a single has (16777218 but not
//   16777217), from LowestSlotWhole to HighestSlotWhole (texgen.h); reals
//   are decimal numbers ("0.5", "-2", "1e-3", also "nan" and "inf"); flags
//   are true or false.
// - Spaces and tabs are allowed between tokens. '#' or '//' starts a comment
//   that runs to the end of the line.
// - mandelBrot(layer, left, width, top, height, 16) gives extents; the file
//   keeps right = left + width and bottom = top + height (sums rounded to
//   single). The last argument is always 16.
// - A program that has no header is empty; at most 100 operations each.
// - noOperation(N) is an entry with opcode N that has no operation; it runs
//   nothing. The listing writes it so that entry numbers stay as stored.
// - A line may end with a note "#! s3=1.25 s4=-0.5" that sets those slots
//   exactly after the arguments are stored. The listing writes one only
//   where the line alone would not give the stored slots back.
#include "texgen/text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/shown_word.h"
#include "texgen/operations.h"

namespace texgen {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string_view dropPlus(std::string_view s) {
  if (s.size() > 1 && s.front() == '+') s.remove_prefix(1);
  return s;
}

// A whole number as written, or nullopt when the text is not one. One
// beyond the int64 range reads as that range's end: out of every range a
// caller checks, and never "not a whole number".
std::optional<int64_t> parseWhole(std::string_view s) {
  s = dropPlus(s);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (end != s.data() + s.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) return s.starts_with('-') ? INT64_MIN : INT64_MAX;
  if (ec != std::errc()) return std::nullopt;
  return value;
}

// A piece of the line as a message quotes it.
std::string quoted(std::string_view text) {
  return "'" + Shown(text) + "'";
}

std::optional<double> parseReal(std::string_view s) {
  s = dropPlus(s);
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Same value as far as the operation is concerned: bit-equal, or both NaN.
bool sameReal(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

constexpr std::string_view NoOperation = "noOperation";

// "(N);" after noOperation: an opcode that has no operation.
std::string parseNoOperation(std::string_view call, int32_t& opcode, OpParams& params) {
  if (call.ends_with(';')) call = trim(call.substr(0, call.size() - 1));
  if (call.size() < 2 || call.front() != '(' || call.back() != ')') {
    return "noOperation takes one opcode in parentheses";
  }
  const auto value = parseWhole(trim(call.substr(1, call.size() - 2)));
  if (!value || *value < INT32_MIN || *value > INT32_MAX) {
    return "noOperation takes a whole number from " + std::to_string(INT32_MIN) + " to " +
           std::to_string(INT32_MAX);
  }
  if (const OperationDescriptor* d = findOperation(int32_t(*value))) {
    return "opcode " + std::to_string(*value) + " is " + d->name + ", write that instead";
  }
  opcode = int32_t(*value);
  params = OpParams{};
  return {};
}

// Parses "name(arg,...);" into opcode and params. Returns an error text or
// an empty string.
std::string parseOperation(std::string_view line, int32_t& opcode, OpParams& params) {
  const std::size_t open = line.find('(');
  if (open == std::string_view::npos) return "expected 'program N' or an operation call";
  const std::string_view name = trim(line.substr(0, open));
  if (name == NoOperation) return parseNoOperation(line.substr(open), opcode, params);
  const OperationDescriptor* d = findOperation(name);
  if (d == nullptr) return "unknown operation " + quoted(name);
  const std::size_t close = line.find(')', open);
  if (close == std::string_view::npos) return "missing ')'";
  std::string_view rest = trim(line.substr(close + 1));
  if (!rest.empty() && rest.front() == ';') rest = trim(rest.substr(1));
  if (!rest.empty()) return "unexpected " + quoted(rest) + " after the call";

  std::vector<std::string_view> args;
  std::string_view inner = line.substr(open + 1, close - open - 1);
  if (!trim(inner).empty()) {
    for (;;) {
      const std::size_t comma = inner.find(',');
      args.push_back(trim(inner.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      inner.remove_prefix(comma + 1);
    }
  }
  if (args.size() != d->argCount) {
    return std::string(d->name) + " takes " + std::to_string(d->argCount) + " arguments, not " +
           std::to_string(args.size());
  }

  OpParams out{};
  long double diffs[MaxArgs] = {};
  for (std::size_t n = 0; n < args.size(); ++n) {
    const ArgSpec& arg = d->args[n];
    const std::string where = "argument " + std::to_string(n + 1) + " of " + d->name;
    switch (arg.kind) {
      case ArgKind::Layer:
      case ArgKind::Int: {
        const auto value = parseWhole(args[n]);
        if (!value) return where + " must be a whole number, not " + quoted(args[n]);
        if (*value < LowestSlotWhole || *value > HighestSlotWhole) {
          return where + " is out of range: a slot holds whole numbers from " +
                 std::to_string(LowestSlotWhole) + " to " + std::to_string(HighestSlotWhole);
        }
        const float stored = float(*value);
        if (static_cast<int64_t>(stored) != *value) {
          return where + " cannot be " + std::to_string(*value) +
                 ": a slot is a single and would hold " +
                 std::to_string(static_cast<int64_t>(stored)) +
                 " (whole numbers are exact from -16777216 to 16777216)";
        }
        out.slot[arg.slot] = stored;
        break;
      }
      case ArgKind::Flag:
        if (args[n] == "true") {
          out.slot[arg.slot] = 1.0f;
        } else if (args[n] != "false") {
          return where + " must be true or false, not " + quoted(args[n]);
        }
        break;
      case ArgKind::Real:
      case ArgKind::RealDiff:
      case ArgKind::Fixed: {
        const auto value = parseReal(args[n]);
        if (!value) return where + " must be a number, not " + quoted(args[n]);
        if (arg.kind == ArgKind::Real) out.slot[arg.slot] = float(*value);
        if (arg.kind == ArgKind::RealDiff) diffs[n] = *value;
        if (arg.kind == ArgKind::Fixed && float(*value) != arg.value) {
          return where + " is always " + std::to_string(int(arg.value));
        }
        break;
      }
    }
  }
  // A difference is stored as its first slot: slotB + extent, once the slot
  // it is measured from is known.
  for (std::size_t n = 0; n < args.size(); ++n) {
    const ArgSpec& arg = d->args[n];
    if (arg.kind == ArgKind::RealDiff) {
      out.slot[arg.slot] = float(static_cast<long double>(out.slot[arg.slotB]) + diffs[n]);
    }
  }
  opcode = d->opcode;
  params = out;
  return {};
}

// "s3=1.25 s4=-0.5": exact slot values after a line.
std::string parseNote(std::string_view note, OpParams& params) {
  while (!(note = trim(note)).empty()) {
    const std::size_t end = note.find_first_of(" \t");
    const std::string_view item = note.substr(0, end);
    note = end == std::string_view::npos ? std::string_view() : note.substr(end);
    const std::size_t eq = item.find('=');
    if (item.size() < 4 || item[0] != 's' || eq != 2 || item[1] < '0' || item[1] > '9') {
      return "note items are written sN=value, not " + quoted(item);
    }
    const auto value = parseReal(item.substr(3));
    if (!value) return "bad number in note item " + quoted(item);
    params.slot[item[1] - '0'] = float(*value);
  }
  return {};
}

// Shortest text that reads back as exactly this single.
std::string exactFloat(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string listProgram(const LayerProgram& program) {
  std::string text;
  const int32_t count = runnableCount(program);
  for (int32_t n = 0; n < count; ++n) {
    text += operationText(program.opcodes[n], program.params[n]);
    text += '\n';
  }
  return text;
}

std::string listPrograms(const ProgramSet& programs) {
  std::string text;
  for (int p = 0; p < ProgramCount; ++p) {
    if (p > 0) text += '\n';
    text += "program " + std::to_string(p) + "\n";
    const LayerProgram& program = programs[p];
    const int32_t count = runnableCount(program);
    for (int32_t n = 0; n < count; ++n) {
      const OperationDescriptor* d = findOperation(program.opcodes[n]);
      const std::string line =
          d != nullptr ? operationText(program.opcodes[n], program.params[n])
                       : std::string(NoOperation) + "(" + std::to_string(program.opcodes[n]) + ");";
      text += line;
      int32_t opcode = 0;
      OpParams back{};
      if (d != nullptr && parseOperation(line, opcode, back).empty()) {
        std::string note;
        for (std::size_t a = 0; a < d->argCount; ++a) {
          const ArgSpec& arg = d->args[a];
          if (arg.kind != ArgKind::RealDiff) continue;
          const float stored = program.params[n].slot[arg.slot];
          if (!sameReal(back.slot[arg.slot], stored)) {
            note += " s" + std::to_string(arg.slot) + "=" + exactFloat(stored);
          }
        }
        if (!note.empty()) text += " #!" + note;
      }
      text += '\n';
    }
  }
  return text;
}

bool compilePrograms(std::string_view text, ProgramSet& programs, std::string& error) {
  auto result = std::make_unique<ProgramSet>();
  bool seen[ProgramCount] = {};
  int current = -1;
  int lineNumber = 0;
  auto fail = [&](const std::string& message) {
    error = "line " + std::to_string(lineNumber) + ": " + message;
    return false;
  };
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    std::string_view note;
    const std::size_t hash = line.find('#');
    const std::size_t slashes = line.find("//");
    const std::size_t comment = std::min(hash, slashes);
    if (comment != std::string_view::npos) {
      if (comment == hash && line.substr(hash, 2) == "#!") note = line.substr(hash + 2);
      line = line.substr(0, comment);
    }
    line = trim(line);
    if (line.empty()) {
      if (!trim(note).empty()) return fail("a '#!' note must follow an operation");
      continue;
    }

    if (line.starts_with("program") && line.find('(') == std::string_view::npos) {
      std::string_view number = trim(line.substr(7));
      if (!number.empty() && number.back() == ':')
        number = trim(number.substr(0, number.size() - 1));
      const auto value = parseWhole(number);
      if (!value || *value < 0 || *value >= ProgramCount) {
        return fail("a program header is 'program N' with N from 0 to 4");
      }
      if (seen[*value]) return fail("program " + std::to_string(*value) + " appears twice");
      seen[*value] = true;
      current = int(*value);
      continue;
    }

    if (current < 0) return fail("an operation before the first 'program N' header");
    LayerProgram& program = (*result)[current];
    if (program.count >= MaxOperations) {
      return fail("program " + std::to_string(current) + " has more than 100 operations");
    }
    int32_t opcode = 0;
    OpParams params{};
    std::string message = parseOperation(line, opcode, params);
    if (message.empty()) message = parseNote(note, params);
    if (!message.empty()) return fail(message);
    program.opcodes[program.count] = opcode;
    program.params[program.count] = params;
    ++program.count;
  }
  programs = *result;
  return true;
}

}  // namespace texgen
