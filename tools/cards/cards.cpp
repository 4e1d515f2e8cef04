// cards: renders a text card (light text on black) to a picture, for the
// show's loading picture, credits and greetings. A card file is a list of
// directives, one a line; style directives apply to the text lines after
// them:
//
//   size 256 256         canvas in pixels (first line)
//   font PATH            a TrueType font
//   pixels 26            glyph height (the font's em) in pixels
//   squash 0.625         vertical scale of the glyphs (cards shown stretched), up to 16
//   color ffd080         text colour, hex RGB
//   background 101828    canvas colour at the top; ...
//   fade 000000          ... blending towards this colour at the bottom
//   pitch 40             distance from one line's top to the next
//   top 8                where the next line starts, in pixels from the top
//   text Some words      one line (UTF-8), centred
//   skip 12              extra space before the next line
//
// Lines whose first word is # are comments.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/arguments.h"
#include "tools/common/files.h"
#include "tools/common/picture.h"

namespace {

// Code points of a UTF-8 line; a malformed byte stands for itself.
std::vector<char32_t> DecodeUtf8(const std::string& text) {
  std::vector<char32_t> points;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
    bool ok = i + static_cast<size_t>(extra) < text.size() + (extra == 0 ? 1 : 0);
    for (int k = 1; ok && k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      ok = (next & 0xC0) == 0x80;
      point = (point << 6) | (next & 0x3F);
    }
    if (!ok) {
      points.push_back(lead);
      ++i;
      continue;
    }
    points.push_back(point);
    i += static_cast<size_t>(extra) + 1;
  }
  return points;
}

// The largest card text read.
constexpr size_t kMaxCardBytes = size_t{1} << 20;
// The most a glyph is stretched; FreeType takes the factor in 16.16 bits.
constexpr double kMaxSquash = 16;

// Whole pixels of a position. One far off the canvas (top 1e300, a NaN
// from skips of both signs) stays far off it, within int, so that adding a
// glyph's offsets cannot overflow.
int ToPixel(double position) {
  constexpr int kFar = 1 << 24;
  if (!(position > -kFar)) return -kFar;
  if (position > kFar) return kFar;
  return static_cast<int>(std::lround(position));
}

struct Rgb {
  int r = 255, g = 255, b = 255;
};

bool ParseColor(const std::string& hex, Rgb& color) {
  if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return false;
  }
  const unsigned long value = std::stoul(hex, nullptr, 16);
  color = {static_cast<int>(value >> 16 & 255), static_cast<int>(value >> 8 & 255),
           static_cast<int>(value & 255)};
  return true;
}

class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), rgb_(width * height * 3) {}

  void Gradient(Rgb top, Rgb bottom) {
    for (int y = 0; y < height_; ++y) {
      const double f = height_ > 1 ? static_cast<double>(y) / (height_ - 1) : 0;
      const int c[3] = {static_cast<int>(std::lround(top.r + (bottom.r - top.r) * f)),
                        static_cast<int>(std::lround(top.g + (bottom.g - top.g) * f)),
                        static_cast<int>(std::lround(top.b + (bottom.b - top.b) * f))};
      for (int x = 0; x < width_; ++x) {
        for (int k = 0; k < 3; ++k) rgb_[(y * width_ + x) * 3 + k] = static_cast<uint8_t>(c[k]);
      }
    }
  }

  // Blends colour over the canvas with coverage 0..255.
  void Blend(int x, int y, int coverage, Rgb color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
    uint8_t* p = &rgb_[(y * width_ + x) * 3];
    const int c[3] = {color.r, color.g, color.b};
    for (int k = 0; k < 3; ++k)
      p[k] = static_cast<uint8_t>((p[k] * (255 - coverage) + c[k] * coverage + 127) / 255);
  }

  int width() const { return width_; }

  tools::Picture ToPicture() const { return {width_, height_, 3, rgb_, false}; }

 private:
  int width_, height_;
  std::vector<uint8_t> rgb_;
};

struct Style {
  std::string font;
  int pixels = 24;
  double squash = 1.0;
  double pitch = 0;  // 0: one line height
  Rgb color;
};

class Card {
 public:
  explicit Card(FT_Library library) : library_(library) {}
  ~Card() {
    if (face_) FT_Done_Face(face_);
  }

  // The card's picture; false with a message when a line cannot be used.
  bool Run(std::istream& in, tools::Picture& picture, std::string& error) {
    std::string line;
    Rgb top{0, 0, 0}, bottom{0, 0, 0};
    bool painted = false;
    for (int number = 1; std::getline(in, line); ++number) {
      std::istringstream words(line);
      std::string key;
      if (!(words >> key) || key[0] == '#') continue;
      std::string rest;
      std::getline(words >> std::ws, rest);
      std::istringstream args(rest);
      bool ok = true;
      if (key == "size") {
        int w = 0, h = 0;
        ok = static_cast<bool>(args >> w >> h) && w > 0 && h > 0 && w <= 4096 && h <= 4096;
        if (ok) canvas_.emplace(w, h);  // a later size starts the card afresh
      } else if (key == "font") {
        style_.font = rest;
        ok = LoadFont(error);
      } else if (key == "pixels") {
        ok = static_cast<bool>(args >> style_.pixels) && style_.pixels > 0;
      } else if (key == "squash") {
        ok = static_cast<bool>(args >> style_.squash) && style_.squash > 0 &&
             style_.squash <= kMaxSquash;
      } else if (key == "pitch") {
        ok = static_cast<bool>(args >> style_.pitch) && style_.pitch >= 0;
      } else if (key == "top") {
        ok = static_cast<bool>(args >> y_);
      } else if (key == "skip") {
        double skip = 0;
        ok = static_cast<bool>(args >> skip);
        y_ += skip;
      } else if (key == "color") {
        ok = ParseColor(rest, style_.color);
      } else if (key == "background") {
        ok = ParseColor(rest, top);
        bottom = top;
      } else if (key == "fade") {
        ok = ParseColor(rest, bottom);
      } else if (canvas_ && face_ && key == "text") {
        if (!painted) canvas_->Gradient(top, bottom);
        painted = true;
        ok = DrawLine(rest, error);
      } else {
        ok = false;
      }
      if (!ok) {
        if (error.empty())
          error = "line " + std::to_string(number) + ": cannot use \"" + line + "\"";
        return false;
      }
    }
    if (!canvas_) {
      error = "no size given";
      return false;
    }
    if (!painted) canvas_->Gradient(top, bottom);
    picture = canvas_->ToPicture();
    return true;
  }

 private:
  bool LoadFont(std::string& error) {
    if (face_) FT_Done_Face(face_);
    face_ = nullptr;
    if (FT_New_Face(library_, style_.font.c_str(), 0, &face_) != 0) {
      error = "cannot load font " + style_.font;
      return false;
    }
    return true;
  }

  // Lays the line out once to measure it, then draws it centred.
  bool DrawLine(const std::string& text, std::string& error) {
    if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(style_.pixels)) != 0) {
      error = "font cannot be set to " + std::to_string(style_.pixels) + " pixels";
      return false;
    }
    FT_Matrix squash{0x10000, 0, 0, static_cast<FT_Fixed>(std::lround(style_.squash * 0x10000))};
    FT_Set_Transform(face_, &squash, nullptr);
    const double ascent = face_->size->metrics.ascender / 64.0 * style_.squash;
    const double lineHeight = face_->size->metrics.height / 64.0 * style_.squash;
    const std::vector<char32_t> points = DecodeUtf8(text);
    double width = 0;
    for (char32_t c : points) {
      if (FT_Load_Char(face_, c, FT_LOAD_DEFAULT) == 0) width += face_->glyph->advance.x / 64.0;
    }
    Canvas& canvas = *canvas_;
    double penX = (canvas.width() - width) / 2;
    const int baseline = ToPixel(y_ + ascent);
    for (char32_t c : points) {
      if (FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot glyph = face_->glyph;
      const FT_Bitmap& bitmap = glyph->bitmap;
      const int left = ToPixel(penX) + glyph->bitmap_left;
      const int top = baseline - glyph->bitmap_top;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        for (unsigned col = 0; col < bitmap.width; ++col) {
          canvas.Blend(left + static_cast<int>(col), top + static_cast<int>(row),
                       bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col],
                       style_.color);
        }
      }
      penX += glyph->advance.x / 64.0;
    }
    y_ += style_.pitch > 0 ? style_.pitch : lineHeight;
    return true;
  }

  FT_Library library_;
  FT_Face face_ = nullptr;
  std::optional<Canvas> canvas_;
  Style style_;
  double y_ = 0;
};

const char* const kHelp =
    "usage: cards CARD OUT\n"
    "\n"
    "Renders a text card file (directives: size, font, pixels, squash, color,\n"
    "background, fade, pitch, top, skip, text; see tools/cards/cards.cpp) to a\n"
    "picture: PNG or binary PPM by OUT's extension. '-' as CARD reads standard\n"
    "input, as OUT writes PNG to standard output. An existing OUT is replaced only\n"
    "once the new file is complete; it may not be CARD.\n"
    "\n"
    "  -h, --help  this text\n"
    "  --version   the version\n";

int Run(const std::vector<std::string>& words) {
  const tools::Arguments arguments = tools::ParseArguments(words, {});
  tools::ExpectOperands(arguments, 2, "cards takes CARD and OUT");
  const std::string& cardName = arguments.operands[0];
  const std::string& out = arguments.operands[1];
  tools::RequireExtension(out, {"png", "ppm"});
  tools::RefuseSameFile(cardName, out);
  const std::vector<uint8_t> text = tools::ReadInput(cardName, kMaxCardBytes, "a card");
  std::istringstream in(std::string(text.begin(), text.end()));
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) throw tools::ToolError("cannot start the font renderer");
  std::string error;
  tools::Picture picture;
  bool ok;
  {
    Card card(library);
    ok = card.Run(in, picture, error);
  }
  FT_Done_FreeType(library);
  if (!ok) throw tools::ToolError(cardName + ": " + error);
  tools::WritePicture(out, picture);
  return tools::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::RunTool({"cards", kHelp, "the card could not be read, rendered or written"}, argc,
                        argv, Run);
}
