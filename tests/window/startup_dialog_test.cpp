// The dialog procedure against a scripted set of controls, and the Windows
// template against the table the Linux front end lays out.
#include "runtime/startup_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "show/settings.h"

namespace {

// Records each control call as a line of text, in order, and answers a selection request from its
// selection field.
class ScriptedControls final : public DialogControls {
 public:
  int selection = -1;  // what GetCurrentSelection answers
  // Each entry is a verb, a control id and then on/off or the text, for example "add 50 640 x
  // 480".
  std::vector<std::string> calls;

  void SetCheck(int id, bool checked) override {
    calls.push_back("check " + std::to_string(id) + (checked ? " on" : " off"));
  }
  void AddString(int comboId, const char* text) override {
    calls.push_back("add " + std::to_string(comboId) + " " + text);
  }
  void SelectString(int comboId, const char* prefix) override {
    calls.push_back("select " + std::to_string(comboId) + " " + prefix);
  }
  int GetCurrentSelection(int comboId) override {
    calls.push_back("getsel " + std::to_string(comboId));
    return selection;
  }
  // Death tests match this stderr line, which shows that EndDialog ran before the process ended.
  void EndDialog(int result) override {
    calls.push_back("end " + std::to_string(result));
    // Seen by death tests, whose child's state is otherwise lost.
    std::fprintf(stderr, "EndDialog(%d)\n", result);
  }
};

class StartupDialogTest : public ::testing::Test {
 protected:
  // Settings are reset at both ends, so no case sees or leaves another case's changes.
  void SetUp() override { ProductionSettings = kDefaultSettings; }
  void TearDown() override { ProductionSettings = kDefaultSettings; }
  ScriptedControls controls;
};

// The four entries of combo 50 in order. Their positions 0 to 3 are the selections used by the Go!
// test.
const std::vector<std::string> kResolutionAdds = {"add 50 640 x 480", "add 50 800 x 600",
                                                  "add 50 1024 x 768", "add 50 1280 x 960"};

struct InitCase {
  const char* name;
  ProductionSettingsRecord settings;
  std::vector<std::string> checks;
};

TEST_F(StartupDialogTest, InitChecksOnlyTheSwitchesThatAreOnThenFillsAndSelects) {
  // The 24-bit case gets no "check 72" while 32 bits does, so only a depth of exactly 32 counts as
  // true colour.
  const InitCase cases[] = {
      {"defaults", kDefaultSettings, {"check 71 on", "check 72 on", "check 73 on", "check 74 on"}},
      {"all off", {800, 600, 16, false, false, false}, {}},
      {"16 bits windowed", {1024, 768, 16, false, true, true}, {"check 73 on", "check 74 on"}},
      {"odd depth is not true colour", {800, 600, 24, true, false, false}, {"check 71 on"}},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProductionSettings = c.settings;
    controls.calls.clear();
    EXPECT_EQ(StartupDialogProc(controls, DialogMessage::InitDialog, 0), 0);
    // The order checked is: switch checks, then the four adds, then the select.
    std::vector<std::string> expected = c.checks;
    expected.insert(expected.end(), kResolutionAdds.begin(), kResolutionAdds.end());
    // The selection is by prefix and ignores ScreenWidth (1024 in one case).
    expected.push_back("select 50 800");
    EXPECT_EQ(controls.calls, expected);
  }
}

TEST_F(StartupDialogTest, CheckBoxClicksToggleTheirSettingBackAndForth) {
  struct ToggleCase {
    uintptr_t id;
    // A pointer to a member, so one loop can flip any of the bool switches. The colour box changes
    // an int instead and is marked by null.
    bool ProductionSettingsRecord::*flag;  // null: ColorBits
  };
  const ToggleCase cases[] = {{kFullscreenCheck, &ProductionSettingsRecord::Fullscreen},
                              {kTrueColorCheck, nullptr},
                              {kMusicCheck, &ProductionSettingsRecord::MusicOn},
                              {kPlayRandomCheck, &ProductionSettingsRecord::PlayRandom}};
  for (const ToggleCase& c : cases) {
    SCOPED_TRACE(c.id);
    ProductionSettings = kDefaultSettings;
    // A bare id with a zero high word is what a click looks like.
    StartupDialogProc(controls, DialogMessage::Command, c.id);
    ProductionSettingsRecord expected = kDefaultSettings;
    if (c.flag) {
      expected.*c.flag = false;
    } else {
      expected.ColorBits = 16;
    }
    // Compares the whole record, so a click that also changes any other field fails.
    EXPECT_EQ(std::memcmp(&ProductionSettings, &expected, sizeof expected), 0);
    // A second click must restore the defaults exactly.
    StartupDialogProc(controls, DialogMessage::Command, c.id);
    EXPECT_EQ(std::memcmp(&ProductionSettings, &kDefaultSettings, sizeof expected), 0);
  }
  EXPECT_TRUE(controls.calls.empty()) << "a toggle must not touch the controls";
}

TEST_F(StartupDialogTest, TrueColorMakesAnyDepthButThirtyTwoIntoThirtyTwo) {
  const int cases[][2] = {{32, 16}, {16, 32}, {24, 32}, {0, 32}};
  // Nothing is reset between cases; each case sets ColorBits itself, and 0 and 24 both become 32.
  for (const auto& c : cases) {
    ProductionSettings.ColorBits = c[0];
    StartupDialogProc(controls, DialogMessage::Command, kTrueColorCheck);
    EXPECT_EQ(ProductionSettings.ColorBits, c[1]) << "from " << c[0];
  }
}

TEST_F(StartupDialogTest, GoTakesTheSelectedResolutionAndEndsTheDialog) {
  struct GoCase {
    int selection;
    int width, height;
  };
  // Selections -1 and 4 fall outside the four entries and must leave 777 x 555 untouched.
  const GoCase cases[] = {{0, 640, 480},  {1, 800, 600},  {2, 1024, 768},
                          {3, 1280, 960}, {-1, 777, 555}, {4, 777, 555}};
  for (const GoCase& c : cases) {
    SCOPED_TRACE(c.selection);
    ProductionSettings.ScreenWidth = 777;  // shows whether Go! wrote anything
    ProductionSettings.ScreenHeight = 555;
    controls.selection = c.selection;
    controls.calls.clear();
    EXPECT_EQ(StartupDialogProc(controls, DialogMessage::Command, kGoButton), 0);
    EXPECT_EQ(ProductionSettings.ScreenWidth, c.width);
    EXPECT_EQ(ProductionSettings.ScreenHeight, c.height);
    // Every case reads the selection and then ends with 0, even when nothing is written.
    EXPECT_EQ(controls.calls, (std::vector<std::string>{"getsel 50", "end 0"}));
  }
  // Go! leaves the four switches at their defaults.
  EXPECT_TRUE(ProductionSettings.Fullscreen && ProductionSettings.MusicOn &&
              ProductionSettings.PlayRandom && ProductionSettings.ColorBits == 32);
}

TEST_F(StartupDialogTest, CommandsOtherThanClicksAndUnknownIdsChangeNothing) {
  // The high word of wParam is a notification code. Values shifted by 16 carry a nonzero code, so
  // they are not clicks even though the low word names a real control.
  const uintptr_t notClicks[] = {(1u << 16) | kFullscreenCheck,    (6u << 16) | kGoButton,
                                 (1u << 16) | kCancelButton,       kResolutionCombo,
                                 2 /* the Escape key's command */, 0};
  for (uintptr_t wParam : notClicks) {
    StartupDialogProc(controls, DialogMessage::Command, wParam);
  }
  EXPECT_EQ(std::memcmp(&ProductionSettings, &kDefaultSettings, sizeof kDefaultSettings), 0);
  EXPECT_TRUE(controls.calls.empty());
}

TEST_F(StartupDialogTest, CancelAndCloseEndTheDialogAndTheProcessWithStatusZero) {
  // Each EXPECT_EXIT runs its statement in a child process. The child must exit with status 0 and
  // print EndDialog(0) to stderr.
  EXPECT_EXIT(StartupDialogProc(controls, DialogMessage::Command, kCancelButton),
              ::testing::ExitedWithCode(0), "EndDialog\\(0\\)");
  EXPECT_EXIT(StartupDialogProc(controls, DialogMessage::Close, 0), ::testing::ExitedWithCode(0),
              "EndDialog\\(0\\)");
}

// pixels = units * base / units-per-character, rounded to nearest. 143 * 13 / 8 = 232.375 gives
// 232; 5 * 6 / 4 = 7.5 gives 8; 123 * 13 / 8 = 199.875 gives 200.
TEST(DialogUnits, MapToPixelsRoundingToNearest) {
  // A font 6 pixels wide and 13 high: 4 horizontal and 8 vertical units a char.
  const int cases[][4] = {{142, 6, 4, 213}, {143, 13, 8, 232}, {5, 6, 4, 8},
                          {1, 13, 8, 2},    {0, 13, 8, 0},     {123, 13, 8, 200}};
  for (const auto& c : cases) {
    EXPECT_EQ(DialogUnitsToPixels(c[0], c[1], c[2]), c[3]) << c[0] << " units, base " << c[1];
  }
}

// [SECTION] the Windows template

std::string ReadSourceFile(const std::string& relative) {
  // Binary mode keeps any \r, which ParseRc strips. A file that cannot be opened yields an empty
  // string, and that parses to an all-zero RcDialog.
  std::ifstream in(std::string(QUILLHAVEN_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct RcControl {
  std::string keyword, text, style;
  int id, x, y, width, height;
};

// All numbers start at 0, so a missing header shows up as mismatches against the table.
struct RcDialog {
  int resource = 0, x = 0, y = 0, width = 0, height = 0;
  std::string style, caption, font;
  int points = 0;
  std::vector<RcControl> controls;
  std::string iconFile;
};

// Tries each line against the patterns in turn. Control lines are taken only between BEGIN and
// END, and a body line that matches nothing is reported as a failure.
RcDialog ParseRc(const std::string& text) {
  RcDialog dialog;
  // For example "108 DIALOG 0, 0, 186, 95", with exactly four numbers after DIALOG.
  const std::regex header(R"(^(\d+)\s+DIALOG\s+(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\s*$)");
  const std::regex style(R"(^STYLE\s+(.*?)\s*$)");
  const std::regex caption(R"re(^CAPTION\s+"([^"]*)"\s*$)re");
  const std::regex font(R"re(^FONT\s+(\d+),\s*"([^"]*)"\s*$)re");
  // KEYWORD ["text",] id, x, y, width, height [, style]
  const std::regex control(
      R"re(^\s*([A-Z]+)\s+(?:"([^"]*)",\s*)?(-?\d+),\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\s*(?:,\s*(.*?))?\s*$)re");
  const std::regex icon(R"re(^\w+\s+ICON\s+"([^"]+)"\s*$)re");
  std::istringstream lines(text);
  std::string line;
  bool inBody = false;
  std::smatch m;
  while (std::getline(lines, line)) {
    // Files with CRLF line endings would otherwise fail every anchored pattern.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Comment and preprocessor lines are skipped before any matching.
    if (line.rfind("//", 0) == 0 || line.rfind("#", 0) == 0) continue;
    if (std::regex_match(line, m, header)) {
      dialog.resource = std::stoi(m[1]);
      dialog.x = std::stoi(m[2]);
      dialog.y = std::stoi(m[3]);
      dialog.width = std::stoi(m[4]);
      dialog.height = std::stoi(m[5]);
    } else if (std::regex_match(line, m, style)) {
      dialog.style = m[1];
    } else if (std::regex_match(line, m, caption)) {
      dialog.caption = m[1];
    } else if (std::regex_match(line, m, font)) {
      dialog.points = std::stoi(m[1]);
      dialog.font = m[2];
    } else if (line == "BEGIN") {
      inBody = true;
    } else if (line == "END") {
      inBody = false;
    } else if (inBody && std::regex_match(line, m, control)) {
      // Groups 2 and 8 are empty strings when the control has no text or no style. The brace order
      // follows RcControl's fields: the three strings first, then the five numbers.
      dialog.controls.push_back({m[1], m[2], m[8], std::stoi(m[3]), std::stoi(m[4]),
                                 std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7])});
    } else if (std::regex_match(line, m, icon)) {
      dialog.iconFile = m[1];
    } else if (inBody) {
      ADD_FAILURE() << "control line not understood: " << line;
    }
  }
  return dialog;
}

// Gives the rc keyword for each kind. "?" for any other value never matches a parsed keyword.
const char* RcKeyword(DialogControlKind kind) {
  switch (kind) {
    case DialogControlKind::DefaultPushButton:
      return "DEFPUSHBUTTON";
    case DialogControlKind::PushButton:
      return "PUSHBUTTON";
    case DialogControlKind::DropDownCombo:
      return "COMBOBOX";
    case DialogControlKind::AutoCheckBox:
      return "AUTOCHECKBOX";
    case DialogControlKind::StaticLeft:
      return "LTEXT";
    case DialogControlKind::GroupBox:
      return "GROUPBOX";
    case DialogControlKind::StaticCentred:
      return "CTEXT";
  }
  return "?";
}

// Takes the runs of capitals and underscores and sorts them, so neither order nor the | separators
// matter. For example "WS_POPUP | DS_MODALFRAME" gives DS_MODALFRAME, WS_POPUP.
std::vector<std::string> StyleFlags(const std::string& style) {
  std::vector<std::string> flags;
  std::regex flag(R"([A-Z_]+)");
  for (std::sregex_iterator it(style.begin(), style.end(), flag), end; it != end; ++it) {
    flags.push_back(it->str());
  }
  std::sort(flags.begin(), flags.end());
  return flags;
}

TEST(StartupDialogResource, AgreesWithTheFrontEndTableOnEveryControl) {
  const RcDialog rc = ParseRc(ReadSourceFile("resources/quillhaven.rc"));
  EXPECT_EQ(rc.resource, kStartupDialog.resourceId);
  EXPECT_EQ(rc.x, kStartupDialog.x);
  EXPECT_EQ(rc.y, kStartupDialog.y);
  EXPECT_EQ(rc.width, kStartupDialog.width);
  EXPECT_EQ(rc.height, kStartupDialog.height);
  EXPECT_EQ(rc.caption, kStartupDialog.caption);
  EXPECT_EQ(rc.font, kStartupDialog.fontName);
  EXPECT_EQ(rc.points, kStartupDialog.fontPoints);
  EXPECT_EQ(StyleFlags(rc.style),
            (std::vector<std::string>{"DS_MODALFRAME", "WS_CAPTION", "WS_POPUP", "WS_SYSMENU",
                                      "WS_VISIBLE"}));

  // Both sizes must match before indexing, because the controls are compared by position: the i-th
  // template control against the i-th table entry.
  ASSERT_EQ(rc.controls.size(), std::size(kStartupDialogControls));
  for (size_t i = 0; i < rc.controls.size(); ++i) {
    const RcControl& got = rc.controls[i];
    const DialogControl& want = kStartupDialogControls[i];
    SCOPED_TRACE(std::string(want.text) + " #" + std::to_string(i));
    EXPECT_EQ(got.keyword, RcKeyword(want.kind));
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    if (want.kind == DialogControlKind::DropDownCombo) {
      EXPECT_EQ(StyleFlags(got.style),
                (std::vector<std::string>{"CBS_DROPDOWNLIST", "WS_TABSTOP", "WS_VSCROLL"}));
    } else {
      // Every other kind must carry no style in the template.
      EXPECT_EQ(got.style, "") << "extra style on a control the template gives none";
    }
  }
}

TEST(StartupDialogResource, NamesAnIconFileThatIsAnIcon) {
  const RcDialog rc = ParseRc(ReadSourceFile("resources/quillhaven.rc"));
  ASSERT_FALSE(rc.iconFile.empty());
  const std::string icon = ReadSourceFile("resources/" + rc.iconFile);
  // Six bytes cover the reserved, type and count fields of the icon header.
  ASSERT_GE(icon.size(), 6u);
  // ICONDIR: reserved 0, type 1 (icon), at least one image.
  EXPECT_EQ(icon.substr(0, 4), std::string("\0\0\1\0", 4));
  // The image count is little-endian, so bytes 4 and 5 of 0x02 and 0x00 give 2.
  EXPECT_GE(static_cast<unsigned char>(icon[4]) | static_cast<unsigned char>(icon[5]) << 8, 1);
}

}  // namespace
