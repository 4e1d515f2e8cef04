// The viewer: eye, point looked at and up direction, applied as a fixed
// perspective (45 degrees, 4/3, 0.1..100) with the look-at in the projection
// matrix, so that the modelview matrix starts each application as identity.
#pragma once

struct Camera {
  float Eye[3];
  float Center[3];
  float Up[3];

  // A new camera with these values, applied at once.
  static Camera* Create(float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                        float centerZ, float upX, float upY, float upZ);
  // Stores the values; changes no GL state.
  void Set(float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ,
           float upX, float upY, float upZ);
  // Loads projection and look-at; leaves GL_MODELVIEW current at identity.
  void Apply();
  // Resets the projection to the neutral view, then releases the camera.
  void Free();
};

// degrees x pi / 180 in extended precision, rounded to double once.
double DegToRad(double degrees);
