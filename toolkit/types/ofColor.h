// An 8-bit RGBA colour.
#pragma once

// Holds a colour as four bytes, opaque white by default; float components pass through clamp on
// the way in.
struct ofColor {
  unsigned char r = 255, g = 255, b = 255, a = 255;

  ofColor() = default;
  ofColor(float red, float green, float blue, float alpha = 255.f)
      : r(clamp(red)), g(clamp(green)), b(clamp(blue)), a(clamp(alpha)) {}
  explicit ofColor(float grey, float alpha = 255.f) : ofColor(grey, grey, grey, alpha) {}

  // Red is the highest byte: 0xff8000 gives 255, 128, 0.
  static ofColor fromHex(int hex, float alpha = 255.f) {
    return ofColor((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff, alpha);
  }
  bool operator==(const ofColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const ofColor& o) const { return !(*this == o); }

 private:
  // Fractions are cut, not rounded: 127.9 gives 127, 300 gives 255.
  static unsigned char clamp(float v) {
    return v <= 0.f ? 0 : v >= 255.f ? 255 : static_cast<unsigned char>(v);
  }
};
