#include "platform/host_info.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstdlib>

#include "tests/temp_tree.h"

namespace velk {
namespace {

TEST(HostInfo, ProcessorClass) { EXPECT_EQ(ProcessorClass(), 2); }

TEST(HostInfo, ParseOsRelease) {
  struct Row {
    const char* release;
    int major, minor;
    const char* note;
  } rows[] = {
      {"6.1.0-18-amd64", 6, 1, "Debian kernel"},
      {"5.15.153.1-microsoft-standard-WSL2", 5, 15, "WSL"},
      {"4.19", 4, 19, "two numbers"},
      {"7", 7, 0, "major only"},
      {"", 0, 0, "empty"},
      {"abc", 0, 0, "no number"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    OsVersion v = ParseOsRelease(r.release);
    EXPECT_EQ(v.major, r.major);
    EXPECT_EQ(v.minor, r.minor);
  }
  EXPECT_GT(HostOsVersion().major, 0);
}

TEST(HostInfo, DriveSpace) {
  velk::testing::TempTree tree;
  FileSystem fs(tree.Env(), "/");
  std::optional<DriveSpace> s = DriveSpaceOf(fs, 'C');
  ASSERT_TRUE(s.has_value());
  struct statvfs sv {};
  ASSERT_EQ(statvfs(tree.path().c_str(), &sv), 0);
  EXPECT_EQ(s->size, static_cast<int64_t>(sv.f_blocks) * static_cast<int64_t>(sv.f_frsize));
  EXPECT_GT(s->size, 0);
  EXPECT_LE(s->free, s->size);
  EXPECT_FALSE(DriveSpaceOf(fs, 'Q').has_value());
}

TEST(HostInfo, ProgramAndEnvironment) {
  std::string self = OwnProgramPath();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self[0], '/');
  EXPECT_NE(self.find("tests"), std::string::npos) << self;

  setenv("VELK_HOST_INFO_PROBE", "x=y", 1);
  std::vector<std::string> env = EnvironmentStrings();
  unsetenv("VELK_HOST_INFO_PROBE");
  EXPECT_NE(std::find(env.begin(), env.end(), "VELK_HOST_INFO_PROBE=x=y"), env.end());
}

}  // namespace
}  // namespace velk
