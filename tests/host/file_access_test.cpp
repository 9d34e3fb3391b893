// Reading and writing whole files: the reason a user is told when it cannot
// be done.
#include "common/file_access.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/test_paths.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

using standin::testing::TempPath;
namespace fs = std::filesystem;

TEST(FileAccess, ReadsAndWritesAFileWhole) {
  std::string path = TempPath("whole.txt");
  std::string text("two\nlines\0with a zero", 20), reason;
  ASSERT_TRUE(common::WriteWholeFile(path, text, &reason)) << reason;
  std::string read;
  ASSERT_TRUE(common::ReadWholeFile(path, &read, &reason)) << reason;
  EXPECT_EQ(read, text);
}

struct Unreadable {
  const char* name;
  std::string path;  // made by the case's set-up
  const char* reason;
};

TEST(FileAccess, SaysWhyAFileCannotBeReadOrWritten) {
  std::string folder = TempPath("reasons");
  fs::remove_all(folder);
  fs::create_directories(folder + "/a-folder");
  std::ofstream(folder + "/a-file") << "x";
  std::vector<Unreadable> cases = {
      {"no such file", folder + "/missing", "no such file"},
      {"a folder", folder + "/a-folder", "is a folder"},
  };
#if !defined(_WIN32)
  // Windows says "no such file" for it.
  cases.push_back(
      {"a file as a folder", folder + "/a-file/inside", "a part of the path is not a folder"});
  fs::create_symlink("loop-b", folder + "/loop-a");
  fs::create_symlink("loop-a", folder + "/loop-b");
  cases.push_back({"a loop of links", folder + "/loop-a", "a loop of links"});
  if (geteuid() != 0) {  // root reads and writes whatever its mode
    std::ofstream(folder + "/locked") << "x";
    fs::permissions(folder + "/locked", fs::perms::none);
    cases.push_back({"no permission", folder + "/locked", "permission denied"});
  }
#endif
  for (const Unreadable& c : cases) {
    std::string text, reason;
    EXPECT_FALSE(common::ReadWholeFile(c.path, &text, &reason)) << c.name;
    EXPECT_EQ(reason, c.reason) << "reading " << c.name;
    reason.clear();
    if (std::string(c.name) != "no such file") {
      EXPECT_FALSE(common::WriteWholeFile(c.path, "x", &reason)) << c.name;
      EXPECT_EQ(reason, c.reason) << "writing " << c.name;
    }
  }
}

#if !defined(_WIN32)
TEST(FileAccess, AFullDiskIsTold) {
  std::string reason;
  EXPECT_FALSE(common::WriteWholeFile("/dev/full", std::string(100000, 'x'), &reason));
  EXPECT_EQ(reason, "no space left on the device");
}
#endif

}  // namespace
