// The recording GL logs what a pointer entry points at: as many values as the
// entry's array bound in the list names, never a fixed three.
#include "platform/fake/recording_gl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gl.h"

namespace {

TEST(RecordingGlTest, ValueCountsComeFromTheArrayBounds) {
  const struct {
    const char* parameters;
    std::vector<int> counts;
  } cases[] = {
      {"(const GLfloat v[3])", {3}},
      {"(GLenum light, GLenum pname, const GLfloat params[4])", {4}},
      {"(const GLfloat m[16])", {16}},
      {"(const GLfloat a[2], GLint n, const GLfloat b[12])", {2, 12}},
      {"(GLsizei n, const GLuint* textures)", {}},
      {"(void)", {}},
  };
  for (const auto& c : cases) {
    const ValueCounts counts = ValueCountsIn(c.parameters);
    EXPECT_EQ(std::vector<int>(counts.count.begin(), counts.count.begin() + counts.size), c.counts)
        << c.parameters;
  }
  for (const char* malformed : {"(const GLfloat v[])", "(const GLfloat v[N])"}) {
    EXPECT_THROW(ValueCountsIn(malformed), std::invalid_argument) << malformed;
  }
}

// The values just past the bound are never read into the log.
TEST(RecordingGlTest, PointerEntriesLogTheirValuesOnly) {
  RecordingGl::Install();
  const GLfloat vertex[4] = {1.5f, -2, 3, 99};
  const GLfloat normal[4] = {0, 0.5f, -1, 99};
  gl.Vertex3fv(vertex);
  gl.Normal3fv(normal);
  std::vector<std::string> logged;
  for (const GlCall& call : RecordingGl::Log()) logged.push_back(call.ToString());
  EXPECT_EQ(logged,
            (std::vector<std::string>{"glVertex3fv(1.5, -2, 3)", "glNormal3fv(0, 0.5, -1)"}));
}

}  // namespace
