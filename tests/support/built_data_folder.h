// A program's data folder as the build made it, for the tests that record
// there the way the program does. The folder is used as it is, never made
// here: a build that leaves it out fails these tests. A movie already there
// is kept aside and put back afterwards.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class BuiltDataFolder {
 public:
  explicit BuiltDataFolder(const std::string& program)
      : path_(std::string(SUITE_SOURCE_DIR) + "/apps/" + program + "/bin/data/") {
    struct stat info;
    exists_ = stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (exists_ && stat(movie().c_str(), &info) == 0)
      kept_ = std::rename(movie().c_str(), keptMovie().c_str()) == 0;
  }
  ~BuiltDataFolder() {
    if (!exists_) return;
    unlink(movie().c_str());
    if (kept_) std::rename(keptMovie().c_str(), movie().c_str());
  }
  BuiltDataFolder(const BuiltDataFolder&) = delete;
  BuiltDataFolder& operator=(const BuiltDataFolder&) = delete;

  bool exists() const { return exists_; }
  const std::string& path() const { return path_; }  // ends in "/"
  std::string movie() const { return path_ + "test.mov"; }

 private:
  std::string keptMovie() const { return movie() + ".kept-by-test-" + std::to_string(getpid()); }

  std::string path_;
  bool exists_ = false;
  bool kept_ = false;
};
