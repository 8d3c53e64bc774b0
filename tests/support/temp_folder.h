// A fresh folder under /tmp for one test, removed with everything in it.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Owns a uniquely named directory for the length of a scope, and reads or writes whole files as
// byte strings.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/suite-test-XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "/tmp";
    path_ += "/";
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Two copies would both remove the same folder, the first while the other still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }  // ends in "/"
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void writeFile(const std::string& path, const std::string& content) {
  // The temporary stream closes at the end of this statement, so the content can be read back at
  // once.
  std::ofstream(path, std::ios::binary) << content;
}
