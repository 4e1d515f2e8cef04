/*
 * Checks that a SkippedDrawing, for as long as it is in scope, lets GL state calls through to the
 * GL beneath it, drops the calls that draw, clear or touch pixels, and holds back the current
 * colour, normal and texture coordinate. When it goes out of scope the last of each held value is
 * handed over once and the gl table reaches the recording GL again. Each case pairs a call
 * sequence with the exact calls the recording log must show.
 */
#include "runtime/skipped_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gl.h"
#include "platform/fake/recording_gl.h"

namespace {

// GL calls made while drawing is skipped, and what reaches the GL under it
// (the recording GL) once the skipping has ended.
struct SkipCase {
  const char* what;
  void (*calls)();
  std::vector<std::string> reached;
};

const SkipCase kCases[] = {
    {"state passes, pixels are dropped",
     [] {
       gl.MatrixMode(GL_PROJECTION);
       gl.Enable(GL_TEXTURE_2D);
       // A clear outside Begin and End is dropped all the same.
       gl.Clear(GL_COLOR_BUFFER_BIT);
       gl.Begin(GL_QUADS);
       gl.Vertex2f(1, 2);
       gl.Vertex3f(1, 2, 3);
       const GLfloat v[3] = {4, 5, 6};
       gl.Vertex3fv(v);
       gl.Vertex3d(7, 8, 9);
       gl.End();
       gl.CallList(3);
       gl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 10, 0, 256, 256);
       gl.Finish();
       gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
     },
     {"glMatrixMode(5889)", "glEnable(3553)", "glBlendFunc(770, 1)"}},
    {"the last of each current value, through its own entry point, once at the end",
     [] {
       gl.Color4f(0.25f, 0.5f, 0.75f, 1);
       gl.Normal3f(1, 0, 0);
       gl.TexCoord2f(0, 1);
       gl.Color4d(0.1, 0.2, 0.3, 0.4);
       const GLfloat n[3] = {0, 0, 1};
       gl.Normal3fv(n);
       gl.TexCoord2f(0.5f, 0.25f);
       gl.Color3f(1, 0.5f, 0);
       // The translation reaches the log at once; the colour, normal and texture coordinate come
       // after it, each the last value set, so Color3f wins over the earlier Color4d.
       gl.Translatef(0, 0, -3);
     },
     {"glTranslatef(0, 0, -3)", "glColor3f(1, 0.5, 0)", "glNormal3f(0, 0, 1)",
      "glTexCoord2f(0.5, 0.25)"}},
    {"a double colour keeps its precision",
     [] { gl.Color4d(0.1, 0.2, 0.3, 0.4); },
     {"glColor4d(0.1, 0.2, 0.3, 0.4)"}},
    {"the attribute stack saves and restores the values set before it",
     [] {
       gl.Color4f(1, 0, 0, 1);
       // The pending colour is handed over before the push and the ones set inside before the pop,
       // so the stack saves and restores the values actually set.
       gl.PushAttrib(GL_CURRENT_BIT);
       gl.Color4f(0, 1, 0, 1);
       gl.TexCoord2f(1, 1);
       gl.PopAttrib();
       gl.Color4f(0, 0, 1, 1);
     },
     {"glColor4f(1, 0, 0, 1)", "glPushAttrib(1)", "glColor4f(0, 1, 0, 1)", "glTexCoord2f(1, 1)",
      "glPopAttrib()", "glColor4f(0, 0, 1, 1)"}},
    {"nothing set, nothing handed over",
     [] {
       // An empty Begin and End pair leaves nothing behind, and no current value was set to hand
       // over.
       gl.Begin(GL_LINES);
       gl.End();
     },
     {}},
};

class SkippedDrawingTest : public testing::TestWithParam<SkipCase> {
 protected:
  void SetUp() override {
    RecordingGl::Install();
    RecordingGl::Clear();
  }
};

TEST_P(SkippedDrawingTest, PassesStateDropsPixelsAndHandsOverTheCurrentValues) {
  const SkipCase& c = GetParam();
  {
    SkippedDrawing skipped;
    // The block ends here so the destructor runs before the log is read.
    c.calls();
  }
  std::vector<std::string> reached;
  for (const GlCall& call : RecordingGl::Log()) reached.push_back(call.ToString());
  EXPECT_EQ(reached, c.reached);

  // The table is the recording one again.
  RecordingGl::Clear();
  gl.Begin(GL_QUADS);
  gl.Color4f(1, 1, 1, 1);
  // Begin is logged too, which it would not be while skipping.
  EXPECT_EQ(RecordingGl::Log().size(), 2u);
}

// Test names may hold only letters, digits and underscores, so everything else in the description
// is dropped.
INSTANTIATE_TEST_SUITE_P(Calls, SkippedDrawingTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SkipCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

}  // namespace
