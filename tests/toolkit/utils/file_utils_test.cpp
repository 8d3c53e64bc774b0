// Folder listings and creation, file creation and buffer writing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "temp_folder.h"
#include "ofFileUtils.h"
#include "ofUtils.h"

namespace fs = std::filesystem;

class FileUtils : public ::testing::Test {
 protected:
  void SetUp() override { ofSetDataPathRoot(data.path()); }
  void TearDown() override { ofSetDataPathRoot(""); }
  TempFolder data;
};

TEST_F(FileUtils, ListingCountsEveryVisibleEntrySortedByName) {
  fs::create_directories(data.path() + "images/set4/sub");
  for (const char* name : {"image2.jpg", "image1.jpg", "notes.txt", ".hidden", "image10.jpg"})
    writeFile(data.path() + "images/set4/" + name, "x");

  ofDirectory dir;
  EXPECT_EQ(dir.listDir("images/set4/"), 5u);
  EXPECT_EQ(dir.size(), 5u);
  EXPECT_EQ(dir.getName(0), "image1.jpg");
  EXPECT_EQ(dir.getName(1), "image10.jpg");
  EXPECT_EQ(dir.getName(4), "sub");
  EXPECT_EQ(dir.getPath(3), "images/set4/notes.txt");
  EXPECT_EQ(dir.getName(5), "");

  testing::internal::CaptureStderr();
  EXPECT_EQ(dir.listDir("images/set9/"), 0u);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(dir.size(), 0u);
  EXPECT_NE(log.find("[error]"), std::string::npos);
}

TEST_F(FileUtils, CreateDirectoryMakesOnlyTheLastFolderUnlessRecursive) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ofDirectory::createDirectory("a/b/c", true, false));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[error]"), std::string::npos);
  EXPECT_FALSE(fs::exists(data.path() + "a"));

  EXPECT_TRUE(ofDirectory::createDirectory("a/b/c/", true, true));
  EXPECT_TRUE(fs::is_directory(data.path() + "a/b/c"));
  EXPECT_TRUE(ofDirectory::createDirectory(data.path() + "a/d", false, false));
  EXPECT_TRUE(ofDirectory::doesDirectoryExist("a/d"));

  testing::internal::CaptureStderr();
  EXPECT_TRUE(ofDirectory::createDirectory("a/d"));
  log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[warning]"), std::string::npos);
}

TEST_F(FileUtils, CreateKeepsAnExistingFileAndBufferWritingReplacesIt) {
  writeFile(data.path() + "old.txt", "earlier content");
  ofFile old("old.txt", ofFile::ReadOnly, false);
  EXPECT_TRUE(old.create());
  EXPECT_EQ(readFile(data.path() + "old.txt"), "earlier content");

  ofFile fresh(data.path() + "new.txt", ofFile::ReadOnly, false);
  EXPECT_FALSE(fresh.exists());
  EXPECT_TRUE(fresh.create());
  EXPECT_TRUE(fresh.exists());
  EXPECT_EQ(readFile(data.path() + "new.txt"), "");

  const char bytes[] = "ab\r\nc\0d";
  ofBuffer buffer;
  buffer.set(bytes, sizeof bytes - 1);  // no terminating zero, but the inner one
  EXPECT_TRUE(ofBufferToFile("old.txt", buffer, false));
  EXPECT_EQ(readFile(data.path() + "old.txt"), std::string(bytes, sizeof bytes - 1));

  testing::internal::CaptureStderr();
  EXPECT_FALSE(ofFile("missing/x.txt").create());
  EXPECT_FALSE(ofBufferToFile("missing/x.txt", buffer));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("[error]") != std::string::npos, true);
}

namespace {
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

// A file written whole takes its name only at the commit: until then, and
// when it is abandoned, the file under the name stays as it was, and no
// partial file is left beside it. A name at the file system's longest
// still gets its temporary file; a name that is not a regular file (here a
// symbolic link; a device such as /dev/full alike) is written into, never
// replaced.
TEST_F(FileUtils, WholeFileTakesItsNameOnlyWhenComplete) {
  std::string path = data.path() + "notes.txt";
  writeFile(path, "old notes");
  {
    ofWholeFile file;
    ASSERT_TRUE(file.open(path));
    std::fputs("new notes, half wri", file.file());
    std::fflush(file.file());
    EXPECT_EQ(readFile(path), "old notes");
    EXPECT_EQ(entriesOf(data.path()).size(), 2u);  // the name and the partial file
  }  // abandoned
  EXPECT_EQ(readFile(path), "old notes");
  EXPECT_EQ(entriesOf(data.path()), std::vector<std::string>{"notes.txt"});

  ASSERT_TRUE(ofWriteWholeFile(path, "new notes", 9));
  EXPECT_EQ(readFile(path), "new notes");
  EXPECT_EQ(entriesOf(data.path()), std::vector<std::string>{"notes.txt"});

  std::string longest = data.path() + std::string(255, 'n');
  ASSERT_TRUE(ofWriteWholeFile(longest, "x", 1)) << std::strerror(errno);
  EXPECT_EQ(readFile(longest), "x");
  fs::remove(longest);

  fs::create_directory(data.path() + "real");
  std::string target = data.path() + "real/target.txt", link = data.path() + "link.txt";
  writeFile(target, "before");
  fs::create_symlink(target, link);
  ASSERT_TRUE(ofWriteWholeFile(link, "through", 7));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(target), "through");

  // No folder to write in: false, and nothing made.
  EXPECT_FALSE(ofWriteWholeFile(data.path() + "missing/notes.txt", "x", 1));
  EXPECT_EQ(errno, ENOENT);
}
