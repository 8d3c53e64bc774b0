// Synthetic pictures for program tests: written as PNG with FreeImage (an
// independent writer), whatever extension the program asks for, since the
// loader goes by content. Also a scratch data folder per test.
#pragma once
#include <FreeImage.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "ofColor.h"

namespace testpictures {

inline void writePicture(const std::string& path, int w, int h,
                         const std::function<ofColor(int x, int y)>& colourAt) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FIBITMAP* bitmap = FreeImage_Allocate(w, h, 32);
  for (int y = 0; y < h; y++) {
    BYTE* line = FreeImage_GetScanLine(bitmap, h - 1 - y);  // bottom-up rows
    for (int x = 0; x < w; x++) {
      ofColor c = colourAt(x, y);
      line[x * 4 + FI_RGBA_RED] = c.r;
      line[x * 4 + FI_RGBA_GREEN] = c.g;
      line[x * 4 + FI_RGBA_BLUE] = c.b;
      line[x * 4 + FI_RGBA_ALPHA] = c.a;
    }
  }
  bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0);
  FreeImage_Unload(bitmap);
  if (!saved) std::abort();
}

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    path_ = std::filesystem::temp_directory_path() /
            (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string path() const { return path_.string() + "/"; }
  std::string operator/(const std::string& file) const { return (path_ / file).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace testpictures
