// PushAttrib/PopAttrib: each group brings back its own state and nothing else.
#include "platform/gles3/fixed_state.h"

#include <gtest/gtest.h>

namespace {

// Every field away from its default.
FixedState Changed() {
  // Every field is moved away from its default so that a pop that misses a field of its group, or
  // touches a field outside it, leaves a difference the comparison sees.
  FixedState s;
  s.color = {0.5f, 0.25f, 0, 0.75f};
  s.texCoord = {2, 3};
  s.normal = {1, 0, 0};
  s.draw.viewport = {1, 2, 128, 128};
  s.matrixMode = GL_PROJECTION;
  s.draw.blend = true;
  s.draw.blendSource = GL_SRC_ALPHA;
  s.draw.blendDestination = GL_ONE;
  s.clearColor = {1, 1, 0, 1};
  s.draw.depthTest = true;
  s.draw.depthFunc = GL_LEQUAL;
  s.draw.depthMask = false;
  s.clearDepth = 0.5f;
  s.draw.cullFace = true;
  s.draw.cullMode = GL_FRONT;
  s.draw.frontFace = GL_CW;
  s.polygonFront = GL_LINE;
  s.polygonBack = GL_POINT;
  s.shadeModel = GL_FLAT;
  s.draw.lineWidth = 3;
  s.pointSize = 4;
  s.texture2D = true;
  s.boundTexture = 7;
  s.generateS = true;
  s.generateT = true;
  s.generateModeS = GL_OBJECT_LINEAR;
  s.generateModeT = GL_OBJECT_LINEAR;
  return s;
}

// One row of the table: a name for test output, the attribute bits to push, and a function
// describing what popping those bits should undo.
struct GroupCase {
  const char* name;
  GLbitfield mask;
  // Applies to a changed state what popping the group should bring back.
  void (*restore)(FixedState& s, const FixedState& saved);
};

// Googletest calls this to show a case by its name rather than by its raw bytes.
void PrintTo(const GroupCase& c, std::ostream* os) {
  *os << c.name;
}

class AttributeGroupTest : public testing::TestWithParam<GroupCase> {};

// Saves the defaults under the case's mask, changes every field, pops, and expects the masked
// groups back at their defaults while every other field keeps its changed value.
TEST_P(AttributeGroupTest, PopRestoresTheGroupAndLeavesTheRest) {
  const FixedState saved;  // the defaults
  FixedState expected = Changed();
  // The expected state is the changed one with only this group's fields put back from the saved
  // defaults.
  GetParam().restore(expected, saved);

  FixedState state = saved;
  AttributeStack stack;
  stack.Push(state, GetParam().mask);
  state = Changed();
  // The pop must write back only what the push recorded under its mask.
  stack.Pop(state);
  EXPECT_EQ(state, expected);
  // One push followed by one pop leaves the stack empty.
  EXPECT_EQ(stack.Size(), 0u);
}

// Some fields sit in two groups: the blend, depth-test, cull and texture switches belong to the
// enable group and also to their own group. The fog and stencil case restores no field at all.
INSTANTIATE_TEST_SUITE_P(
    Table, AttributeGroupTest,
    testing::Values(
        GroupCase{"enable", GL_ENABLE_BIT,
                  [](FixedState& s, const FixedState& o) {
                    // The enable group brings back the on/off switches only, never their
                    // parameters such as blend factors or the depth function.
                    s.draw.blend = o.draw.blend;
                    s.draw.depthTest = o.draw.depthTest;
                    s.draw.cullFace = o.draw.cullFace;
                    s.texture2D = o.texture2D;
                    s.generateS = o.generateS;
                    s.generateT = o.generateT;
                  }},
        GroupCase{"colour_buffer", GL_COLOR_BUFFER_BIT,
                  [](FixedState& s, const FixedState& o) {
                    s.draw.blend = o.draw.blend;
                    s.draw.blendSource = o.draw.blendSource;
                    s.draw.blendDestination = o.draw.blendDestination;
                    s.clearColor = o.clearColor;
                  }},
        GroupCase{"depth_buffer", GL_DEPTH_BUFFER_BIT,
                  [](FixedState& s, const FixedState& o) {
                    s.draw.depthTest = o.draw.depthTest;
                    s.draw.depthFunc = o.draw.depthFunc;
                    s.draw.depthMask = o.draw.depthMask;
                    s.clearDepth = o.clearDepth;
                  }},
        GroupCase{"polygon", GL_POLYGON_BIT,
                  [](FixedState& s, const FixedState& o) {
                    // Shade model is not part of this group; it returns with the lighting bit.
                    s.draw.cullFace = o.draw.cullFace;
                    s.draw.cullMode = o.draw.cullMode;
                    s.draw.frontFace = o.draw.frontFace;
                    s.polygonFront = o.polygonFront;
                    s.polygonBack = o.polygonBack;
                  }},
        GroupCase{"texture", GL_TEXTURE_BIT,
                  [](FixedState& s, const FixedState& o) {
                    s.texture2D = o.texture2D;
                    s.boundTexture = o.boundTexture;
                    s.generateS = o.generateS;
                    s.generateT = o.generateT;
                    s.generateModeS = o.generateModeS;
                    s.generateModeT = o.generateModeT;
                  }},
        GroupCase{"current_viewport_transform", GL_CURRENT_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT,
                  [](FixedState& s, const FixedState& o) {
                    // Three masks are combined in one case: the current colour, texture coordinate
                    // and normal, then the viewport, then the matrix mode.
                    s.color = o.color;
                    s.texCoord = o.texCoord;
                    s.normal = o.normal;
                    s.draw.viewport = o.draw.viewport;
                    s.matrixMode = o.matrixMode;
                  }},
        GroupCase{"lighting_line_point", GL_LIGHTING_BIT | GL_LINE_BIT | GL_POINT_BIT,
                  [](FixedState& s, const FixedState& o) {
                    s.shadeModel = o.shadeModel;
                    s.draw.lineWidth = o.draw.lineWidth;
                    s.pointSize = o.pointSize;
                  }},
        // What the show pushes: every group of GL 1.1.
        GroupCase{"all_groups", 0xFFFFF, [](FixedState& s, const FixedState& o) { s = o; }},
        GroupCase{"groups_with_nothing_kept", GL_FOG_BIT | GL_STENCIL_BUFFER_BIT,
                  [](FixedState&, const FixedState&) {}}));

TEST(AttributeStack, NestedPushesPopInReverseOrder) {
  FixedState state;
  AttributeStack stack;
  // The outer push saves the default blend source, and the inner push at the next step saves
  // GL_SRC_ALPHA.
  stack.Push(state, GL_COLOR_BUFFER_BIT);
  state.draw.blendSource = GL_SRC_ALPHA;
  stack.Push(state, GL_COLOR_BUFFER_BIT);
  state.draw.blendSource = GL_ZERO;
  stack.Pop(state);
  EXPECT_EQ(state.draw.blendSource, static_cast<GLenum>(GL_SRC_ALPHA));
  // The outer pop restores the default, which is GL_ONE according to this expectation.
  stack.Pop(state);
  EXPECT_EQ(state.draw.blendSource, static_cast<GLenum>(GL_ONE));
  // An extra pop changes nothing.
  state.draw.blendSource = GL_DST_COLOR;
  // The stack is already empty here, so this pop has nothing to restore.
  stack.Pop(state);
  EXPECT_EQ(state.draw.blendSource, static_cast<GLenum>(GL_DST_COLOR));
}

}  // namespace
