// Each feature of the GL 1.1 table the show uses, drawn small through the ES
// 3.0 layer and on the GL 1.1 path: the pictures must agree pixel for pixel
// but for rounding at edges. The 1.1 path is Mesa's own fixed pipeline, so a
// wrong split of a quad, a missing or doubled polygon side, a wrong facing,
// texture generation or attribute restore shows as a block of pixels apart.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/gl.h"
#include "tests/gles3/render/two_paths.h"

namespace {

// Pictures are 64 × 64, or 4096 pixels, so kMaxPixelsApart allows about 0.15% of them to differ.
constexpr int kSize = 64;
// Pixels may differ by a few levels where interpolation rounds differently;
// beyond this they count as apart.
constexpr int kLevelTolerance = 3;
// Rasterisation of an edge may fall on the other pixel when a vertex sits on
// a pixel boundary after float rounding: a handful per picture at most.
constexpr int kMaxPixelsApart = 6;
// A fixture must draw something, or agreeing would prove nothing.
constexpr int kMinDrawn = 40;

// Resets both matrices and sets a 60° field of view with aspect 1 to match the square picture. It
// leaves the modelview matrix current, so callers' Translatef and Rotatef move the scene.
void Perspective() {
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  glu.Perspective(60, 1, 0.1, 10);
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
}

// A ring of quads or triangles round the y axis, each corner its own colour.
void Ring(GLenum mode, int segments, float radius, float halfHeight) {
  gl.Begin(mode);
  // Runs segments + 1 times, so the last pair of vertices repeats the first (a = 2π) and closes
  // the ring; e.g. 10 segments give 22 vertices, which make 10 quads in a quad strip.
  for (int i = 0; i <= segments; ++i) {
    const double a = 2 * std::numbers::pi * i / segments;
    const auto x = static_cast<float>(radius * std::cos(a));
    const auto z = static_cast<float>(radius * std::sin(a));
    // The top vertex's colour follows its place round the ring and the bottom one is a fixed
    // green, both at alpha 0.6 so blending shows. s runs from 0 to 1 round the ring, and t is 0 at
    // the top and 1 at the bottom.
    gl.Color4f(0.5f + 0.5f * x / radius, 0.4f, 0.5f + 0.5f * z / radius, 0.6f);
    gl.TexCoord2f(static_cast<float>(i) / segments, 0);
    gl.Vertex3f(x, halfHeight, z);
    gl.Color4f(0.2f, 0.9f, 0.3f, 0.6f);
    gl.TexCoord2f(static_cast<float>(i) / segments, 1);
    gl.Vertex3f(x, -halfHeight, z);
  }
  gl.End();
}

void TumbleRing() {
  Perspective();
  // Moves the ring 3 units away, inside Perspective's 0.1 to 10 depth range, and tilts it 35°
  // about the axis (1, 0.3, 0) so it is not seen edge-on.
  gl.Translatef(0, 0, -3);
  gl.Rotatef(35, 1, 0.3f, 0);
}

// A 16 x 16 texture of coloured cells, uploaded in the given layout.
GLuint CellTexture(GLenum format, bool mipmapped) {
  uint8_t pixels[16 * 16 * 4];
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = &pixels[(y * 16 + x) * 4];
      // Byte 0 ramps with x and byte 2 with y in steps of 16, byte 1 alternates 40 and 240 in 4 ×
      // 4 cells, and byte 3 falls from 255 to 135 across x; e.g. (5, 9) lies in cell (1, 2), an
      // odd sum, so byte 1 is 240.
      p[0] = static_cast<uint8_t>(x * 16);
      p[1] = static_cast<uint8_t>(((x / 4 + y / 4) % 2) * 200 + 40);
      p[2] = static_cast<uint8_t>(y * 16);
      p[3] = static_cast<uint8_t>(255 - x * 8);
    }
  }
  GLuint texture = 0;
  gl.GenTextures(1, &texture);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  // The filters match what UploadCalls expects of a Texture; without mipmaps the minifying filter
  // has to be a non-mipmap one, or the single level would leave the texture incomplete.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                   mipmapped ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mipmapped ? GL_NEAREST : GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  if (mipmapped) {
    // format says how the source bytes are ordered, and BGRA swaps bytes 0 and 2; the stored
    // texture has four components either way.
    glu.Build2DMipmaps(GL_TEXTURE_2D, 4, 16, 16, format, GL_UNSIGNED_BYTE, pixels);
  } else {
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, format, GL_UNSIGNED_BYTE, pixels);
  }
  // The texture is left bound, and the fixtures that call this never bind it again.
  return texture;
}

struct Fixture {
  const char* name;
  void (*draw)();
};

void PrintTo(const Fixture& f, std::ostream* os) {
  *os << f.name;
}

// Each draw runs in a fresh context from RenderWith, so it starts from default GL state. The
// lambdas capture nothing, which lets them convert to the plain function pointer Fixture holds.
const Fixture kFixtures[] = {
    {"smooth_quads_with_depth",
     [] {
       gl.Enable(GL_DEPTH_TEST);
       gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
       gl.Begin(GL_QUADS);
       // The comma operator keeps each colour on the same line as the vertex it colours.
       gl.Color3f(1, 0, 0), gl.Vertex3f(-0.8f, -0.8f, 0.2f);
       gl.Color3f(0, 1, 0), gl.Vertex3f(0.6f, -0.7f, 0.2f);
       gl.Color3f(0, 0, 1), gl.Vertex3f(0.7f, 0.5f, 0.2f);
       gl.Color3f(1, 1, 1), gl.Vertex3f(-0.6f, 0.8f, 0.2f);
       // Behind the first where they overlap.
       gl.Color4d(0.9, 0.8, 0.1, 1), gl.Vertex3d(-0.2, -0.2, 0.5);
       gl.Vertex3d(0.95, -0.2, 0.5), gl.Vertex3d(0.95, 0.95, 0.5), gl.Vertex3d(-0.2, 0.95, 0.5);
       gl.End();
     }},
    {"wire_quad_strip_added_up",
     [] {
       // Shared sides are drawn once per quad: with additive blending a
       // side drawn once too few or too many changes its brightness.
       TumbleRing();
       gl.Enable(GL_BLEND);
       // Additive blending adds 0.6 of each line's colour, so a side drawn twice comes out
       // brighter than a side drawn once.
       gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
       gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
       Ring(GL_QUAD_STRIP, 10, 1, 0.6f);
     }},
    {"front_lines_back_points",
     [] {
       TumbleRing();
       gl.PolygonMode(GL_FRONT, GL_LINE);
       // Front faces are drawn as outlines and back faces as corner points, so a wrong facing
       // changes how a face looks.
       gl.PolygonMode(GL_BACK, GL_POINT);
       Ring(GL_TRIANGLE_STRIP, 14, 1, 0.7f);
     }},
    {"culling_and_winding",
     [] {
       // Back faces are culled by default and counter-clockwise faces are the front ones, so only
       // the left triangle of this pair survives; after FrontFace(GL_CW) the second pair keeps its
       // right triangle instead.
       gl.Enable(GL_CULL_FACE);
       gl.Begin(GL_TRIANGLES);
       gl.Color3f(1, 0.5f, 0);
       gl.Vertex2f(-0.9f, -0.9f), gl.Vertex2f(-0.1f, -0.9f), gl.Vertex2f(-0.5f, -0.1f);  // ccw
       gl.Vertex2f(0.1f, -0.9f), gl.Vertex2f(0.5f, -0.1f), gl.Vertex2f(0.9f, -0.9f);     // cw
       gl.End();
       gl.FrontFace(GL_CW);
       gl.Color3f(0, 0.5f, 1);
       gl.Begin(GL_TRIANGLES);
       gl.Vertex2f(-0.9f, 0.1f), gl.Vertex2f(-0.1f, 0.1f), gl.Vertex2f(-0.5f, 0.9f);  // ccw
       gl.Vertex2f(0.1f, 0.1f), gl.Vertex2f(0.5f, 0.9f), gl.Vertex2f(0.9f, 0.1f);     // cw
       gl.End();
       // Culled polygons in line mode draw no sides; lines are never culled.
       gl.CullFace(GL_FRONT_AND_BACK);
       gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
       gl.Begin(GL_QUADS);
       gl.Vertex2f(-1, -1), gl.Vertex2f(1, -1), gl.Vertex2f(1, 1), gl.Vertex2f(-1, 1);
       gl.End();
       gl.Begin(GL_LINES);
       gl.Vertex2f(-1, 0), gl.Vertex2f(1, 0.05f);
       gl.End();
     }},
    {"eye_linear_texgen_mipmapped_bgra",
     [] {
       CellTexture(GL_BGRA_EXT, true);
       gl.Enable(GL_TEXTURE_2D);
       // Eye-linear is the default generation mode, so s and t come from the vertices' eye
       // positions and replace the coordinates that Ring gives.
       gl.Enable(GL_TEXTURE_GEN_S);
       gl.Enable(GL_TEXTURE_GEN_T);
       TumbleRing();
       Ring(GL_QUAD_STRIP, 16, 1, 0.8f);
     }},
    {"object_linear_texgen",
     [] {
       CellTexture(GL_RGBA, false);
       gl.Enable(GL_TEXTURE_2D);
       gl.Enable(GL_TEXTURE_GEN_S);
       // Only s is generated, from object coordinates; t still comes from Ring's TexCoord2f.
       gl.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
       TumbleRing();
       Ring(GL_TRIANGLE_STRIP, 16, 1, 0.8f);
     }},
    {"rgb_texture_modulated_and_blended",
     [] {
       uint8_t rgb[8 * 8 * 3];
       // 8 × 8 pixels of 3 bytes each: a row is 24 bytes, a multiple of the default unpack
       // alignment of 4, so the rows are read without padding.
       for (int i = 0; i < 8 * 8; ++i) {
         rgb[i * 3] = static_cast<uint8_t>(i * 4);
         rgb[i * 3 + 1] = static_cast<uint8_t>(255 - i * 3);
         rgb[i * 3 + 2] = static_cast<uint8_t>((i % 3) * 120);
       }
       GLuint texture = 0;
       gl.GenTextures(1, &texture);
       gl.BindTexture(GL_TEXTURE_2D, texture);
       // The default minifying filter uses mipmaps, which this single-level texture lacks; NEAREST
       // for both keeps the texture complete and shows each texel unfiltered.
       gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
       gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
       gl.TexImage2D(GL_TEXTURE_2D, 0, 3, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
       gl.ClearColor(0.1f, 0.3f, 0.6f, 0);
       gl.Clear(GL_COLOR_BUFFER_BIT);
       gl.Enable(GL_BLEND);
       // The default texture environment modulates the texture by the colour, and an RGB texture
       // has alpha 1, so the quad is blended at the colour's 0.6.
       gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
       gl.Enable(GL_TEXTURE_2D);
       gl.Color4f(1, 0.7f, 0.5f, 0.6f);
       gl.Begin(GL_QUADS);
       gl.TexCoord2f(0, 0), gl.Vertex2f(-0.9f, -0.8f);
       gl.TexCoord2f(1, 0), gl.Vertex2f(0.8f, -0.9f);
       gl.TexCoord2f(1, 1), gl.Vertex2f(0.9f, 0.9f);
       gl.TexCoord2f(0, 1), gl.Vertex2f(-0.8f, 0.7f);
       gl.End();
     }},
    {"display_list_replayed_under_two_matrices",
     [] {
       const GLuint list = gl.GenLists(1);
       // Rotatef is compiled into the list, so each replay turns the current matrix a further 20°
       // before drawing the ring.
       gl.NewList(list, GL_COMPILE);
       gl.Rotatef(20, 0, 0, 1);
       Ring(GL_TRIANGLE_STRIP, 12, 0.8f, 0.4f);
       gl.EndList();
       // Compiling draws nothing.
       TumbleRing();
       gl.PushMatrix();
       gl.Translatef(-0.6f, 0, 0);
       gl.CallList(list);
       // The pop throws away the first replay's rotation; the second replay rotates on top of the
       // new translation.
       gl.PopMatrix();
       gl.Translatef(0.6f, 0.3f, -1);
       // Polygon mode is not stored in the list, so the second replay draws the ring as lines.
       gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
       gl.CallList(list);
     }},
    {"list_compiled_while_more_names_are_reserved",
     [] {
       // Reserving names is not compiled; it may move the lists, and the
       // one being compiled must still receive the rest of its calls.
       const GLuint list = gl.GenLists(1);
       gl.NewList(list, GL_COMPILE);
       gl.Rotatef(20, 0, 0, 1);
       const GLuint more = gl.GenLists(64);
       Ring(GL_QUAD_STRIP, 12, 0.8f, 0.4f);
       gl.EndList();
       TumbleRing();
       gl.CallList(list);
       gl.DeleteLists(more, 64);
     }},
    {"terrain_strips_in_a_list_filled_then_wired",
     [] {
       // Rows of triangle strips as the height mesh compiles them, drawn
       // culled and filled, then as lines over themselves.
       const GLuint list = gl.GenLists(1);
       gl.NewList(list, GL_COMPILE);
       for (int row = 0; row < 6; ++row) {
         gl.Begin(GL_TRIANGLE_STRIP);
         // Each step emits the next row's vertex and then this row's; 7 columns give 14 vertices,
         // or 12 triangles per row.
         for (int column = 0; column <= 6; ++column) {
           // For example, row 1, column 0 is 0.3 · sin 1.3 ≈ 0.29 high.
           const auto height = [](int r, int c) { return 0.3f * std::sin(1.3f * r + 0.7f * c); };
           gl.Normal3f(0, 1, 0);
           gl.TexCoord2f(1, 1);
           gl.Vertex3f(column - 3.0f, height(row + 1, column), row + 1 - 3.0f);
           gl.TexCoord2f(0, 1);
           gl.Vertex3f(column - 3.0f, height(row, column), row - 3.0f);
         }
         gl.End();
       }
       gl.EndList();
       // A fresh context starts with identity matrices, so Perspective and LookAt are multiplied
       // straight onto the projection.
       gl.MatrixMode(GL_PROJECTION);
       glu.Perspective(45, 1.33, 0.1, 100);
       glu.LookAt(0, 3, 5, 0, 0, 0, 0, 1, 0);
       gl.MatrixMode(GL_MODELVIEW);
       gl.Enable(GL_BLEND);
       gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
       // A filled pass with culling on, then a faint line pass over the same strips with culling
       // off.
       gl.Enable(GL_CULL_FACE);
       gl.Color4f(0.6f, 0.2f, 0.9f, 0.5f);
       gl.CallList(list);
       gl.Disable(GL_CULL_FACE);
       gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
       gl.Color4f(1, 1, 1, 0.2f);
       gl.CallList(list);
     }},
    {"attributes_pushed_and_popped",
     [] {
       gl.Enable(GL_BLEND);
       gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
       // Any change made up to PopAttrib would alter the rings if it outlived the pop. DepthFunc
       // GL_NEVER would draw nothing, the 8 × 8 viewport would shrink the picture, and blending
       // has to come back on with SRC_ALPHA and ONE.
       gl.PushAttrib(0xFFFFF);
       gl.Disable(GL_BLEND);
       gl.BlendFunc(GL_ZERO, GL_ZERO);
       gl.Enable(GL_DEPTH_TEST);
       gl.DepthFunc(GL_NEVER);
       gl.PolygonMode(GL_FRONT_AND_BACK, GL_POINT);
       gl.Enable(GL_CULL_FACE);
       gl.Viewport(0, 0, 8, 8);
       gl.ShadeModel(GL_FLAT);
       gl.PopAttrib();
       TumbleRing();
       Ring(GL_QUAD_STRIP, 10, 1, 0.6f);
       Ring(GL_QUAD_STRIP, 10, 0.7f, 0.9f);
     }},
    {"screen_copied_into_an_rgba_texture",
     [] {
       // The copy's alpha is the framebuffer's: 1 on a framebuffer without
       // alpha, so the copied picture covers what it is blended over.
       uint8_t blank[32 * 32 * 4] = {};
       GLuint texture = 0;
       gl.GenTextures(1, &texture);
       gl.BindTexture(GL_TEXTURE_2D, texture);
       // 32 × 32 is the lower-left quarter of the 64 × 64 picture, which is where the triangle
       // from −1 to 0 falls and what is copied below.
       gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, blank);
       gl.Enable(GL_BLEND);
       gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
       gl.Begin(GL_TRIANGLES);
       gl.Color4f(1, 0.8f, 0, 0.5f), gl.Vertex2f(-1, -1);
       gl.Color4f(0, 0.8f, 1, 0.5f), gl.Vertex2f(0, -1);
       gl.Color4f(1, 0, 1, 0.5f), gl.Vertex2f(-1, 0);
       gl.End();
       // Linear filters need no mipmap levels, and this texture has none.
       gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
       gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
       // Copies the framebuffer's lower-left 32 × 32 block into level 0 at (0, 0).
       gl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 32, 32);
       gl.ClearColor(0.2f, 0.2f, 0.9f, 0);
       gl.Clear(GL_COLOR_BUFFER_BIT);
       gl.Enable(GL_TEXTURE_2D);
       gl.Color4f(1, 1, 1, 1);
       gl.Begin(GL_QUADS);
       gl.TexCoord2f(0, 0), gl.Vertex2f(-0.5f, -0.5f);
       gl.TexCoord2f(1, 0), gl.Vertex2f(1, -0.5f);
       gl.TexCoord2f(1, 1), gl.Vertex2f(1, 1);
       gl.TexCoord2f(0, 1), gl.Vertex2f(-0.5f, 1);
       gl.End();
     }},
    {"wide_lines_and_large_points",
     [] {
       // A three-wide strip with a colour per vertex, then a one-wide line and five-wide points,
       // to compare widened rasterisation.
       gl.LineWidth(3);
       gl.Begin(GL_LINE_STRIP);
       gl.Color3f(1, 0, 0), gl.Vertex2f(-0.9f, -0.9f);
       gl.Color3f(0, 1, 0), gl.Vertex2f(0.1f, 0.6f);
       gl.Color3f(0, 0, 1), gl.Vertex2f(0.8f, -0.4f);
       gl.End();
       gl.LineWidth(1);
       gl.Begin(GL_LINES);
       gl.Vertex2f(-0.9f, 0.9f), gl.Vertex2f(0.9f, 0.7f);
       gl.End();
       gl.PointSize(5);
       gl.Begin(GL_POINTS);
       gl.Color3f(1, 1, 0), gl.Vertex2f(-0.5f, 0.3f);
       gl.Color3f(0, 1, 1), gl.Vertex2f(0.5f, 0.2f);
       gl.End();
     }},
    {"flat_shading_takes_the_last_vertex",
     [] {
       gl.ShadeModel(GL_FLAT);
       TumbleRing();
       Ring(GL_QUAD_STRIP, 8, 1, 0.5f);
       // Only the modelview is reset; the projection from Perspective still applies, and z = −2
       // lies inside its depth range.
       gl.LoadIdentity();
       gl.Begin(GL_QUADS);
       // With flat shading a quad takes the colour of its fourth vertex, so this quad should come
       // out yellow.
       gl.Color3f(1, 0, 0), gl.Vertex3f(-0.9f, 0.5f, -2);
       gl.Color3f(0, 1, 0), gl.Vertex3f(-0.2f, 0.5f, -2);
       gl.Color3f(0, 0, 1), gl.Vertex3f(-0.2f, 0.9f, -2);
       gl.Color3f(1, 1, 0), gl.Vertex3f(-0.9f, 0.9f, -2);
       gl.End();
     }},
    {"clear_keeps_depth_when_masked",
     [] {
       gl.Enable(GL_DEPTH_TEST);
       gl.ClearDepth(1.0);
       gl.Clear(GL_DEPTH_BUFFER_BIT);
       gl.Color3f(1, 1, 1);
       gl.Begin(GL_QUADS);
       gl.Vertex3f(-0.5f, -0.5f, -0.5f), gl.Vertex3f(0.5f, -0.5f, -0.5f);
       gl.Vertex3f(0.5f, 0.5f, -0.5f), gl.Vertex3f(-0.5f, 0.5f, -0.5f);
       gl.End();
       // The depth mask also applies to Clear, so the clear below clears the colour but keeps the
       // first quad's depth.
       gl.DepthMask(GL_FALSE);
       gl.ClearColor(0.3f, 0, 0, 0);
       gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
       gl.DepthMask(GL_TRUE);
       // Behind the first quad's depth: hidden where it was.
       gl.Color3f(0, 1, 0);
       gl.Begin(GL_QUADS);
       gl.Vertex3f(-0.9f, -0.9f, 0), gl.Vertex3f(0.9f, -0.9f, 0);
       gl.Vertex3f(0.9f, 0.9f, 0), gl.Vertex3f(-0.9f, 0.9f, 0);
       gl.End();
     }},
    {"look_at_with_ortho_overlay",
     [] {
       gl.MatrixMode(GL_PROJECTION);
       gl.LoadIdentity();
       glu.Perspective(50, 1.33, 0.1, 100);
       gl.MatrixMode(GL_MODELVIEW);
       gl.LoadIdentity();
       glu.LookAt(2, 1.5, 3, 0, 0, 0, 0, 1, 0);
       gl.Enable(GL_DEPTH_TEST);
       Ring(GL_QUAD_STRIP, 12, 1, 0.5f);
       gl.Disable(GL_DEPTH_TEST);
       gl.MatrixMode(GL_PROJECTION);
       gl.PushMatrix();
       gl.LoadIdentity();
       // A 640 × 480 ortho projection with y running downwards; with Scalef(2, 1, 1) the quad
       // spans x 40 to 240 and y 20 to 100, and z −99 lies inside the −100 to 100 range.
       gl.Ortho(0, 640, 480, 0, -100, 100);
       gl.MatrixMode(GL_MODELVIEW);
       gl.LoadIdentity();
       gl.Scalef(2, 1, 1);
       gl.Color4f(1, 1, 1, 1);
       gl.Begin(GL_QUADS);
       gl.Vertex3f(20, 20, -99), gl.Vertex3f(120, 20, -99);
       gl.Vertex3f(120, 100, -99), gl.Vertex3f(20, 100, -99);
       gl.End();
       gl.MatrixMode(GL_PROJECTION);
       gl.PopMatrix();
     }},
};

class FixedFunctionTest : public testing::TestWithParam<Fixture> {};

// Renders on the GL 1.1 path first, which must draw at least kMinDrawn pixels, then through the ES
// 3.0 layer, and compares the two pictures.
TEST_P(FixedFunctionTest, DrawsWhatTheGl11PathDraws) {
  std::string error;
  const Picture legacy = RenderWith(HeadlessGl::Legacy, kSize, GetParam().draw, error);
  ASSERT_FALSE(legacy.rgb.empty()) << error;
  const Picture es3 = RenderWith(HeadlessGl::Es3, kSize, GetParam().draw, error);
  ASSERT_FALSE(es3.rgb.empty()) << error;

  EXPECT_GE(DrawnPixels(legacy), kMinDrawn);
  const int apart = PixelsApart(legacy, es3, kLevelTolerance);
  EXPECT_LE(apart, kMaxPixelsApart) << "PSNR " << Psnr(legacy, es3) << " dB";
  if (apart > kMaxPixelsApart) {
    // Both pictures are written to the binary directory only on failure, e.g.
    // gles3-culling_and_winding-legacy.ppm and gles3-culling_and_winding-es3.ppm.
    const std::string stem = std::string(QUILLHAVEN_BINARY_DIR) + "/gles3-" + GetParam().name;
    WritePpm(stem + "-legacy.ppm", legacy);
    WritePpm(stem + "-es3.ppm", es3);
  }
}

// Each fixture's name becomes its test name, so names must stay unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Features, FixedFunctionTest, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
