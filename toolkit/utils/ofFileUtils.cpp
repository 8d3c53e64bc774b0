// Files and folders below the data folder, over POSIX calls.
#include "ofFileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ofLog.h"
#include "ofUtils.h"

namespace {

// Reads and writes whole files, and lists and creates folders, reporting failures through return
// values, errno and the log. Writing goes through ofWholeFile: open picks a temporary file beside
// the target, the caller writes to its stream, and commit renames it over the target or abandon
// deletes it. Until the rename, readers of the path see the old content. ofBufferToFile adds the
// data path and logging to this, while ofWriteWholeFile takes the path as given and leaves the
// error in errno.
bool isDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Stops at one character, so that "/" remains the root instead of becoming empty.
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

void ofBuffer::set(const char* data, size_t size) {
  if (data == nullptr || size == 0) {
    bytes_.clear();
    return;
  }
  bytes_.assign(data, data + size);
}

// Text and binary modes write the same bytes here.
bool ofBufferToFile(const std::string& path, const ofBuffer& buffer, bool) {
  std::string full = ofToDataPath(path);
  ofWholeFile file;
  if (!file.open(full)) {
    ofLog(OF_LOG_ERROR, "ofBufferToFile: could not open \"%s\" for writing: %s", full.c_str(),
          std::strerror(errno));
    return false;
  }
  // An empty buffer skips the write but is still committed, which leaves an empty file at the
  // path.
  size_t written =
      buffer.size() ? std::fwrite(buffer.getBinaryBuffer(), 1, buffer.size(), file.file()) : 0;
  int err = written == buffer.size() ? 0 : errno;
  if (err != 0) file.abandon();
  if (err != 0 || !file.commit()) {
    if (err != 0) errno = err;
    ofLog(OF_LOG_ERROR, "ofBufferToFile: could not write \"%s\": %s", full.c_str(),
          std::strerror(errno));
    return false;
  }
  return true;
}

// Returns false with errno set on failure. A file still open from an earlier call is abandoned
// first, so one object handles one file at a time.
bool ofWholeFile::open(const std::string& path) {
  abandon();
  // Only a regular file (or none yet) is replaced by renaming: a device
  // such as /dev/full, a pipe or a symbolic link is written into as it is.
  struct stat info;
  if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    file_ = std::fopen(path.c_str(), "wb");
    path_ = path;
    // An empty temporary_ marks writing in place: commit then has nothing to rename and abandon
    // nothing to delete.
    temporary_.clear();
    return file_ != nullptr;
  }
  size_t slash = path.find_last_of('/');
  // The temporary file shares the target's folder because rename cannot cross file systems.
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) {
    errno = EISDIR;
    return false;
  }
  // "." + the name + "." + six characters, within the longest name the
  // folder takes: a name near that length has its stem cut.
  long nameMax = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  // With a limit of 255 the stem keeps 247 characters, and 1 + 247 + 1 + 6 is 255 again. When the
  // limit is unknown or tiny, 8 characters are kept.
  size_t room = nameMax > 16 ? static_cast<size_t>(nameMax) - 8 : 8;
  std::string stem = folder + "." + name.substr(0, room) + ".";
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; attempt++) {
    // The counter moves on with each attempt, so a name that is taken leads to a different one
    // next time.
    unsigned long tag = (static_cast<unsigned long>(getpid()) * 7919u + ++counter * 104729u +
                         static_cast<unsigned long>(std::clock())) %
                        2176782336ul;  // 36^6
    std::string candidate = stem;
    for (int i = 0; i < 6; i++, tag /= 36)
      candidate += "0123456789abcdefghijklmnopqrstuvwxyz"[tag % 36];
    // The mode a new file gets from the process's umask, as fopen gives.
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL makes open fail on an existing name, so another writer's temporary file is not
    // overwritten; only this error is worth another try.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    file_ = fdopen(fd, "wb");
    if (!file_) {
      int err = errno;
      ::close(fd);
      ::unlink(candidate.c_str());
      // close and unlink may change errno, so the cause from fdopen is put back for the caller.
      errno = err;
      return false;
    }
    path_ = path;
    temporary_ = candidate;
    return true;
  }
  errno = EEXIST;
  return false;
}

// Ends the writing either way: afterwards the stream is closed and, on failure, the temporary file
// is deleted and errno holds the first error.
bool ofWholeFile::commit() {
  if (!file_) {
    errno = EBADF;
    return false;
  }
  bool failed = std::ferror(file_) != 0;
  int err = failed ? (errno ? errno : EIO) : 0;
  // Closing flushes what is still buffered, so a full disk may show up only here. It has to come
  // before the rename, or an incomplete file could replace the old one.
  if (std::fclose(file_) != 0 && !failed) {
    failed = true;
    err = errno;
  }
  file_ = nullptr;
  bool inPlace = temporary_.empty();
  if (!failed && !inPlace && std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    failed = true;
    err = errno;
  }
  if (failed) {
    if (!inPlace) ::unlink(temporary_.c_str());
    errno = err;
  }
  temporary_.clear();
  return !failed;
}

// Keeps errno as it was, so that a caller can abandon after a failed write and still report the
// cause. Does nothing when no file is open.
void ofWholeFile::abandon() {
  if (!file_) return;
  int err = errno;
  std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  errno = err;
}

bool ofWriteWholeFile(const std::string& path, const void* data, size_t size) {
  ofWholeFile file;
  if (!file.open(path)) return false;
  if (size > 0 && std::fwrite(data, 1, size, file.file()) != size) {
    int err = errno;
    file.abandon();
    errno = err;
    return false;
  }
  return file.commit();
}

bool ofFile::exists() const {
  struct stat info;
  return !path_.empty() && stat(ofToDataPath(path_).c_str(), &info) == 0;
}

bool ofFile::create() {
  std::string full = ofToDataPath(path_);
  // O_CREAT without O_TRUNC: an existing file keeps its content.
  int fd = ::open(full.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) {
    if (exists()) return true;  // there already, even if we may not write it
    ofLog(OF_LOG_ERROR, "ofFile: create(): could not create \"%s\": %s", full.c_str(),
          std::strerror(errno));
    return false;
  }
  ::close(fd);
  return true;
}

size_t ofDirectory::listDir(const std::string& path) {
  path_ = path;
  return listDir();
}

// Returns 0 both for an empty folder and for one that cannot be opened; only the latter logs.
size_t ofDirectory::listDir() {
  entries_.clear();
  std::string full = ofToDataPath(path_);
  DIR* dir = opendir(full.c_str());
  if (!dir) {
    ofLog(OF_LOG_ERROR, "ofDirectory: listDir(): could not open folder \"%s\": %s", full.c_str(),
          std::strerror(errno));
    return 0;
  }
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
    entries_.emplace_back(entry->d_name);
  }
  closedir(dir);
  // readdir gives no fixed order. Names sort by character code, so "10" comes before "2" and "B"
  // before "a".
  std::sort(entries_.begin(), entries_.end());
  return entries_.size();
}

std::string ofDirectory::getName(size_t i) const {
  return i < entries_.size() ? entries_[i] : std::string();
}

// Builds on the path as it was given, not the resolved one: "sounds" and "a.wav" give
// "sounds/a.wav". An index out of range gives an empty string.
std::string ofDirectory::getPath(size_t i) const {
  if (i >= entries_.size()) return std::string();
  if (path_.empty() || path_.back() == '/') return path_ + entries_[i];
  return path_ + "/" + entries_[i];
}

bool ofDirectory::doesDirectoryExist(const std::string& path, bool relativeToData) {
  return isDirectory(relativeToData ? ofToDataPath(path) : path);
}

bool ofDirectory::createDirectory(const std::string& path, bool relativeToData, bool recursive) {
  std::string full = withoutTrailingSlashes(relativeToData ? ofToDataPath(path) : path);
  if (isDirectory(full)) {
    ofLog(OF_LOG_WARNING, "ofDirectory: createDirectory(): folder \"%s\" already exists",
          full.c_str());
    return true;
  }
  if (recursive) {
    // Each missing parent in turn, from the top.
    for (size_t slash = full.find('/', 1); slash != std::string::npos;
         slash = full.find('/', slash + 1)) {
      // The search starts after a leading slash, so "/a/b/c" tries "/a" and then "/a/b"; the last
      // folder is left to the mkdir below.
      std::string parent = full.substr(0, slash);
      // EEXIST is accepted because another process may create the folder between the check and the
      // mkdir. Any other error ends the loop, and the final mkdir decides the result.
      if (!isDirectory(parent) && mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) break;
    }
  }
  if (mkdir(full.c_str(), 0755) != 0) {
    ofLog(OF_LOG_ERROR, "ofDirectory: createDirectory(): could not create folder \"%s\": %s",
          full.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}
