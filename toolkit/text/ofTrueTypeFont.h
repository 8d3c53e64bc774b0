// TrueType text: a font file rendered by FreeType into one bitmap per
// character, drawn as textured quads in the current colour.
// Module text: uses gl, graphics, utils; FreeType. Used by no module.
#pragma once
#include <memory>
#include <string>
#include <vector>

class ofTrueTypeFont {
 public:
  ofTrueTypeFont();
  ~ofTrueTypeFont();
  ofTrueTypeFont(const ofTrueTypeFont&) = delete;
  ofTrueTypeFont& operator=(const ofTrueTypeFont&) = delete;

  // fileName relative to the data folder; fontSize in points at `dpi` dots
  // per inch (72 when 0 or less), so at 72 dpi a point is a pixel. Without
  // the full character set the characters 32..126 are prepared, with it
  // 32..255 (bytes read as Latin-1). Contours and their simplification
  // are accepted for the callers' sake; text is drawn from bitmaps.
  // A file that cannot be read logs an error and leaves the font empty.
  bool loadFont(const std::string& fileName, int fontSize, bool antiAliased = true,
                bool fullCharacterSet = false, bool makeContours = false,
                float simplifyAmount = 0.3f, int dpi = 0);
  bool isLoaded() const;

  // Draws text with its first baseline starting at (x, y), in the current
  // colour, blended. "\n" starts a new line one line height lower. An empty
  // font draws nothing and logs an error at every call.
  void drawString(const std::string& text, float x, float y);

  float getLineHeight() const { return lineHeight_; }

 private:
  struct Glyph;
  std::vector<Glyph> glyphs_;  // by character code
  bool loaded_ = false;
  float lineHeight_ = 0;
};
