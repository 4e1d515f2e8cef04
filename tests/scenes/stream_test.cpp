// The picture stream: spreading in the setup, flight, push and respawn after
// the swap, and the strips with their alphas, texture windows and shear.
#include "tests/support/scene_world.h"

namespace {

// Where a stream's strips live and how they spawn. The buffer is held as the address of the global
// pointer because kSpecs is built once, while SceneWorld::SetUp points the globals at fresh
// buffers for every test. Dereferencing at test time therefore reaches the current buffers.
struct StreamSpec {
  ParticleBuffer** buffer;
  // Strips in use are Items[1..count]; the entry at count + 1 lies outside the stream.
  int count;
  // Upper bound of the RandomInt draws for y and z. After dividing by 100 and subtracting
  // spreadShift, stream A's 70 and 0.35 give -0.35 up to 0.34.
  int spreadDraw;
  long double spreadShift;  // an extended constant, as the scene carries it
  // Scale on Spectrum[203] that is added to x after the swap; stream B at level 0.5 gets 1.2 × 0.5
  // = 0.6.
  double push;
};

// Streams A, B, C, D as the scene describes them.
const StreamSpec kSpecs[4] = {{&ParticlesA, 100, 70, 0.35L, 1.0},
                              {&ParticlesB, 100, 100, 0.5L, 1.2},
                              {&ParticlesC, 100, 200, 1.0L, 2.0},
                              {&ParticlesD, 50, 30, 0.15L, 3.0}};

// y, z, sy, sz as a spawn draws them, in that order.
struct Spawned {
  float y, z, sy, sz;
};
// Replays the four draws of one spawn from the generator's current state, using the same long
// double arithmetic before the float cast, so the results equal the scene's bit for bit. sy and sz
// come from RandomInt(10) / 100, which gives 0 to 0.09.
Spawned DrawSpawn(const StreamSpec& s) {
  Spawned v;
  v.y = static_cast<float>(RandomInt(s.spreadDraw) / 100.0L - s.spreadShift);
  v.z = static_cast<float>(RandomInt(s.spreadDraw) / 100.0L - s.spreadShift);
  v.sy = static_cast<float>(RandomInt(10) / 100.0L);
  v.sz = static_cast<float>(RandomInt(10) / 100.0L);
  return v;
}

// Slot 0 (x) is left to the caller because setup and respawn place it differently; slot 3, the x
// half-size, is fixed at 0.5.
void ExpectSpawned(const Particle& p, const Spawned& v) {
  EXPECT_EQ(p.Slots[1], v.y);
  EXPECT_EQ(p.Slots[2], v.z);
  EXPECT_EQ(p.Slots[3], 0.5f);
  EXPECT_EQ(p.Slots[4], v.sy);
  EXPECT_EQ(p.Slots[5], v.sz);
  EXPECT_GE(v.sy, 0.0f);
  EXPECT_LE(v.sy, 0.09f);
}

using StreamTest = SceneWorld;

// At t = 27130 the angles are 27130 / 400 = 67.825. Each birth is t minus a draw from 0..2999, and
// x = 6 - age / 250, so a strip born 1000 ms ago sits at x = 2.
TEST_F(StreamTest, SetupSpreadsStripsOverTheirPathIndexByIndex) {
  constexpr int32_t t = 27130;
  CurrentMs = t;
  SeedRandom(kSeed);
  StreamSetup();

  EXPECT_EQ(DirtState.Mode, 1);
  EXPECT_EQ(BugState.Mode, 4);
  EXPECT_EQ(SceneOffset[0], 0);
  EXPECT_EQ(SceneOffset[1], 0);
  EXPECT_EQ(SceneOffset[2], -4);
  for (double angle : SceneAngles) EXPECT_DOUBLE_EQ(angle, 67.825);

  // Replay: for each index, A, B and C in turn; then D.
  SeedRandom(kSeed);
  // One strip takes five draws in order: birth, then y, z, sy and sz. The loop nesting below must
  // match the scene's order, or every later comparison is off by a draw.
  auto expectOne = [&](const StreamSpec& s, int i) {
    const Particle& p = (*s.buffer)->Items[i];
    const int32_t birth = t - RandomInt(3000);
    // ASSERT stops at the first divergence, because once the replay is out of step every later
    // value would mismatch too.
    ASSERT_EQ(p.BirthMs, birth) << "stream of count " << s.count << " index " << i;
    EXPECT_EQ(p.Slots[0], static_cast<float>(6 - (t - birth) / 250.0L));
    ExpectSpawned(p, DrawSpawn(s));
  };
  for (int i = 1; i <= 100; ++i) {
    for (int k = 0; k < 3; ++k) expectOne(kSpecs[k], i);
  }
  for (int i = 1; i <= 50; ++i) expectOne(kSpecs[3], i);

  // Entries beyond each stream are left alone.
  for (const StreamSpec& s : kSpecs) {
    const Particle& beyond = (*s.buffer)->Items[s.count + 1];
    EXPECT_EQ(beyond.BirthMs, 0);
    EXPECT_EQ(beyond.Slots[0], 0.0f);
  }
}

// One particle after the swap: alive (x from its age plus the push) or, when
// BirthMs + 3000 is not greater than the time, respawned at x = 6.
struct FlightCase {
  const char* name;
  int stream;  // 0..3 = A..D
  int32_t birth;
  int32_t ms;
  float level203;
  bool respawns;
  double x;  // expected when alive
};

class StreamFlightTest : public SceneWorld, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(StreamFlightTest, AfterSwapMovesOrRespawns) {
  const FlightCase& c = GetParam();
  // Every strip of every stream is young, except the one under test.
  for (const StreamSpec& s : kSpecs) {
    // Strips born at c.ms are alive (c.ms + 3000 > c.ms), so none of them respawns and the probe
    // below counts only the draws of particle 7.
    for (int i = 1; i <= s.count; ++i) (*s.buffer)->Items[i].BirthMs = c.ms;
  }
  const StreamSpec& stream = kSpecs[c.stream];
  Particle& p = (*stream.buffer)->Items[7];
  p.BirthMs = c.birth;
  p.Slots[1] = 0.25f;
  p.Slots[4] = 0.03f;
  CurrentMs = c.ms;
  Spectrum[203] = c.level203;

  SeedRandom(kSeed);
  // Alive cases keep the marker values. A respawn case first takes the spawn's four values, so the
  // probe is the first draw after whatever StreamAfterSwap should have consumed, and reseeding
  // then comparing proves that count exactly.
  Spawned v{0.25f, 0, 0.03f, 0};
  if (c.respawns) v = DrawSpawn(stream);
  const int probe = RandomInt(1 << 30);
  SeedRandom(kSeed);
  StreamAfterSwap();

  EXPECT_EQ(probe, RandomInt(1 << 30)) << "only a respawn draws, four values";
  // After the swap the angles come from the time alone: at 6000 ms they are 120, 60 and 60.
  EXPECT_DOUBLE_EQ(SceneAngles[0], c.ms / 50.0);
  EXPECT_DOUBLE_EQ(SceneAngles[1], c.ms / 100.0);
  EXPECT_DOUBLE_EQ(SceneAngles[2], c.ms / 100.0);
  if (c.respawns) {
    EXPECT_EQ(p.BirthMs, c.ms);
    EXPECT_EQ(p.Slots[0], 6.0f);
    ExpectSpawned(p, v);
  } else {
    EXPECT_EQ(p.BirthMs, c.birth);
    EXPECT_FLOAT_EQ(p.Slots[0], static_cast<float>(c.x));
    EXPECT_EQ(p.Slots[1], 0.25f) << "y changes only at respawn";
    EXPECT_EQ(p.Slots[4], 0.03f);
  }
}

// Born at 1000, a strip's life ends at 4000, so at 3999 it is alive at x = 6 - 2999 / 250 ≈
// -5.996, and at 4000 it respawns. The push cases are 1000 ms old, so x = 2 plus push × 0.5, from
// 2.5 for A to 3.5 for D.
INSTANTIATE_TEST_SUITE_P(
    Particles, StreamFlightTest,
    ::testing::Values(FlightCase{"AliveOneMsBeforeItsEnd", 0, 1000, 3999, 0.0f, false,
                                 6 - 2999 / 250.0},
                      FlightCase{"RespawnsWhenLifeEndsExactly", 0, 1000, 4000, 0.0f, true, 0},
                      FlightCase{"RespawnsWhenOverdue", 2, 1000, 9000, 0.5f, true, 0},
                      FlightCase{"PushA", 0, 5000, 6000, 0.5f, false, 2 + 1.0 * 0.5},
                      FlightCase{"PushB", 1, 5000, 6000, 0.5f, false, 2 + 1.2 * 0.5},
                      FlightCase{"PushC", 2, 5000, 6000, 0.5f, false, 2 + 2.0 * 0.5},
                      FlightCase{"PushD", 3, 5000, 6000, 0.5f, false, 2 + 3.0 * 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

// B's last strip is born at 1000. At 2000 ms with level 1 it sits at 2 + 1.2 = 3.2, and the
// repeated frame gives the same value, so the push does not accumulate. At 2250 with level 0 it is
// back at 6 - 5 = 1.
TEST_F(StreamTest, PushIsMomentaryAndEntriesBeyondStreamsAreNotUpdated) {
  Particle& p = ParticlesB->Items[100];
  p.BirthMs = 1000;
  Particle& beyond = ParticlesD->Items[51];
  // This entry is overdue, so it would have respawned had the loop reached index 51.
  beyond.BirthMs = -10000;  // long overdue, but not part of the stream
  beyond.Slots[0] = 42;
  for (int i = 1; i <= 50; ++i) ParticlesD->Items[i].BirthMs = 2000;

  const struct {
    int32_t ms;
    float level;
    float x;
  } frames[] = {{2000, 1.0f, 6 - 4 + 1.2f}, {2000, 1.0f, 6 - 4 + 1.2f}, {2250, 0.0f, 1.0f}};
  for (const auto& f : frames) {
    CurrentMs = f.ms;
    Spectrum[203] = f.level;
    StreamAfterSwap();
    EXPECT_FLOAT_EQ(p.Slots[0], f.x) << "at " << f.ms;
  }
  EXPECT_EQ(beyond.BirthMs, -10000);
  EXPECT_EQ(beyond.Slots[0], 42.0f);
}

// One strip as drawn: which stream, its particle values, and what GL gets.
struct StripCase {
  const char* name;
  int stream;
  float x, y, z, sx, sy, sz;
  float bass;  // Spectrum[5], the shear of stream C
  double alpha;
  double s0, s1, t0, t1;
  bool shear;
};

class StreamStripTest : public SceneWorld, public ::testing::WithParamInterface<StripCase> {};

// The log starts with a nine-call header, then nine calls per strip: one colour and four
// texture-coordinate/vertex pairs. Streams A, B and C fill the first block one stream after
// another, so strip 5 of C starts at 9 + 9 × (200 + 4) = 1845.
TEST_P(StreamStripTest, DrawsEachStripWithItsAlphaWindowAndShear) {
  const StripCase& c = GetParam();
  const StreamSpec& stream = kSpecs[c.stream];
  const int index = 5;
  float* v = (*stream.buffer)->Items[index].Slots;
  v[0] = c.x, v[1] = c.y, v[2] = c.z, v[3] = c.sx, v[4] = c.sy, v[5] = c.sz;
  Spectrum[5] = c.bass;
  SceneOffset[2] = -4;
  SceneAngles[0] = 10, SceneAngles[1] = 20, SceneAngles[2] = 30;
  CurrentPicture = 3;
  StreamRender();

  ExpectCallsAt(RecordingGl::Log(), 0,
                {{"glLoadIdentity", {}},
                 {"glTranslatef", {0, 0, -4}},
                 {"glRotatef", {10, 1, 0, 0}},
                 {"glRotatef", {20, 0, 1, 0}},
                 {"glRotatef", {30, 0, 0, 1}},
                 {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
                 {"glEnable", {GL_TEXTURE_2D}},
                 {"glBindTexture", {GL_TEXTURE_2D, kPicture03}},
                 {"glBegin", {GL_QUADS}}});
  // Two blocks: 300 strips of A, B, C, then 50 of D on the noise picture,
  // texturing on throughout; the glow pass follows.
  const size_t end1 = IndexOf("glEnd", 0), begin2 = IndexOf("glBegin", 1);
  const size_t end2 = IndexOf("glEnd", 1);
  EXPECT_EQ(end1, 9 + 300 * 9u);
  ExpectCallsAt(
      RecordingGl::Log(), end1,
      {{"glEnd", {}}, {"glBindTexture", {GL_TEXTURE_2D, kNoise}}, {"glBegin", {GL_QUADS}}});
  EXPECT_EQ(end2, begin2 + 1 + 50 * 9u);
  EXPECT_EQ(IndexOf("glCopyTexSubImage2D"), end2 + 4) << "glow pass right after the strips";
  EXPECT_EQ(RecordingGl::Calls("glDisable").size(), 1u) << "only the glow pass switches off";

  const size_t first =
      c.stream < 3 ? 9 + 9 * (100 * c.stream + index - 1) : begin2 + 1 + 9 * (index - 1);
  // Only stream C shears: its bottom edge moves by -bass in x and y and its top edge by +bass,
  // turning the rectangle into a parallelogram while z is untouched.
  const double e = c.shear ? c.bass : 0;
  ExpectCallsAt(RecordingGl::Log(), first,
                {{"glColor4f", {1, 1, 1, c.alpha}},
                 {"glTexCoord2f", {c.s0, c.t0}},
                 {"glVertex3f", {c.x - c.sx - e, c.y - c.sy - e, c.z - c.sz}},
                 {"glTexCoord2f", {c.s1, c.t0}},
                 {"glVertex3f", {c.x + c.sx - e, c.y - c.sy - e, c.z - c.sz}},
                 {"glTexCoord2f", {c.s1, c.t1}},
                 {"glVertex3f", {c.x + c.sx + e, c.y + c.sy + e, c.z + c.sz}},
                 {"glTexCoord2f", {c.s0, c.t1}},
                 {"glVertex3f", {c.x - c.sx + e, c.y + c.sy + e, c.z + c.sz}}},
                1e-6);
}

// Alpha reaches glColor4f unclamped, as the C strip at x = -4 shows with -1. Stream C samples the
// window s 0.7..1, t 0..0.2, and D samples t 0..0.5 of the noise texture.
INSTANTIATE_TEST_SUITE_P(Strips, StreamStripTest,
                         ::testing::Values(StripCase{"AOpaqueAtCentre", 0, 0, 0.25f, -0.125f, 0.5f,
                                                     0.04f, 0.02f, 0.7f, 1, 0, 1, 0, 1, false},
                                           StripCase{"BInvisibleAtEnd", 1, 6, 0, 0, 0.5f, 0.09f,
                                                     0.09f, 0, 0, 0, 1, 0, 1, false},
                                           StripCase{"CShearsWithBass", 2, 2, 0.5f, 0.25f, 0.5f,
                                                     0.05f, 0.01f, 0.25f, 0.5, 0.7, 1, 0, 0.2,
                                                     true},
                                           StripCase{"CNegativeAlphaBeyondRange", 2, -4, 0, 0, 0.5f,
                                                     0, 0, 0, -1, 0.7, 1, 0, 0.2, true},
                                           StripCase{"DNoiseWindow", 3, 3, -0.1f, 0.1f, 0.5f, 0.06f,
                                                     0.08f, 1.0f, 0.75, 0, 1, 0, 0.5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
