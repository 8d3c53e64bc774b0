// Files and folders below the data folder: folder listings and creation,
// files opened by path, and byte buffers written out to a file.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Bytes in memory.
class ofBuffer {
 public:
  ofBuffer() = default;
  ofBuffer(const char* data, size_t size) { set(data, size); }

  // Replaces the content with a copy of the given bytes.
  void set(const char* data, size_t size);
  void clear() { bytes_.clear(); }
  size_t size() const { return bytes_.size(); }
  const char* getBinaryBuffer() const { return bytes_.data(); }
  std::string getText() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  std::vector<char> bytes_;
};

// Writes the buffer's bytes to the file (relative to the data folder),
// replacing what was there, whole or not at all (see ofWholeFile). false,
// with an error logged, when the file cannot be written.
bool ofBufferToFile(const std::string& path, const ofBuffer& buffer, bool binary = false);

// A file that appears under its name only once it is written whole: it is
// written under a temporary name beside it (hidden, in the same folder)
// and renamed over the name at commit. Until then a file already under the
// name stays as it was; a file that cannot be written whole (a full disk)
// is removed, never left empty or cut. Destroyed without a commit, the
// partial file is removed. A name that is not a regular file (a device, a
// pipe, a symbolic link) is written into in place.
class ofWholeFile {
 public:
  ofWholeFile() = default;
  ~ofWholeFile() { abandon(); }
  ofWholeFile(const ofWholeFile&) = delete;
  ofWholeFile& operator=(const ofWholeFile&) = delete;

  // Starts the file that will be `path` (taken as it is, not resolved
  // against the data folder). false, errno set, when it cannot be made.
  bool open(const std::string& path);
  bool isOpen() const { return file_ != nullptr; }
  // Where to write, while open.
  std::FILE* file() const { return file_; }
  // Writes out, closes and renames onto the name. false, errno set and the
  // partial file removed, when any of it failed.
  bool commit();
  // Closes and removes the partial file.
  void abandon();

 private:
  std::FILE* file_ = nullptr;
  std::string path_, temporary_;
};

// The bytes, as the whole file at `path` (taken as it is), through
// ofWholeFile. false, errno set, when they cannot be written.
bool ofWriteWholeFile(const std::string& path, const void* data, size_t size);

// One file, named by a path relative to the data folder (absolute paths are
// kept). The file need not exist: create() makes it.
class ofFile {
 public:
  enum Mode { Reference, ReadOnly, WriteOnly, ReadWrite, Append };

  ofFile() = default;
  ofFile(const std::string& path, Mode mode = ReadOnly, bool binary = false)
      : path_(path), mode_(mode), binary_(binary) {}

  // Makes an empty file when none exists and leaves an existing one alone.
  // false, with an error logged, when it cannot be made.
  bool create();
  bool exists() const;
  std::string path() const { return path_; }
  Mode mode() const { return mode_; }
  bool isBinary() const { return binary_; }

 private:
  std::string path_;
  Mode mode_ = Reference;
  bool binary_ = false;
};

// A folder listing, and folder creation.
class ofDirectory {
 public:
  ofDirectory() = default;
  explicit ofDirectory(const std::string& path) : path_(path) {}

  // Lists the folder (relative to the data folder), sorted by name; hidden
  // entries (names starting with '.') are left out. A missing folder logs
  // an error and gives an empty listing. Returns the number of entries.
  size_t listDir(const std::string& path);
  size_t listDir();
  size_t size() const { return entries_.size(); }
  std::string getName(size_t i) const;
  std::string getPath(size_t i) const;
  std::string path() const { return path_; }

  // Makes the folder; with relativeToData the path is resolved against the
  // data folder. Without recursive only the last folder is made, so its
  // parent must exist. An existing folder logs a warning and gives true.
  static bool createDirectory(const std::string& path, bool relativeToData = true,
                              bool recursive = false);
  static bool doesDirectoryExist(const std::string& path, bool relativeToData = true);

 private:
  std::string path_;
  std::vector<std::string> entries_;
};
