// Greetings and credits: the backdrop, the framed picture bobbing with the
// bass, and the cards in front; both run twice under one setup.
#include <cmath>

#include "tests/support/scene_world.h"

namespace {

class ClosingScenes : public SceneWorld {
 protected:
  void SetUp() override {
    SceneWorld::SetUp();
    DirtState.Mode = BugState.Mode = 3;  // a mode no closing scene leaves
  }

  // Replays the card placement from the generator's current state.
  static std::vector<std::array<float, 3>> ExpectedPlaces() {
    std::vector<std::array<float, 3>> places;
    // Each card takes three draws, in x, y, z order. For example, draws of 250, 100 and 25 give
    // (0.5, -1, 0.25).
    for (int i = 1; i <= 20; ++i) {
      const float x = static_cast<float>(RandomInt(400) / 100.0 - 2);
      const float y = static_cast<float>(RandomInt(300) / 100.0 - 2);
      const float z = static_cast<float>(RandomInt(100) / 100.0);
      places.push_back({x, y, z});
    }
    return places;
  }
  static std::vector<std::array<float, 3>> Places() {
    std::vector<std::array<float, 3>> places;
    for (int i = 1; i <= 20; ++i) {
      // Cards are items 1 to 20, and slots 0 to 2 hold the position.
      const float* slots = ParticlesA->Items[i].Slots;
      places.push_back({slots[0], slots[1], slots[2]});
    }
    return places;
  }
};

// The calls of a closing render outside its quads, with the framed picture
// and the card texture it binds.
std::vector<std::string> ClosingCalls(GLuint framed, GLuint card) {
  // The backdrop is drawn in screen space: a 640 x 480 ortho with y growing downward, moved to z
  // 99. The projection is then popped for the two perspective quads, and each of them resets the
  // modelview and moves to (0, -0.3, -4).
  std::vector<std::string> calls = {
      CallText("glMatrixMode", {GL_PROJECTION}),
      CallText("glPushMatrix", {}),
      CallText("glLoadIdentity", {}),
      CallText("glOrtho", {0, 640, 480, 0, -100, 100}),
      CallText("glMatrixMode", {GL_MODELVIEW}),
      CallText("glLoadIdentity", {}),
      CallText("glTranslatef", {0, 0, 99}),
      CallText("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}),
      CallText("glEnable", {GL_TEXTURE_2D}),
      CallText("glBindTexture", {GL_TEXTURE_2D, kPicture00}),
      CallText("glColor4f", {1, 1, 1, 1}),
      CallText("glBegin", {GL_QUADS}),
      CallText("glEnd", {}),
      CallText("glDisable", {GL_TEXTURE_2D}),
      CallText("glMatrixMode", {GL_PROJECTION}),
      CallText("glPopMatrix", {}),
      CallText("glMatrixMode", {GL_MODELVIEW}),
  };
  for (GLuint texture : {framed, card}) {
    for (const auto& text :
         {CallText("glLoadIdentity", {}),
          CallText("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}),
          CallText("glTranslatef", {0, -0.3, -4}), CallText("glColor4f", {1, 1, 1, 1}),
          CallText("glEnable", {GL_TEXTURE_2D}),
          CallText("glBindTexture", {GL_TEXTURE_2D, static_cast<double>(texture)}),
          CallText("glBegin", {GL_QUADS}), CallText("glEnd", {})}) {
      calls.push_back(text);
    }
  }
  calls.push_back(CallText("glDisable", {GL_TEXTURE_2D}));
  return calls;
}

// Backdrop 640 x 500 and the framed picture 2.4 x 2 at depth b.
void ExpectBackdropAndFrame(const std::vector<Primitive>& quads, double b) {
  ASSERT_EQ(quads.size(), 3u);
  // The backdrop is 500 tall, 20 past the 480 screen, with texture t running down with y.
  const double backdrop[4][4] = {{0, 0, 0, 0}, {1, 0, 640, 0}, {1, 1, 640, 500}, {0, 1, 0, 500}};
  // The frame spans x from -1.05 to 1.35 and y from -1 to 1. Its t is flipped, so t = 1 at the
  // bottom edge.
  const double frame[4][4] = {
      {0, 1, -1.05, -1}, {1, 1, 1.35, -1}, {1, 0, 1.35, 1}, {0, 0, -1.05, 1}};
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    ASSERT_EQ(quads[0].vertices.size(), 4u);
    ASSERT_EQ(quads[1].vertices.size(), 4u);
    ExpectTexCoord(quads[0].vertices[c], backdrop[c][0], backdrop[c][1]);
    ExpectVertex(quads[0].vertices[c], backdrop[c][2], backdrop[c][3], 0);
    ExpectTexCoord(quads[1].vertices[c], frame[c][0], frame[c][1]);
    ExpectVertex(quads[1].vertices[c], frame[c][2], frame[c][3], b);
    EXPECT_EQ(quads[1].vertices[c].nz, 1);
  }
}

TEST_F(ClosingScenes, GreetingsSetupPlacesTwentyCards) {
  CurrentMs = 121813;
  GreetingsSetup();
  SeedRandom(kSeed);
  // Replaying from kSeed reproduces the setup's placement, so setup draws from a generator that
  // starts at kSeed.
  EXPECT_EQ(Places(), ExpectedPlaces());
  // Item 21, past the twenty cards, is left at 0.
  EXPECT_EQ(ParticlesA->Items[21].Slots[0], 0);
}

TEST_F(ClosingScenes, GreetingsDrawCardsOnTheCurrentBand) {
  struct Case {
    SceneProc render;
    GLuint card;
    int32_t ms;
    float bass;
    double s, sNext;
  };
  // s is the whole seconds of the clock times 0.156, e.g. 121813 ms gives 121 * 0.156 = 18.876.
  // sNext uses the second before.
  const Case cases[] = {
      {GreetingsRender1, kGreetings1, 121813, 0.6f, 121 * 0.156, 120 * 0.156},
      {GreetingsRender2, kGreetings2, 130218, 1.0f, 130 * 0.156, 129 * 0.156},
  };
  GreetingsSetup();
  float* card1 = ParticlesA->Items[1].Slots;
  // Pinning card 1 at (0.5, -1, 0.25) gives it known corners: x from -0.5 to 1.5 and y from -1.25
  // to -0.75.
  card1[0] = 0.5f, card1[1] = -1, card1[2] = 0.25f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    CurrentMs = c.ms;
    Spectrum[5] = c.bass;
    RecordingGl::Clear();
    c.render();
    EXPECT_EQ(StateCalls(), ClosingCalls(kPicture001, c.card));

    const auto quads = Primitives();
    ExpectBackdropAndFrame(quads, c.bass);
    // The cards form one quad batch of 20 cards with 4 corners each.
    ASSERT_EQ(quads[2].vertices.size(), 80u);
    // The card depth is its z plus the bass, e.g. 0.25 + 0.6 = 0.85.
    const double z = 0.25 + c.bass;
    const double corners[4][4] = {{0, c.s, -0.5, -1.25},
                                  {1, c.s, 1.5, -1.25},
                                  {1, c.sNext, 1.5, -0.75},
                                  {0, c.sNext, -0.5, -0.75}};
    for (int k = 0; k < 4; ++k) {
      const Vertex& v = quads[2].vertices[k];
      ExpectTexCoord(v, corners[k][0], corners[k][1]);
      ExpectVertex(v, corners[k][2], corners[k][3], z);
    }
    // Alpha is the bass less 0.1: 0.5 at bass 0.6 and 0.9 at bass 1.
    for (const Vertex& v : quads[2].vertices) ASSERT_FLOAT_EQ(v.a, c.bass - 0.1);
  }
}

TEST_F(ClosingScenes, QuietCardsAreInvisibleAndMoveAfterTheSwap) {
  struct Case {
    float bass;
    bool moves;
  };
  // 0.1 itself is not quiet: the test is strictly less.
  const Case cases[] = {{0, true}, {0.0999f, true}, {0.1f, false}, {0.5f, false}};
  GreetingsSetup();
  uint64_t seed = kSeed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bass);
    // Advancing the seed per case makes sure a card that should not move cannot pass by landing
    // back where it was.
    ++seed;  // a placement no earlier case produced
    Spectrum[5] = c.bass;
    if (c.bass <= 0.1f) {
      RecordingGl::Clear();
      GreetingsRender1();
      const auto quads = Primitives();
      ASSERT_EQ(quads.size(), 3u);
      // 0.1f less 0.1 is not exactly zero, hence the tolerance instead of an equality check.
      EXPECT_LE(quads[2].vertices[0].a, 1e-8);  // GL clamps it to 0
    }
    const auto before = Places();
    SeedRandom(seed);
    const auto replacement = ExpectedPlaces();
    ASSERT_NE(replacement, before);
    SeedRandom(seed);
    GreetingsAfterSwap();
    // The cards are re-placed only when the bass is strictly below 0.1.
    EXPECT_EQ(Places(), c.moves ? replacement : before);
  }
}

TEST_F(ClosingScenes, SecondGreetingsRunKeepsTheCards) {
  SceneId = 80;
  CurrentMs = 121813;
  GreetingsSetup();
  Spectrum[5] = 0.8f;
  GreetingsRender1();
  // This copy holds the first run's card corners for comparison with the second run.
  const auto first = Primitives()[2].vertices;
  GreetingsAfterSwap();

  CurrentMs = 130218;  // the second run: its setup entry finds SceneId 980
  GreetingsSetup();
  RecordingGl::Clear();
  GreetingsRender2();
  const auto quads = Primitives();
  ASSERT_EQ(quads.size(), 3u);
  ASSERT_EQ(quads[2].vertices.size(), first.size());
  for (size_t k = 0; k < first.size(); ++k) {
    EXPECT_EQ(quads[2].vertices[k].x, first[k].x);
    EXPECT_EQ(quads[2].vertices[k].y, first[k].y);
    EXPECT_EQ(quads[2].vertices[k].z, first[k].z);
  }
  // The second setup reset both modes from the 3 set in SetUp.
  EXPECT_EQ(DirtState.Mode, 0);
  EXPECT_EQ(BugState.Mode, 0);
}

TEST_F(ClosingScenes, CreditsCardSharesThePlaneOfThePicture) {
  struct Case {
    SceneProc render;
    GLuint card;
    float bass;
  };
  const Case cases[] = {{CreditsRender1, kCredits1, 0}, {CreditsRender2, kCredits2, 1}};
  SceneId = 980;
  CurrentMs = 136132;
  CreditsSetup();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    Spectrum[5] = c.bass;
    RecordingGl::Clear();
    c.render();
    EXPECT_EQ(StateCalls(), ClosingCalls(kPicture002, c.card));
    const auto quads = Primitives();
    ExpectBackdropAndFrame(quads, c.bass);
    ASSERT_EQ(quads[2].vertices.size(), 4u);
    // The credits card is a 2 x 2 square on the picture's plane at depth bass, with t flipped like
    // the frame.
    const double card[4][4] = {{0, 1, -1, -1}, {1, 1, 1, -1}, {1, 0, 1, 1}, {0, 0, -1, 1}};
    for (int k = 0; k < 4; ++k) {
      const Vertex& v = quads[2].vertices[k];
      ExpectTexCoord(v, card[k][0], card[k][1]);
      ExpectVertex(v, card[k][2], card[k][3], c.bass);
      // Unlike the greetings cards, the credits card stays fully opaque at any bass.
      EXPECT_EQ(v.a, 1);
    }
    // Nothing after the swap, not even a random draw.
    RecordingGl::Clear();
    SeedRandom(kSeed);
    CreditsAfterSwap();
    EXPECT_TRUE(RecordingGl::Log().empty());
    const int next = RandomInt(1 << 30);
    SeedRandom(kSeed);
    // The next draw matches the first draw of a fresh kSeed, so CreditsAfterSwap took no draw.
    EXPECT_EQ(next, RandomInt(1 << 30));
  }
}

}  // namespace
