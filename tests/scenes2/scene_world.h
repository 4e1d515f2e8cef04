// A small world for running the scene procedures against the recording GL:
// engine objects with chosen texture names in the global object pointers, a
// cleared spectrum, a seeded generator, an integer sine table and fresh
// overlay state. Also a reader that turns the call log back into primitives
// (each vertex with the colour, texture coordinate and normal current when it
// was sent), so tests can compare geometry without replaying the code.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/brdParticle.h"
#include "engine/brdTexture.h"
#include "engine/camera.h"
#include "engine/gl.h"
#include "engine/light_volume.h"
#include "platform/fake/recording_gl.h"
#include "runtime/timeline.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"
#include "scenes/sine_table.h"
#include "show/random.h"
#include "show/settings.h"
#include "show/show_objects.h"
#include "show/show_state.h"

// Texture names of the test pictures, so a bound name tells which picture.
enum TestTextureId : GLuint {
  kPicture00 = 100,
  kPicture001 = 110,
  kPicture002 = 120,
  kPicture01 = 101,
  kPicture02 = 102,
  kPicture03 = 103,
  kFlare = 500,
  kGreetings1 = 701,
  kGreetings2 = 702,
  kCredits1 = 801,
  kCredits2 = 802,
  kDirt1 = 201,  // kDirt1 + n - 1 is TexDirt0n
  kBug1 = 301,   // kBug1 + n - 1 is TexBug0n
};

inline constexpr uint64_t kSeed = 77001;

struct Vertex {
  double x, y, z;
  double s, t;        // texture coordinate current at the vertex
  double r, g, b, a;  // colour current at the vertex
  double nx, ny, nz;  // normal current at the vertex
};

struct Primitive {
  GLenum mode;
  size_t begin;  // index of its glBegin in the log
  std::vector<Vertex> vertices;
};

// Every glBegin..glEnd of the log, in order. Colour, texture coordinate and
// normal carry over from calls made outside the block, as GL keeps them.
inline std::vector<Primitive> Primitives(const std::vector<GlCall>& calls) {
  std::vector<Primitive> result;
  Vertex current{0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1};
  bool open = false;
  for (size_t i = 0; i < calls.size(); ++i) {
    const GlCall& call = calls[i];
    const auto& a = call.args;
    if (call.name == "glBegin") {
      result.push_back({static_cast<GLenum>(a[0]), i, {}});
      open = true;
    } else if (call.name == "glEnd") {
      open = false;
    } else if (call.name == "glColor4f" || call.name == "glColor4d") {
      current.r = a[0], current.g = a[1], current.b = a[2], current.a = a[3];
    } else if (call.name == "glColor3f") {
      current.r = a[0], current.g = a[1], current.b = a[2], current.a = 1;
    } else if (call.name == "glTexCoord2f") {
      current.s = a[0], current.t = a[1];
    } else if (call.name == "glNormal3f" || call.name == "glNormal3fv") {
      current.nx = a[0], current.ny = a[1], current.nz = a[2];
    } else if (call.name == "glVertex3f" || call.name == "glVertex3fv" ||
               call.name == "glVertex3d") {
      Vertex v = current;
      v.x = a[0], v.y = a[1], v.z = a[2];
      if (open) result.back().vertices.push_back(v);
    }
  }
  return result;
}

inline std::vector<Primitive> Primitives() {
  return Primitives(RecordingGl::Log());
}

// The calls that are not part of a primitive's contents: state, matrices,
// binds, and glBegin/glEnd themselves. Shown as text ("glRotatef(45, 1, 0, 0)").
inline std::vector<std::string> StateCalls(const std::vector<GlCall>& calls) {
  std::vector<std::string> result;
  bool open = false;
  for (const GlCall& call : calls) {
    if (call.name == "glBegin") {
      result.push_back(call.ToString());
      open = true;
    } else if (call.name == "glEnd") {
      result.push_back(call.ToString());
      open = false;
    } else if (!open) {
      result.push_back(call.ToString());
    }
  }
  return result;
}

inline std::vector<std::string> StateCalls() {
  return StateCalls(RecordingGl::Log());
}

// Text of a call as the log shows it, arguments rounded to single precision
// the way GL received them.
inline std::string CallText(const std::string& name, std::vector<double> args) {
  for (double& value : args) value = static_cast<float>(value);
  return GlCall{name, args, nullptr}.ToString();
}

// Index of the first call named `name` at or after `from`; the log size when
// there is none.
inline size_t FindCall(const std::string& name, size_t from = 0) {
  const auto& calls = RecordingGl::Log();
  for (size_t i = from; i < calls.size(); ++i) {
    if (calls[i].name == name) return i;
  }
  return calls.size();
}

inline void ExpectVertex(const Vertex& v, double x, double y, double z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

inline void ExpectTexCoord(const Vertex& v, double s, double t) {
  EXPECT_FLOAT_EQ(v.s, s);
  EXPECT_FLOAT_EQ(v.t, t);
}

class SceneWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingGl::Install();
    SeedRandom(kSeed);
    ProductionSettings = kDefaultSettings;
    CurrentMs = 0;
    for (float& bin : Spectrum) bin = 0;
    LightDirection[0] = 0.02;
    LightDirection[1] = 0.1;
    LightDirection[2] = 0.8;
    SceneId = 0;
    for (int d = 0; d <= 360; ++d) {
      SineTable[d] = static_cast<int32_t>(std::sin(d * 3.14159265358979323846 / 180) * 1024);
    }

    camera_ = Camera{};
    MainCamera = &camera_;
    MainCamera->Set(9, 9, 9, 0, 0, 0, 0, 0, 1);  // anything but the default view

    Bind(TexPicture00, pictures_[0], kPicture00);
    Bind(TexPicture001, pictures_[1], kPicture001);
    Bind(TexPicture002, pictures_[2], kPicture002);
    Bind(TexPicture01, pictures_[3], kPicture01);
    Bind(TexPicture02, pictures_[4], kPicture02);
    Bind(TexPicture03, pictures_[5], kPicture03);
    Bind(TexFlare, pictures_[6], kFlare);
    Bind(TexGreetings01, pictures_[7], kGreetings1);
    Bind(TexGreetings02, pictures_[8], kGreetings2);
    Bind(TexCredits01, pictures_[9], kCredits1);
    Bind(TexCredits02, pictures_[10], kCredits2);
    Texture** dirt[] = {&TexDirt01, &TexDirt02, &TexDirt03, &TexDirt04};
    Texture** bugs[] = {&TexBug01, &TexBug02, &TexBug03, &TexBug04};
    for (int k = 0; k < 4; ++k) {
      Bind(*dirt[k], dirtPictures_[k], kDirt1 + k);
      Bind(*bugs[k], bugPictures_[k], kBug1 + k);
    }

    BeatPictures[1] = TexPicture01;
    BeatPictures[2] = TexPicture02;
    BeatPictures[3] = TexPicture03;
    CurrentPicture = 2;
    BeatArmed = false;
    for (OverlayState* state : {&DirtState, &BugState}) {
      *state = OverlayState{};
      state->Pick = 1;
      state->Mode = 3;  // something no closing scene leaves
    }
    DirtState.Position = BugState.Position = 0.5;
    for (int k = 1; k <= 4; ++k) {
      DirtState.Pictures[k] = *dirt[k - 1];
      BugState.Pictures[k] = *bugs[k - 1];
    }

    ParticlesA = ParticleBuffer::Create(400);
    TexPaint = DynamicTexture::Create(256, 256, 4, false);
    TexCopy = DynamicTexture::Create(256, 256, 4, false);
    MainLightVolume = LightVolume::Create(64, 8, 2, 30, 30, true, RandomInt);
    MainLightVolume->SetColor(0.6f, 0.3f, 0.0f, 1.0f);
    MainLightVolume->SetDirection(0.02f, 0.1f, 0.8f);
    MainLightVolume->UpdateStep();
    SeedRandom(kSeed);  // the light volume drew from it
    RecordingGl::Clear();
  }

  void TearDown() override {
    MainLightVolume->Free();
    TexCopy->Free();
    TexPaint->Free();
    ParticlesA->Free();
    MainLightVolume = nullptr;
    TexCopy = TexPaint = nullptr;
    ParticlesA = nullptr;
    MainCamera = nullptr;
  }

  static void Bind(Texture*& global, Texture& record, GLuint id) {
    record = Texture{};
    record.TextureId = id;
    global = &record;
  }

  // The camera is on the default view: eye at the origin looking down -z.
  static void ExpectDefaultView() {
    const float expected[9] = {0, 0, 0, 0, 0, -1, 0, 1, 0};
    const float* actual[3] = {MainCamera->Eye, MainCamera->Center, MainCamera->Up};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(actual[k / 3][k % 3], expected[k]) << "value " << k;
  }

  Camera camera_{};
  Texture pictures_[11];
  Texture dirtPictures_[4];
  Texture bugPictures_[4];
};
