#include "engine/camera.h"

#include <numbers>

#include "engine/gl.h"

namespace {

// The offered resolutions are all 4:3; the window's real size is not asked.
constexpr double kFieldOfView = 45.0;
constexpr double kAspect = 4.0 / 3.0;
constexpr double kNear = 0.1;
constexpr double kFar = 100.0;

// The look-at goes into the projection matrix, so that a scene's own
// transforms on the modelview matrix start from identity in world space.
void LoadView(const float eye[3], const float center[3], const float up[3]) {
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  glu.Perspective(kFieldOfView, kAspect, kNear, kFar);
  glu.LookAt(eye[0], eye[1], eye[2], center[0], center[1], center[2], up[0], up[1], up[2]);
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
}

}  // namespace

Camera* Camera::Create(float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                       float centerZ, float upX, float upY, float upZ) {
  Camera* camera = new Camera{};
  camera->Set(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
  camera->Apply();
  return camera;
}

void Camera::Set(float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ,
                 float upX, float upY, float upZ) {
  Eye[0] = eyeX;
  Eye[1] = eyeY;
  Eye[2] = eyeZ;
  Center[0] = centerX;
  Center[1] = centerY;
  Center[2] = centerZ;
  Up[0] = upX;
  Up[1] = upY;
  Up[2] = upZ;
}

void Camera::Apply() {
  LoadView(Eye, Center, Up);
}

void Camera::Free() {
  // Looking from the origin down -z with y up: a look-at that is the identity.
  static constexpr float kEye[3] = {0, 0, 0};
  static constexpr float kCenter[3] = {0, 0, -1};
  static constexpr float kUp[3] = {0, 1, 0};
  LoadView(kEye, kCenter, kUp);
  delete this;
}

double DegToRad(double degrees) {
  // Product and quotient carry a 64-bit mantissa; the one rounding to double
  // happens on return.
  return static_cast<double>(degrees * std::numbers::pi_v<long double> / 180.0L);
}
