// The spinning tube: tumbling from absolute time, the tapered picture tube
// and the wire tube with its polygon modes.
#include "tests/support/scene_world.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct TubeCase {
  int32_t ms;
  float bass;   // Spectrum[5]: picture tube half-length 1.05 + bass
  float bin10;  // Spectrum[10]: wire tube radius 1 + bin10
  int picture;  // CurrentPicture
  // Expected rotations; the cases use ms / 100, ms / 200 and ms / 300.
  double angleX, angleY, angleZ;
};

// Builds the whole expected log of one frame. The picture strip starts at the top of the circle
// (0, 1) with its first pair at z = ±0.7, then takes 40 steps of 9° at z = ±h, where h = 1.05 +
// bass. Each vertex's texture coordinate equals its (sin, cos), and kPicture01 + picture - 1 names
// the bound picture.
std::vector<Call> TubeCalls(const TubeCase& c) {
  std::vector<Call> calls = {{"glLoadIdentity", {}},
                             {"glTranslatef", {0, 0, -4}},
                             {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
                             {"glRotatef", {c.angleX, 1, 0, 0}},
                             {"glRotatef", {c.angleY, 0, 1, 0}},
                             {"glRotatef", {c.angleZ, 0, 0, 1}},
                             {"glEnable", {GL_TEXTURE_2D}},
                             {"glBindTexture", {GL_TEXTURE_2D, kPicture01 + c.picture - 1.0}},
                             {"glColor4f", {1, 1, 1, 0.8}},
                             {"glBegin", {GL_TRIANGLE_STRIP}},
                             {"glTexCoord2f", {0, 1}},
                             {"glVertex3f", {0, 1, 0.7}},
                             {"glTexCoord2f", {0, 1}},
                             {"glVertex3f", {0, 1, -0.7}}};
  const double h = 1.05 + c.bass;
  for (int i = 1; i <= 40; ++i) {
    const double sa = std::sin(2 * kPi * i / 40), ca = std::cos(2 * kPi * i / 40);
    calls.push_back({"glTexCoord2f", {sa, ca}});
    calls.push_back({"glVertex3f", {sa, ca, h}});
    calls.push_back({"glTexCoord2f", {sa, ca}});
    calls.push_back({"glVertex3f", {sa, ca, -h}});
  }
  // The wire strip runs from -0.7 to 0.7 at radius 1 + Spectrum[10], with front faces as lines and
  // back faces as points; the frame ends by restoring fill on both faces.
  const double r = 1 + c.bin10;
  calls.insert(calls.end(), {{"glEnd", {}},
                             {"glDisable", {GL_TEXTURE_2D}},
                             {"glPolygonMode", {GL_FRONT, GL_LINE}},
                             {"glPolygonMode", {GL_BACK, GL_POINT}},
                             {"glColor4f", {1, 1, 1, 1}},
                             {"glBegin", {GL_TRIANGLE_STRIP}},
                             {"glVertex3f", {0, r, -0.7}},
                             {"glVertex3f", {0, r, 0.7}}});
  for (int i = 1; i <= 40; ++i) {
    const double sa = std::sin(2 * kPi * i / 40), ca = std::cos(2 * kPi * i / 40);
    calls.push_back({"glVertex3f", {r * sa, r * ca, -0.7}});
    calls.push_back({"glVertex3f", {r * sa, r * ca, 0.7}});
  }
  calls.insert(calls.end(), {{"glEnd", {}}, {"glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL}}});
  return calls;
}

class TubeTest : public SceneWorld, public ::testing::WithParamInterface<TubeCase> {};

TEST_P(TubeTest, DrawsTaperedPictureTubeInsideWireTube) {
  const TubeCase& c = GetParam();
  TubeSetup();
  // Clearing after setup keeps its default-view calls out of the log, and ExpectCalls also checks
  // the total, so any extra call fails.
  RecordingGl::Clear();
  CurrentMs = c.ms;
  Spectrum[5] = c.bass;
  Spectrum[10] = c.bin10;
  CurrentPicture = c.picture;
  TubeRender();
  // The tolerance covers sin and cos; step 40 gives sin 2π, a tiny non-zero value rather than 0.
  ExpectCalls(TubeCalls(c), 1e-6);
}

// 74448 ms gives 744.48, 372.24 and 248.16, because the angles come from absolute time.
INSTANTIATE_TEST_SUITE_P(Frames, TubeTest,
                         ::testing::Values(
                             // Silence: the two tubes coincide radially (radius 1).
                             TubeCase{20369, 0.0f, 0.0f, 1, 203.69, 101.845, 20369.0 / 300},
                             // The second instance continues the tumbling from absolute time.
                             TubeCase{74448, 0.0f, 0.0f, 2, 744.48, 372.24, 248.16},
                             TubeCase{30000, 0.5f, 0.25f, 3, 300, 150, 100}));

}  // namespace
