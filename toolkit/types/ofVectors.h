// Points and vectors in two and three dimensions.
// Module types (vectors, colours, polylines; bottom of the toolkit): uses no
// other module. Used by graphics, gl, image, app.
#pragma once
#include <cmath>

struct ofVec2f {
  float x = 0, y = 0;
  ofVec2f() = default;
  ofVec2f(float x_, float y_) : x(x_), y(y_) {}
  ofVec2f operator+(const ofVec2f& o) const { return {x + o.x, y + o.y}; }
  ofVec2f operator-(const ofVec2f& o) const { return {x - o.x, y - o.y}; }
  ofVec2f operator*(float f) const { return {x * f, y * f}; }
  ofVec2f& operator+=(const ofVec2f& o) { x += o.x; y += o.y; return *this; }
  ofVec2f& operator-=(const ofVec2f& o) { x -= o.x; y -= o.y; return *this; }
  bool operator==(const ofVec2f& o) const { return x == o.x && y == o.y; }
  float length() const { return std::sqrt(x * x + y * y); }
};

struct ofVec3f {
  float x = 0, y = 0, z = 0;
  ofVec3f() = default;
  ofVec3f(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  ofVec3f operator+(const ofVec3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
  ofVec3f operator-(const ofVec3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
  ofVec3f operator*(float f) const { return {x * f, y * f, z * f}; }
  bool operator==(const ofVec3f& o) const { return x == o.x && y == o.y && z == o.z; }
  float length() const { return std::sqrt(x * x + y * y + z * z); }
};

using ofPoint = ofVec3f;
