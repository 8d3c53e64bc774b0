// TrueType text over FreeType. Each character's bitmap is rendered when the
// font loads and handed to GL on its first drawing, so a font can be loaded
// before a GL context exists.
#include "ofTrueTypeFont.h"

#include <GL/glew.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

#include "ofGLContext.h"
#include "ofGraphicsInternal.h"
#include "ofLog.h"
#include "ofUtils.h"

// Renders a font's characters into alpha bitmaps and draws strings from them as textured quads.
// loadFont fills glyphs_, indexed by character code, and closes FreeType again before it returns,
// so drawing needs only the stored glyphs and the line height. drawString walks the text byte by
// byte and makes a glyph's texture the first time that glyph is drawn, after which the bitmap is
// released and the texture is the only copy. Drawing therefore needs a current GL context, while a
// first load does not. Loading again drops all earlier glyphs.
struct ofTrueTypeFont::Glyph {
  bool present = false;
  int width = 0, height = 0;  // bitmap size
  int left = 0, top = 0;      // bitmap origin from the pen, y up
  float advance = 0;
  std::vector<unsigned char> alpha;  // rows top first; released once uploaded
  GLuint texture = 0;
};

namespace {

const char* baseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Closes FreeType on every return path of loadFont. The face goes first: ending the library also
// frees the faces opened from it, so the reverse order would free the face twice.
struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

}  // namespace

ofTrueTypeFont::ofTrueTypeFont() = default;

// Texture names mean something only in a current context, so without one no GL call is made.
ofTrueTypeFont::~ofTrueTypeFont() {
  if (!ofInternal::glContextCurrent()) return;
  for (Glyph& g : glyphs_)
    if (g.texture) glDeleteTextures(1, &g.texture);
}

bool ofTrueTypeFont::loadFont(const std::string& fileName, int fontSize, bool antiAliased,
                              bool fullCharacterSet, bool /*makeContours*/,
                              float /*simplifyAmount*/, int dpi) {
  // Textures exist only after a drawing, so a first load makes no GL call here. The old state is
  // cleared before anything can fail, which is why a failed load leaves the font empty rather than
  // showing the previous one.
  for (Glyph& g : glyphs_)
    if (g.texture) glDeleteTextures(1, &g.texture);
  glyphs_.clear();
  loaded_ = false;
  lineHeight_ = 0;
  if (dpi <= 0) dpi = 72;

  std::string path = ofToDataPath(fileName);
  FreeTypeFace ft;
  if (FT_Init_FreeType(&ft.library) != 0) {
    ofLog(OF_LOG_ERROR, "ofTrueTypeFont::loadFont - Error : FreeType did not start");
    return false;
  }
  if (FT_New_Face(ft.library, path.c_str(), 0, &ft.face) != 0) {
    ofLog(OF_LOG_ERROR, "ofTrueTypeFont::loadFont - Error : could not read font file \"%s\"",
          path.c_str());
    return false;
  }
  // FreeType takes sizes in 1/64 point: 12 points are passed as 768, and at 96 dpi give 16 pixels
  // per em.
  if (fontSize <= 0 ||
      FT_Set_Char_Size(ft.face, fontSize * 64, fontSize * 64, dpi, dpi) != 0) {
    ofLog(OF_LOG_ERROR, "ofTrueTypeFont::loadFont - Error : cannot use size %d at %d dpi for \"%s\"",
          fontSize, dpi, path.c_str());
    return false;
  }
  // Metrics are in 1/64 pixel too: 896 becomes a line height of 14.
  lineHeight_ = ft.face->size->metrics.height / 64.0f;

  int last = fullCharacterSet ? 255 : 126;
  // The table starts at code 0 so that a character is its own index; entries below 32 stay not
  // present.
  glyphs_.resize(last + 1);
  FT_Int32 flags = FT_LOAD_RENDER | (antiAliased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  for (int c = 32; c <= last; c++) {
    // A character that fails to load stays not present, and drawString passes over it.
    if (FT_Load_Char(ft.face, static_cast<FT_ULong>(c), flags) != 0) continue;
    FT_GlyphSlot slot = ft.face->glyph;
    if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY &&
        slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
      FT_Render_Glyph(slot, antiAliased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO);
    const FT_Bitmap& bitmap = slot->bitmap;
    Glyph& g = glyphs_[c];
    g.present = true;
    g.width = static_cast<int>(bitmap.width);
    g.height = static_cast<int>(bitmap.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = slot->advance.x / 64.0f;
    g.alpha.assign(static_cast<size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; y++) {
      // The pitch is the byte distance between rows and may exceed the width through padding, so
      // rows are copied one by one into the tightly packed alpha.
      const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
      for (int x = 0; x < g.width; x++) {
        // Mono bitmaps hold eight pixels per byte, leftmost in the highest bit: x = 10 is byte 1,
        // shifted right by 5. Set bits become 255, so both kinds upload the same way.
        unsigned char a = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                              ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0)
                              : row[x];
        g.alpha[static_cast<size_t>(y) * g.width + x] = a;
      }
    }
  }
  loaded_ = true;
  return true;
}

bool ofTrueTypeFont::isLoaded() const { return loaded_; }

void ofTrueTypeFont::drawString(const std::string& text, float x, float y) {
  if (!loaded_) {
    ofLog(OF_LOG_ERROR, "ofTrueTypeFont::drawString - Error : font not allocated -- line %d in %s",
          __LINE__, baseName(__FILE__));
    return;
  }
  // Anti-aliased edges need blending whether or not the program turned it on.
  GLboolean blendWasOn = glIsEnabled(GL_BLEND);
  // The colour and alpha factors are saved separately because the program may have set them apart;
  // glBlendFunc below overwrites all four.
  GLint blend[4] = {};
  glGetIntegerv(GL_BLEND_SRC_RGB, &blend[0]);
  glGetIntegerv(GL_BLEND_DST_RGB, &blend[1]);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend[2]);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &blend[3]);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  // The textures carry alpha only, so modulating keeps the current colour and scales its alpha by
  // the glyph's coverage.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  ofInternal::applyCurrentColor();

  float penX = x, penY = y;
  // Unsigned, so that bytes from 128 up index the table as 128..255 instead of turning negative.
  for (unsigned char c : text) {
    if (c == '\n') {
      penX = x;
      penY += lineHeight_;
      continue;
    }
    // An unprepared character leaves no gap, as the pen does not move. Without the full set the
    // table has 127 entries, so byte 233 is skipped here.
    if (c >= glyphs_.size() || !glyphs_[c].present) continue;
    Glyph& g = glyphs_[c];
    // A blank such as the space has no bitmap to draw but still moves the pen below.
    if (g.width > 0 && g.height > 0) {
      if (!g.texture) {
        glGenTextures(1, &g.texture);
        glBindTexture(GL_TEXTURE_2D, g.texture);
        // Rows are packed without padding; at GL's default alignment of 4, a glyph 5 pixels wide
        // would be read as 8 bytes per row.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, g.width, g.height, 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, g.alpha.data());
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity.
        std::vector<unsigned char>().swap(g.alpha);
      }
      glBindTexture(GL_TEXTURE_2D, g.texture);
      // top is measured upwards from the baseline while y grows downwards here: with penY 100, top
      // 9 and height 12 the quad spans 91 to 103.
      float left = penX + g.left, top = penY - g.top;
      float right = left + g.width, bottom = top + g.height;
      glBegin(GL_QUADS);
      glTexCoord2f(0, 0); glVertex2f(left, top);
      glTexCoord2f(1, 0); glVertex2f(right, top);
      glTexCoord2f(1, 1); glVertex2f(right, bottom);
      glTexCoord2f(0, 1); glVertex2f(left, bottom);
      glEnd();
    }
    penX += g.advance;
  }

  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  if (!blendWasOn) glDisable(GL_BLEND);
  glBlendFuncSeparate(static_cast<GLenum>(blend[0]), static_cast<GLenum>(blend[1]),
                      static_cast<GLenum>(blend[2]), static_cast<GLenum>(blend[3]));
}
