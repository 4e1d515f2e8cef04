// A small world for running scene procedures against the recording GL: the
// show's objects (particle buffers, dynamic textures, a light volume) and
// pictures with chosen texture names in the global object pointers, a
// cleared spectrum, an integer sine table, a seeded generator and overlays
// prepared as the show prepares them. Helpers compare the recorded calls with
// expected ones, or read the log back into primitives (each vertex with the
// colour, texture coordinate and normal current when it was sent), so tests
// can compare geometry without replaying the code.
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

// Texture names the world hands out, so a bound name tells which picture.
enum TestTextureId : GLuint {
  kPicture00 = 100,
  kPicture001 = 110,
  kPicture002 = 120,
  kPicture01 = 101,
  kPicture02 = 102,
  kPicture03 = 103,
  kDirt1 = 201,  // kDirt1 + n - 1 is TexDirt0n
  kBug1 = 301,   // kBug1 + n - 1 is TexBug0n
  kNoise = 400,
  kFlare = 500,
  kCopy = 600,
  kGreetings1 = 701,
  kGreetings2 = 702,
  kCredits1 = 801,
  kCredits2 = 802,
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

// A texture as a 640-wide quad of the given height in the 640 x 480 screen
// space the pictures use: the full-width square (640) or the opening's
// backdrop (500).
inline std::vector<Call> ScreenQuadCalls(GLuint texture, double offsetY, double depth,
                                         double height) {
  return {{"glMatrixMode", {GL_PROJECTION}},
          {"glPushMatrix", {}},
          {"glLoadIdentity", {}},
          {"glOrtho", {0, 640, 480, 0, -100, 100}},
          {"glMatrixMode", {GL_MODELVIEW}},
          {"glLoadIdentity", {}},
          {"glTranslatef", {0, offsetY, depth}},
          {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
          {"glEnable", {GL_TEXTURE_2D}},
          {"glBindTexture", {GL_TEXTURE_2D, static_cast<double>(texture)}},
          {"glColor4f", {1, 1, 1, 1}},
          {"glBegin", {GL_QUADS}},
          {"glNormal3f", {0, 0, 1}},
          {"glTexCoord2f", {0, 0}},
          {"glVertex3f", {0, 0, 0}},
          {"glTexCoord2f", {1, 0}},
          {"glVertex3f", {640, 0, 0}},
          {"glTexCoord2f", {1, 1}},
          {"glVertex3f", {640, height, 0}},
          {"glTexCoord2f", {0, 1}},
          {"glVertex3f", {0, height, 0}},
          {"glEnd", {}},
          {"glDisable", {GL_TEXTURE_2D}},
          {"glMatrixMode", {GL_PROJECTION}},
          {"glPopMatrix", {}},
          {"glMatrixMode", {GL_MODELVIEW}}};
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

// The GL state a sequence of calls leaves, step by step, whatever it draws:
// every call but glBegin, glEnd, the vertices and the current values, each
// with the colour, texture coordinate and normal current when it is made,
// and those three once more at the end. Two sequences with the same steps
// leave every later call the same GL.
inline std::vector<std::string> StateSteps(const std::vector<GlCall>& calls) {
  std::vector<std::string> steps;
  std::string colour, texCoord, normal;
  const auto current = [&] { return " with " + colour + " " + texCoord + " " + normal; };
  for (const GlCall& call : calls) {
    const std::string& name = call.name;
    if (name.rfind("glColor", 0) == 0) {
      colour = call.ToString();
    } else if (name.rfind("glTexCoord", 0) == 0) {
      texCoord = call.ToString();
    } else if (name.rfind("glNormal", 0) == 0) {
      normal = call.ToString();
    } else if (name != "glBegin" && name != "glEnd" && name.rfind("glVertex", 0) != 0) {
      steps.push_back(call.ToString() + current());
    }
  }
  steps.push_back("end" + current());
  return steps;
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
    ProductionSettings = kDefaultSettings;
    CurrentMs = 0;
    FrameUnseen = false;
    for (float& bin : Spectrum) bin = 0;
    SceneId = 0;
    SceneOffset[0] = SceneOffset[1] = SceneOffset[2] = 0;
    SceneAngles[0] = SceneAngles[1] = SceneAngles[2] = 0;
    LightDirection[0] = 0.02;
    LightDirection[1] = 0.1;
    LightDirection[2] = 0.8;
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
    Bind(TexNoise01, pictures_[11], kNoise);
    Texture** dirt[] = {&TexDirt01, &TexDirt02, &TexDirt03, &TexDirt04};
    Texture** bugs[] = {&TexBug01, &TexBug02, &TexBug03, &TexBug04};
    for (int k = 0; k < 4; ++k) {
      Bind(*dirt[k], dirtPictures_[k], kDirt1 + k);
      Bind(*bugs[k], bugPictures_[k], kBug1 + k);
    }

    // The objects the scenes draw, created as the show creates them.
    ParticlesA = ParticleBuffer::Create(400);
    ParticlesB = ParticleBuffer::Create(200);
    ParticlesC = ParticleBuffer::Create(200);
    ParticlesD = ParticleBuffer::Create(200);
    TexPaint = DynamicTexture::Create(256, 256, 4, false);
    TexCopy = DynamicTexture::Create(256, 256, 4, false);
    TexCopy->TextureId = kCopy;
    terrain_ = std::make_unique<HeightMesh>();
    terrain_->DisplayList = kTerrainList;
    Terrain = terrain_.get();
    MainLightVolume = LightVolume::Create(64, 8, 2, 30, 30, true, RandomInt);
    MainLightVolume->SetColor(0.6f, 0.3f, 0.0f, 1.0f);
    MainLightVolume->SetDirection(0.02f, 0.1f, 0.8f);
    MainLightVolume->UpdateStep();

    PrepareOverlays();
    CurrentPicture = 2;  // the beat picture is kPicture02 unless a test says otherwise
    SeedRandom(kSeed);   // last: the light volume and the overlays drew from it
    RecordingGl::Clear();
  }

  void TearDown() override {
    MainLightVolume->Free();
    TexCopy->Free();
    TexPaint->Free();
    for (ParticleBuffer** buffer : {&ParticlesA, &ParticlesB, &ParticlesC, &ParticlesD}) {
      (*buffer)->Free();
      *buffer = nullptr;
    }
    MainLightVolume = nullptr;
    TexCopy = TexPaint = nullptr;
    Terrain = nullptr;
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

 private:
  Camera camera_{};
  Texture pictures_[12];
  Texture dirtPictures_[4];
  Texture bugPictures_[4];
  std::unique_ptr<HeightMesh> terrain_;
};
