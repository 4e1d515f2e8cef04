// A small world for running scene procedures against the recording GL:
// zero-filled engine objects with chosen texture names put into the global
// object pointers, a cleared spectrum, a seeded generator and fresh overlay
// state. Helpers compare recorded calls with expected ones.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/brdParticle.h"
#include "engine/brdTexture.h"
#include "engine/camera.h"
#include "engine/gl.h"
#include "engine/height_mesh.h"
#include "platform/fake/recording_gl.h"
#include "runtime/timeline.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"
#include "show/random.h"
#include "show/show_objects.h"
#include "show/show_state.h"

// Texture names the world hands out, so a bound name tells which picture.
enum TestTextureId : GLuint {
  kPicture00 = 100,
  kPicture001 = 110,
  kPicture01 = 101,
  kPicture02 = 102,
  kPicture03 = 103,
  kDirt1 = 201,  // kDirt1 + n - 1 is TexDirt0n
  kBug1 = 301,   // kBug1 + n - 1 is TexBug0n
  kNoise = 400,
  kFlare = 500,
  kCopy = 600,
};

inline constexpr GLuint kTerrainList = 77;
inline constexpr uint64_t kSeed = 20240611;

// One expected GL call. Arguments are compared as GL received them: rounded
// to single precision.
struct Call {
  std::string name;
  std::vector<double> args;
};

inline std::string Describe(const std::vector<GlCall>& calls, size_t from, size_t count) {
  std::string text;
  for (size_t i = from; i < calls.size() && i < from + count; ++i) {
    text += "  [" + std::to_string(i) + "] " + calls[i].ToString() + "\n";
  }
  return text;
}

// Expects calls[from..] to start with exactly `expected`; with a tolerance,
// arguments may differ by that much (for values that pass through sin/cos).
inline void ExpectCallsAt(const std::vector<GlCall>& calls, size_t from,
                          const std::vector<Call>& expected, double tolerance = 0) {
  ASSERT_LE(from + expected.size(), calls.size()) << Describe(calls, from, expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    const GlCall& actual = calls[from + k];
    ASSERT_EQ(actual.name, expected[k].name) << "call " << from + k << "\n"
                                             << Describe(calls, from, expected.size());
    ASSERT_EQ(actual.args.size(), expected[k].args.size()) << actual.ToString();
    for (size_t a = 0; a < actual.args.size(); ++a) {
      const auto got = static_cast<float>(actual.args[a]);
      const auto want = static_cast<float>(expected[k].args[a]);
      if (tolerance == 0) {
        EXPECT_EQ(got, want) << "argument " << a << " of " << actual.ToString() << " (call "
                             << from + k << ")";
      } else {
        EXPECT_NEAR(got, want, tolerance)
            << "argument " << a << " of " << actual.ToString() << " (call " << from + k << ")";
      }
    }
  }
}

inline void ExpectCalls(const std::vector<Call>& expected, double tolerance = 0) {
  const std::vector<GlCall>& calls = RecordingGl::Log();
  EXPECT_EQ(calls.size(), expected.size()) << Describe(calls, 0, calls.size());
  ExpectCallsAt(calls, 0, expected, tolerance);
}

// Camera::Apply with eye (0,0,0), center (0,0,-1), up (0,1,0).
inline std::vector<Call> DefaultViewCalls() {
  return {{"glMatrixMode", {GL_PROJECTION}},
          {"glLoadIdentity", {}},
          {"gluPerspective", {45, 4.0 / 3.0, 0.1, 100}},
          {"gluLookAt", {0, 0, 0, 0, 0, -1, 0, 1, 0}},
          {"glMatrixMode", {GL_MODELVIEW}},
          {"glLoadIdentity", {}}};
}

inline std::vector<Call> Join(std::vector<Call> a, const std::vector<Call>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Index of the n-th (0-based) call named `name`, or the log size.
inline size_t IndexOf(const std::string& name, int n = 0) {
  const std::vector<GlCall>& calls = RecordingGl::Log();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].name == name && n-- == 0) return i;
  }
  return calls.size();
}

inline int CountOf(const std::string& name) {
  return static_cast<int>(RecordingGl::Calls(name).size());
}

// The vertices of the log in order, as (x, y, z).
inline std::vector<std::vector<double>> Vertices() {
  std::vector<std::vector<double>> result;
  for (const GlCall& c : RecordingGl::Log()) {
    if (c.name == "glVertex3f") result.push_back(c.args);
  }
  return result;
}

class SceneWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingGl::Install();
    camera_ = {};
    MainCamera = &camera_;
    Bind(TexPicture00, picture00_, kPicture00);
    Bind(TexPicture001, picture001_, kPicture001);
    Bind(TexPicture01, pictures_[0], kPicture01);
    Bind(TexPicture02, pictures_[1], kPicture02);
    Bind(TexPicture03, pictures_[2], kPicture03);
    Texture** dirt[4] = {&TexDirt01, &TexDirt02, &TexDirt03, &TexDirt04};
    Texture** bug[4] = {&TexBug01, &TexBug02, &TexBug03, &TexBug04};
    for (int k = 0; k < 4; ++k) {
      Bind(*dirt[k], dirt_[k], kDirt1 + k);
      Bind(*bug[k], bug_[k], kBug1 + k);
    }
    Bind(TexNoise01, noise_, kNoise);
    Bind(TexFlare, flare_, kFlare);
    copy_ = {};
    copy_.TextureId = kCopy;
    TexCopy = &copy_;
    buffers_[0] = std::make_unique<ParticleBuffer>();
    buffers_[1] = std::make_unique<ParticleBuffer>();
    buffers_[2] = std::make_unique<ParticleBuffer>();
    buffers_[3] = std::make_unique<ParticleBuffer>();
    ParticlesA = buffers_[0].get();
    ParticlesB = buffers_[1].get();
    ParticlesC = buffers_[2].get();
    ParticlesD = buffers_[3].get();
    terrain_ = std::make_unique<HeightMesh>();
    terrain_->DisplayList = kTerrainList;
    Terrain = terrain_.get();

    for (float& bin : Spectrum) bin = 0;
    CurrentMs = 0;
    SceneId = 0;
    SceneOffset[0] = SceneOffset[1] = SceneOffset[2] = 0;
    SceneAngles[0] = SceneAngles[1] = SceneAngles[2] = 0;
    SeedRandom(kSeed);
    PrepareOverlays();
    RecordingGl::Clear();
  }

  static void Bind(Texture*& global, Texture& object, GLuint id) {
    object = {};
    object.TextureId = id;
    global = &object;
  }

 private:
  Camera camera_{};
  Texture picture00_, picture001_, pictures_[3], dirt_[4], bug_[4], noise_, flare_;
  DynamicTexture copy_;
  std::unique_ptr<ParticleBuffer> buffers_[4];
  std::unique_ptr<HeightMesh> terrain_;
};
