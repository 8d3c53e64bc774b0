// Files and folders below the data folder: folder listings and creation,
// files opened by path, and byte buffers written out to a file.
#pragma once
#include <cstddef>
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
// replacing what was there. false, with an error logged, when the file
// cannot be written.
bool ofBufferToFile(const std::string& path, const ofBuffer& buffer, bool binary = false);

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
