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

#include "ofLog.h"
#include "ofUtils.h"

namespace {

bool isDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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

bool ofBufferToFile(const std::string& path, const ofBuffer& buffer, bool binary) {
  std::string full = ofToDataPath(path);
  std::FILE* file = std::fopen(full.c_str(), binary ? "wb" : "w");
  if (!file) {
    ofLog(OF_LOG_ERROR, "ofBufferToFile: could not open \"%s\" for writing: %s", full.c_str(),
          std::strerror(errno));
    return false;
  }
  size_t written = buffer.size() ? std::fwrite(buffer.getBinaryBuffer(), 1, buffer.size(), file)
                                 : 0;
  bool closed = std::fclose(file) == 0;
  if (written != buffer.size() || !closed) {
    ofLog(OF_LOG_ERROR, "ofBufferToFile: could not write \"%s\": %s", full.c_str(),
          std::strerror(errno));
    return false;
  }
  return true;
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
  std::sort(entries_.begin(), entries_.end());
  return entries_.size();
}

std::string ofDirectory::getName(size_t i) const {
  return i < entries_.size() ? entries_[i] : std::string();
}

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
      std::string parent = full.substr(0, slash);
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
