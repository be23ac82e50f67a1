#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files.h"
#include "tests/temp_tree.h"
#include "tests/time_zone.h"

namespace velk {
namespace {

using velk::testing::FixedZone;
using velk::testing::TempTree;
using Names = std::vector<std::string>;

TEST(PackDosTime, Fields) {
  struct Row {
    DosDateTime in;
    uint32_t packed;
    const char* note;
  } rows[] = {
      {{1980, 1, 1, 0, 0, 0}, 0x00210000u, "earliest"},
      {{2024, 5, 17, 13, 45, 30}, 0x58B16DAFu, "ordinary"},
      {{2024, 5, 17, 13, 45, 31}, 0x58B16DAFu, "odd seconds halve down"},
      {{1979, 12, 31, 23, 59, 59}, 0x00210000u, "before 1980 gives 1980"},
      {{1900, 6, 6, 6, 6, 6}, 0x00210000u, "long before 1980"},
      {{2107, 12, 31, 23, 59, 59}, 0xFF9FBF7Du, "latest"},
      {{2200, 1, 1, 0, 0, 0}, 0xFF9FBF7Du, "after 2107 clamped"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(PackDosDateTime(r.in), r.packed);
  }
  DosDateTime t = UnpackDosTime(0x58B16DAFu);
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 5);
  EXPECT_EQ(t.day, 17);
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 45);
  EXPECT_EQ(t.second, 30);
}

TEST(PackDosTime, LocalTime) {
  {
    FixedZone utc("UTC0");
    EXPECT_EQ(PackDosTime(1715953530), 0x58B16DAFu);  // 2024-05-17 13:45:30 UTC
    EXPECT_EQ(PackDosTime(315532800), 0x00210000u);   // 1980-01-01 00:00:00 UTC
    EXPECT_EQ(PackDosTime(0), 0x00210000u);           // 1970 gives 1980
    EXPECT_EQ(PackDosTime(-86400LL * 365 * 100), 0x00210000u);
  }
  {
    FixedZone east("XST-2");  // two hours east of UTC
    EXPECT_EQ(PackDosTime(1715953530 - 2 * 3600), 0x58B16DAFu) << "local time, not UTC";
  }
}

class Find : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.File("sub/B.TXT", "hello");
    tree_.File("sub/a.txt", "");
    tree_.File("sub/.hidden", "h");
    tree_.File("sub/ro.txt", "r");
    chmod(tree_.At("sub/ro.txt").c_str(), 0444);
    tree_.Dir("sub/Dir1");
    tree_.File("sub/caf\xE9", "latin1 name");
    tree_.File("sub/M\xC3\xBCll.txt", "umlaut name");
    tree_.File("sub/README", "");
    mkfifo(tree_.At("sub/pipe").c_str(), 0666);
    symlink("nowhere", tree_.At("sub/dangle").c_str());
    tree_.File("top.txt", "t");
  }
  static std::vector<std::string> NamesOf(const std::vector<DirEntry>& entries) {
    std::vector<std::string> out;
    for (const DirEntry& e : entries) out.push_back(e.name);
    return out;
  }
  static const DirEntry* Named(const std::vector<DirEntry>& entries, const std::string& name) {
    for (const DirEntry& e : entries) {
      if (e.name == name) return &e;
    }
    return nullptr;
  }
  TempTree tree_;
};

TEST_F(Find, AttributeFilter) {
  FileSystem fs(tree_.Env(), "/");
  struct Row {
    const char* pattern;
    uint8_t attributes;
    Names names;
    const char* note;
  } rows[] = {
      {"C:\\SUB\\*.*", 0, {"B.TXT", "M\x81ll.txt", "README", "a.txt", "caf%E9", "ro.txt"},
       "plain files, byte order; read-only files included"},
      {"C:\\SUB\\*.*", attr::kDirectory,
       {".", "..", "B.TXT", "Dir1", "M\x81ll.txt", "README", "a.txt", "caf%E9", "ro.txt"},
       "directories with dot entries first"},
      {"C:\\SUB\\*.*", attr::kHidden,
       {".hidden", "B.TXT", "M\x81ll.txt", "README", "a.txt", "caf%E9", "ro.txt"},
       "hidden files when asked"},
      {"C:\\SUB\\*.*", attr::kSystem,
       {"B.TXT", "M\x81ll.txt", "README", "a.txt", "caf%E9", "dangle", "pipe", "ro.txt"},
       "pipes and dangling links are system entries"},
      {"C:\\SUB\\*.TXT", 0, {"B.TXT", "M\x81ll.txt", "a.txt", "ro.txt"}, "extension, any case"},
      {"C:\\SUB\\*", attr::kDirectory, {".", "..", "Dir1", "README", "caf%E9"},
       "star: names without extension"},
      {"C:\\SUB\\b.txt", 0, {"B.TXT"}, "single name gives its form on disk"},
      {"/sub/m\x9All.*", 0, {"M\x81ll.txt"}, "umlaut folded"},
      {"C:\\*.*", attr::kDirectory, {"sub", "top.txt"}, "root has no dot entries"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    int err = -1;
    std::vector<DirEntry> found = FindFiles(fs, r.pattern, r.attributes, &err);
    EXPECT_EQ(NamesOf(found), r.names);
    EXPECT_EQ(err, 0);
  }
}

TEST_F(Find, EntryFigures) {
  FileSystem fs(tree_.Env(), "/");
  struct timeval times[2] = {{1715953530, 0}, {1715953530, 0}};
  utimes(tree_.At("sub/B.TXT").c_str(), times);
  std::vector<DirEntry> found = FindFiles(fs, "C:\\SUB\\*.*", attr::kAnyFile);
  const DirEntry* b = Named(found, "B.TXT");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->attr, attr::kArchive);
  EXPECT_EQ(b->size, 5);
  EXPECT_EQ(b->time, PackDosTime(1715953530));
  const DirEntry* ro = Named(found, "ro.txt");
  ASSERT_NE(ro, nullptr);
  EXPECT_EQ(ro->attr, attr::kArchive | attr::kReadOnly);
  const DirEntry* dir = Named(found, "Dir1");
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(dir->attr, attr::kDirectory);
  EXPECT_EQ(dir->size, 0);
  const DirEntry* hidden = Named(found, ".hidden");
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->attr, attr::kArchive | attr::kHidden);
  const DirEntry* dot = Named(found, "..");
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->attr, attr::kDirectory) << "'..' is not hidden";
  const DirEntry* pipe = Named(found, "pipe");
  ASSERT_NE(pipe, nullptr);
  EXPECT_EQ(pipe->attr & attr::kSystem, attr::kSystem);
}

TEST_F(Find, Errors) {
  FileSystem fs(tree_.Env(), "/");
  struct Row {
    const char* pattern;
    int error;
    const char* note;
  } rows[] = {
      {"C:\\SUB\\*.XYZ", dos::kNoMoreFiles, "wildcard without match"},
      {"C:\\SUB\\NOFILE.TXT", dos::kFileNotFound, "single name without match"},
      {"C:\\NOPE\\*.*", dos::kPathNotFound, "missing directory"},
      {"C:\\SUB\\B.TXT\\*.*", dos::kPathNotFound, "a file as directory"},
      {"C:\\S*\\*.*", dos::kPathNotFound, "no wildcards in the directory part"},
      {"E:\\*.*", dos::kInvalidDrive, "missing drive"},
      {"C:\\SUB\\", dos::kFileNotFound, "empty pattern has no matches"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    int err = -1;
    EXPECT_TRUE(FindFiles(fs, r.pattern, attr::kAnyFile, &err).empty());
    EXPECT_EQ(err, r.error);
  }
}

TEST_F(Find, RelativePatterns) {
  FileSystem fs(tree_.Env(), "/");
  ASSERT_EQ(fs.ChangeDirectory("\\sub"), 0);
  Names txt = {"B.TXT", "M\x81ll.txt", "a.txt", "ro.txt"};
  EXPECT_EQ(NamesOf(FindFiles(fs, "*.TXT", 0)), txt);
  EXPECT_EQ(NamesOf(FindFiles(fs, "C:*.TXT", 0)), txt);
  EXPECT_EQ(NamesOf(FindFiles(fs, "..\\*.TXT", 0)), Names{"top.txt"});
}

// A listed name opens the file it came from, whatever its host bytes.
TEST_F(Find, ListedNamesOpen) {
  FileSystem fs(tree_.Env(), "/");
  for (const DirEntry& e : FindFiles(fs, "C:\\SUB\\*.*", 0)) {
    SCOPED_TRACE(e.name);
    ByteFile f;
    ASSERT_EQ(f.Open(fs, "C:\\SUB\\" + e.name, ByteFile::Mode::kRead), 0);
    EXPECT_EQ(f.Size(), e.size);
  }
  ByteFile f;
  ASSERT_EQ(f.Open(fs, "C:\\SUB\\caf%E9", ByteFile::Mode::kRead), 0);
  char buf[32] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 11);
  EXPECT_EQ(std::string(buf, 11), "latin1 name");
}

}  // namespace
}  // namespace velk
