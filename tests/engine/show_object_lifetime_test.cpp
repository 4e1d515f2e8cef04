/*
 * Tests how the show's objects are created and freed, using small HWL pictures written into a
 * scratch data folder. Each picture gets its own width, so the GL log shows which picture each
 * upload belongs to. Trace reduces the recorded log to a list of tags, and the startup test
 * compares that list with the expected order of steps. It then checks the state the steps left,
 * such as light, light volume, particles, terrain and derived alpha. Further tests check the order
 * of deletes at teardown, that a missing picture exits with the file error, and that the shipped
 * data folder loads when it is present.
 */
#include "runtime/show_object_lifetime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/brdParticle.h"
#include "engine/brdTexture.h"
#include "engine/camera.h"
#include "engine/height_mesh.h"
#include "engine/light_volume.h"
#include "hwl/hwl_decoder.h"
#include "runtime/loading_screen.h"
#include "show/random.h"
#include "show/show_objects.h"
#include "show/show_state.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/hwl_fixture.h"
#include "tests/support/platform_limits.h"

namespace {

// Every picture the show loads, each with a width of its own so that its
// uploads can be told apart in the GL log.
const char* const kPictures[] = {
    "picture00", "picture001", "picture002", "picture01", "picture02",   "picture03",
    "noise01",   "flare",      "credits01",  "credits02", "greetings01", "greetings02",
    "black",     "bug01",      "bug02",      "bug03",     "bug04",       "dirt01",
    "dirt02",    "dirt03",     "dirt04",     "loading"};

// Index k in kPictures gives width 2(k + 1): picture00 is 2, credits01 (k = 8) is 18 and loading
// is 44. Any other name, here only heightmap, gets 32.
int WidthOf(const std::string& name) {
  for (int k = 0; k < int(std::size(kPictures)); ++k) {
    if (name == kPictures[k]) return 2 * (k + 1);
  }
  return 32;  // heightmap
}

std::string Path(const std::string& name) {
  return "data/" + name + ".hwl";
}

// Returns the decoder's own RGBA bytes, width x height x 4, so the tests compare textures with
// what the decoder returns rather than with the source values.
std::vector<uint8_t> Decoded(const std::string& name) {
  std::unique_ptr<uint8_t[]> pixels;
  HwlHeader header{};
  EXPECT_EQ(LoadHwlImage(pixels, header, Path(name), true), HwlError::None);
  return {pixels.get(), pixels.get() + size_t(header.Width) * header.Height * 4};
}

class ShowObjectsTest : public EngineTest {
 protected:
  // Every picture is 4 rows high. Its pattern shifts with k, so no two pictures share content. The
  // heightmap is 32 x 32 and only its green channel varies.
  void SetUp() override {
    EngineTest::SetUp();
    std::filesystem::create_directory("data");
    for (int k = 0; k < int(std::size(kPictures)); ++k) {
      WriteColourHwl(Path(kPictures[k]), WidthOf(kPictures[k]), 4,
                     [k](int x, int y, int c) { return (x * 9 + y * 50 + k * 7 + c * 60) % 256; });
    }
    WriteColourHwl(Path("heightmap"), 32, 32,
                   [](int x, int y, int c) { return c == 1 ? (x * 8 + y * 3) % 256 : 128; });
    // The loading picture is loaded before the log is cleared, so its upload never shows up in a
    // trace.
    TexLoading = Texture::Load("data/loading.hwl", 3, false);
    RecordingGl::Clear();
  }
  void TearDown() override {
    // Frees the loading picture set in SetUp before the engine fixture tears down.
    FreeLoadingPicture();
    EngineTest::TearDown();
  }
};

// The GL log boiled down to what tells the startup steps apart.
std::vector<std::string> Trace() {
  // glClear marks a progress step, gluLookAt the camera, glNewList the mesh and glDeleteTextures a
  // delete. An upload becomes "WxH format components", for example "18x4 bgra 4" for credits01.
  std::vector<std::string> trace;
  for (const GlCall& call : RecordingGl::Log()) {
    if (call.name == "glClear") {
      trace.push_back("progress");
    } else if (call.name == "gluLookAt") {
      trace.push_back("camera");
    } else if (call.name == "glNewList") {
      trace.push_back("mesh");
    } else if (call.name == "glDeleteTextures") {
      trace.push_back("delete");
    } else if (call.name == "glTexImage2D") {
      // args[6] is the pixel format, and anything other than GL_RGBA is labelled bgra. args[2] is
      // the internal component count.
      std::string format = call.args[6] == GL_RGBA ? "rgba" : "bgra";
      trace.push_back(std::to_string(int(call.args[3])) + "x" + std::to_string(int(call.args[4])) +
                      " " + format + " " + std::to_string(int(call.args[2])));
    }
  }
  return trace;
}

// Builds the upload tag a fixture picture should produce. Only heightmap is 32 rows high.
std::string Picture(const std::string& name, int components) {
  const int height = name == "heightmap" ? 32 : 4;
  return std::to_string(WidthOf(name)) + "x" + std::to_string(height) + " bgra " +
         std::to_string(components);
}

TEST_F(ShowObjectsTest, StartupCreatesEveryObjectInOrderWithProgressBetweenTheGroups) {
  SeedRandom(5);
  // A value of 9 cannot survive by chance, so the later check proves that startup overwrote the
  // light direction.
  LightDirection[0] = LightDirection[1] = LightDirection[2] = 9;
  CreateShowObjects();

  // The light volume makes two textures and uploads each again.
  std::vector<std::string> expected;
  expected = {
      "camera",   "256x256 rgba 4", "delete",        "256x256 rgba 4",        "256x256 rgba 4",
      "delete",   "256x256 rgba 4", "progress",      Picture("heightmap", 3), "mesh",
      "progress", "256x256 rgba 4", "256x256 rgba 4"};
  for (const char* name : {"picture00", "picture001", "picture002", "picture01", "picture02",
                           "picture03", "noise01", "flare"}) {
    expected.push_back(Picture(name, 3));
  }
  expected.push_back("progress");
  // Each own-alpha picture is uploaded, deleted once its alpha is derived, and uploaded again.
  for (const char* name : {"credits01", "credits02", "greetings01", "greetings02"}) {
    expected.insert(expected.end(), {Picture(name, 4), "delete", Picture(name, 4)});
  }
  expected.push_back("progress");
  for (const char* mask : {"bug01", "bug02", "bug03", "bug04"}) {
    // texture, mask, re-upload of the texture, then the mask is freed
    expected.insert(expected.end(), {Picture("black", 4), Picture(mask, 4), "delete",
                                     Picture("black", 4), "delete"});
  }
  expected.push_back("progress");
  // The trace records the order of loading, which here is not the order of the names' numbers.
  for (const char* name : {"dirt01", "dirt03", "dirt04", "dirt02"}) {
    expected.insert(expected.end(), {Picture(name, 4), "delete", Picture(name, 4)});
  }
  expected.push_back("progress");
  EXPECT_EQ(Trace(), expected);

  // What the steps left behind.
  EXPECT_EQ(MainCamera->Center[2], -1.0f);
  EXPECT_EQ(std::vector<double>(LightDirection, LightDirection + 3),
            (std::vector<double>{0.02, 0.1, 0.8}));
  EXPECT_EQ(std::vector<double>(MainLightVolume->Color, MainLightVolume->Color + 4),
            (std::vector<double>{0.6f, 0.3f, 0.0f, 1.0f}));
  EXPECT_EQ(MainLightVolume->Direction[2], double(0.8f));
  // Step is Direction divided by the 30 layers, held in single precision, hence the tolerance.
  EXPECT_NEAR(MainLightVolume->Step[2], 0.8 / 30, 1e-7);
  EXPECT_EQ(MainLightVolume->LayerCount, 30);
  EXPECT_EQ(ParticlesA->Count, 400);
  for (ParticleBuffer* buffer : {ParticlesB, ParticlesC, ParticlesD}) EXPECT_EQ(buffer->Count, 200);
  // 961 = 31 x 31, the vertex grid from a 32 x 32 heightmap.
  EXPECT_EQ(Terrain->VertexCount, 961);
  EXPECT_NE(Terrain->DisplayList, 0u);
  {
    int32_t pixel[4] = {};
    GetPixel(TexHeightmap->Image, 7, 5, pixel);  // vertex (6, 5)
    // Vertex (6, 5) sits at index 31 x 6 + 5 = 191 and reads its pixel one column over, at (7, 5).
    // Its height is green / 255 x 3.
    EXPECT_NEAR(Terrain->Heights[31 * 6 + 5], pixel[1] / 255.0 * 3.0, 1e-6);
    // The source green at (7, 5) is (56 + 15) % 256 = 71, so a zero height would fail here rather
    // than pass unnoticed.
    EXPECT_GT(pixel[1], 0);
  }
  // The copy and paint canvases are 256 wide and have no mip chain.
  for (DynamicTexture* canvas : {TexCopy, TexPaint}) {
    EXPECT_EQ(canvas->Image.Width, 256);
    EXPECT_FALSE(canvas->Mipmapped);
  }

  // Alpha from itself: each pixel's alpha is its own blue byte.
  const std::map<std::string, Texture*> ownAlpha = {
      {"credits01", TexCredits01},     {"credits02", TexCredits02}, {"greetings01", TexGreetings01},
      {"greetings02", TexGreetings02}, {"dirt01", TexDirt01},       {"dirt02", TexDirt02},
      {"dirt03", TexDirt03},           {"dirt04", TexDirt04}};
  for (const auto& [name, texture] : ownAlpha) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> pixels = Decoded(name);
    // Byte 0 of a bgra pixel is blue, and it becomes that pixel's alpha.
    for (size_t p = 0; p < pixels.size(); p += 4) pixels[p + 3] = pixels[p];
    EXPECT_EQ(std::vector<uint8_t>(texture->Image.Pixels, texture->Image.Pixels + pixels.size()),
              pixels);
    // Of these, only the dirt textures are mipmapped.
    EXPECT_EQ(texture->Mipmapped, name.starts_with("dirt"));
    EXPECT_EQ(texture->Image.Components, 4);
  }
  // Four independent black textures, each with the blue of its own mask as
  // alpha. Every mask is larger than the black picture, so the copy covers
  // all of its pixels.
  Texture* const bugs[] = {TexBug01, TexBug02, TexBug03, TexBug04};
  const std::vector<uint8_t> black = Decoded("black");
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::vector<uint8_t> mask = Decoded("bug0" + std::to_string(i + 1));
    const int width = WidthOf("black");
    EXPECT_TRUE(bugs[i]->Mipmapped);
    // width x 4 pixel indices cover the whole four-row black picture.
    for (int p = 0; p < width * 4; ++p) {
      // CopyAlpha pairs pixel indices, not coordinates.
      ASSERT_EQ(bugs[i]->Image.Pixels[p * 4 + 3], mask[size_t(p) * 4]) << p;
      ASSERT_EQ(bugs[i]->Image.Pixels[p * 4], black[size_t(p) * 4]) << p;
    }
    // No bug texture may share pixel memory or a GL name with an earlier one.
    for (int j = 0; j < i; ++j) {
      EXPECT_NE(bugs[i]->Image.Pixels, bugs[j]->Image.Pixels);
      EXPECT_NE(bugs[i]->TextureId, bugs[j]->TextureId);
    }
  }
  FreeShowObjects();
}

TEST_F(ShowObjectsTest, TeardownFreesEverythingInItsOrder) {
  CreateShowObjects();
  std::vector<std::vector<double>> expected;
  // Builds the arguments of a glDeleteTextures call for one name: count 1, then the id.
  auto name = [](auto* object) { return std::vector<double>{1, double(object->TextureId)}; };
  expected.push_back(name(MainLightVolume->StreakTexture));
  expected.push_back(name(MainLightVolume->GlowTexture));
  for (Texture* texture : {TexHeightmap, TexFlare}) expected.push_back(name(texture));
  for (DynamicTexture* texture : {TexPaint, TexCopy}) expected.push_back(name(texture));
  for (Texture* texture :
       {TexCredits01, TexCredits02, TexGreetings01, TexGreetings02, TexDirt01, TexDirt02, TexDirt03,
        TexDirt04, TexNoise01, TexPicture00, TexPicture001, TexPicture002, TexPicture01,
        TexPicture02, TexPicture03, TexBug01, TexBug02, TexBug03, TexBug04}) {
    expected.push_back(name(texture));
  }
  // The list is read before teardown, because FreeShowObjects leaves Terrain null.
  const GLuint list = Terrain->DisplayList;

  RecordingGl::Clear();
  FreeShowObjects();
  std::vector<std::string> order;
  std::vector<std::vector<double>> deleted;
  for (const GlCall& call : RecordingGl::Log()) {
    if (call.name == "glDeleteTextures") deleted.push_back(call.args);
    if (call.name == "glDeleteTextures" || call.name == "glDeleteLists" ||
        call.name == "gluLookAt") {
      order.push_back(call.name);
    }
  }
  EXPECT_EQ(deleted, expected);
  // Camera reset first, then the light volume's textures, then the mesh.
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
            (std::vector<std::string>{"gluLookAt", "glDeleteTextures", "glDeleteTextures",
                                      "glDeleteLists"}));
  EXPECT_EQ(RecordingGl::Calls("glDeleteLists")[0].args, (std::vector<double>{double(list), 1}));
  // The reset camera sits at the origin, looks down -z and has y as up.
  EXPECT_EQ(RecordingGl::Calls("gluLookAt")[0].args,
            (std::vector<double>{0, 0, 0, 0, 0, -1, 0, 1, 0}));
  // A sample of the globals, each of which must be null after teardown.
  for (const void* object :
       {static_cast<const void*>(MainCamera), static_cast<const void*>(MainLightVolume),
        static_cast<const void*>(ParticlesA), static_cast<const void*>(ParticlesD),
        static_cast<const void*>(Terrain), static_cast<const void*>(TexCopy),
        static_cast<const void*>(TexBug04), static_cast<const void*>(TexPicture03)}) {
    EXPECT_EQ(object, nullptr);
  }
}

TEST_F(ShowObjectsTest, AMissingPictureEndsTheProgramWithTheFileError) {
  std::filesystem::remove("data/flare.hwl");
  // A missing file exits with code 2 and its path. Unlike the fatal report in the particle test,
  // it writes no error.txt.
  EXPECT_EXIT(CreateShowObjects(), ::testing::ExitedWithCode(2), "data/flare.hwl: file not found");
  EXPECT_FALSE(std::filesystem::exists("error.txt"));
}

}  // namespace

namespace {

// The shipped data folder, seen from a scratch directory so that a failure's
// error.txt stays out of the source tree.
using ShippedDataTest = EngineTest;

TEST_F(ShippedDataTest, EveryShippedPictureLoadsAsItsTexture) {
  SKIP_UNDER_WINE() << "the test links data/ into its scratch folder, and Wine has no "
                       "directory symlinks";
  const std::filesystem::path data = std::filesystem::path(QUILLHAVEN_SOURCE_DIR) / "data";
  // Without a built data folder there is nothing to check, so the test skips instead of failing.
  if (!std::filesystem::exists(data / "loading.hwl")) GTEST_SKIP() << "no data folder built";
  std::filesystem::create_directory_symlink(data, "data");

  TexLoading = Texture::Load("data/loading.hwl", 3, false);
  // This fixture has no SetUp or TearDown of its own, so the loading picture is loaded here and
  // freed at the end.
  CreateShowObjects();
  for (Texture* texture :
       {TexHeightmap,   TexPicture00, TexPicture001, TexPicture002, TexPicture01, TexPicture02,
        TexPicture03,   TexNoise01,   TexFlare,      TexCredits01,  TexCredits02, TexGreetings01,
        TexGreetings02, TexBug01,     TexBug02,      TexBug03,      TexBug04,     TexDirt01,
        TexDirt02,      TexDirt03,    TexDirt04}) {
    EXPECT_GT(texture->Image.Width, 0);
    EXPECT_GT(texture->Image.Height, 0);
  }
  // The terrain needs a heightmap of at least 32 x 32 pixels; a smaller one
  // would leave the far edge flat.
  EXPECT_GE(TexHeightmap->Image.Width, 32);
  EXPECT_GE(TexHeightmap->Image.Height, 32);
  FreeShowObjects();
  FreeLoadingPicture();
}

}  // namespace
