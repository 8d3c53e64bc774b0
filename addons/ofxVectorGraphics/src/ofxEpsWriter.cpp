// EPS writer: DSC header, a small prolog of short operator names, the paths,
// and the trailer.
#include "ofxEpsWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ofLog.h"

namespace {

// Operators under short names, in a dictionary of our own so that the file
// leaves nothing behind in a document that imports it.
const char* const kProlog =
    "%%BeginProlog\n"
    "/ofxVGdict 8 dict def\n"
    "ofxVGdict begin\n"
    "/m /moveto load def\n"
    "/l /lineto load def\n"
    "/c /curveto load def\n"
    "/h /closepath load def\n"
    "/f { eofill newpath } bind def\n"
    "/rgb /setrgbcolor load def\n"
    "end\n"
    "%%EndProlog\n";

}  // namespace

bool ofxEpsWriter::open(const std::string& path, int x, int y, int w, int h) {
  close();
  if (!whole_.open(path)) return false;
  file_ = whole_.file();
  path_ = path;
  // A trace is written whole at every pointer event: a large buffer keeps
  // that to a few system calls.
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
  std::fprintf(file_,
               "%%!PS-Adobe-3.0 EPSF-3.0\n"
               "%%%%BoundingBox: %d %d %d %d\n"
               "%%%%Creator: ofxVectorGraphics\n"
               "%%%%EndComments\n",
               x, y, x + w, y + h);
  std::fputs(kProlog, file_);
  std::fprintf(file_, "ofxVGdict begin\ngsave\n0 %d translate 1 -1 scale\n", 2 * y + h);
  color_[0] = color_[1] = color_[2] = -1;
  return true;
}

void ofxEpsWriter::close() {
  if (!file_) return;
  std::fputs("grestore\nend\nshowpage\n%%Trailer\n%%EOF\n", file_);
  file_ = nullptr;
  // A full disk leaves no cut drawing behind, and says so.
  if (!whole_.commit())
    ofLog(OF_LOG_ERROR, "ofxVectorGraphics: could not write all of \"%s\"", path_.c_str());
}

void ofxEpsWriter::number(float value) {
  if (!std::isfinite(value)) value = 0;
  // Fixed notation, locale-free: PostScript reads it whatever the C locale.
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  char* end = result.ptr;
  while (end > text && end[-1] == '0') end--;
  if (end > text && end[-1] == '.') end--;
  if (end - text == 2 && text[0] == '-' && text[1] == '0') {  // "-0" from a tiny negative
    text[0] = '0';
    end = text + 1;
  }
  std::fwrite(text, 1, static_cast<size_t>(end - text), file_);
  std::fputc(' ', file_);
}

void ofxEpsWriter::op(const char* name) {
  std::fputs(name, file_);
  std::fputc('\n', file_);
}

void ofxEpsWriter::setColor(float r, float g, float b) {
  if (!file_) return;
  float c[3] = {r, g, b};
  for (float& v : c) v = std::clamp(v, 0.f, 255.f) / 255.f;
  if (std::equal(c, c + 3, color_)) return;
  std::copy(c, c + 3, color_);
  for (float v : c) number(v);
  op("rgb");
}

void ofxEpsWriter::moveTo(float x, float y) {
  if (!file_) return;
  number(x);
  number(y);
  op("m");
}

void ofxEpsWriter::lineTo(float x, float y) {
  if (!file_) return;
  number(x);
  number(y);
  op("l");
}

void ofxEpsWriter::curveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
  if (!file_) return;
  for (float v : {x1, y1, x2, y2, x3, y3}) number(v);
  op("c");
}

void ofxEpsWriter::closePath() {
  if (file_) op("h");
}

void ofxEpsWriter::fill() {
  if (file_) op("f");
}
