#include <gtest/gtest.h>

#include <cerrno>

#include "platform/files.h"
#include "tests/temp_tree.h"

namespace velk {
namespace {

using velk::testing::TempTree;

class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.File("AFU/Mail/ALLE/alle.001", "x");
    tree_.Dir("CASE");
    tree_.Dir("Case");
    tree_.Dir("case");
    tree_.Dir("M\xC3\xBCll");  // "Müll" in UTF-8
    tree_.Dir("d/sub");
  }
  Environment Env() const {
    Environment env = tree_.Env();
    env["VELK_DRIVE_D"] = tree_.At("d");
    return env;
  }
  TempTree tree_;
};

TEST_F(Paths, HostPathResolution) {
  FileSystem fs(Env(), "/");
  struct Row {
    const char* dos;
    std::string host;  // below the tree; "" for the tree itself
    const char* note;
  } rows[] = {
      {"C:\\AFU\\MAIL\\ALLE\\ALLE.001", "AFU/Mail/ALLE/alle.001", "case folded at every level"},
      {"\\afu\\mail\\alle\\alle.001", "AFU/Mail/ALLE/alle.001", "leading separator: current drive"},
      {"/afu/mail/alle/alle.001", "AFU/Mail/ALLE/alle.001", "forward slashes"},
      {"c:/AFU\\Mail/ALLE\\", "AFU/Mail/ALLE", "lower-case drive, mixed and trailing separators"},
      {"AFU\\MAIL", "AFU/Mail", "relative to the current directory (root)"},
      {"C:\\AFU\\MAIL\\NEU\\X.TXT", "AFU/Mail/NEU/X.TXT", "missing components kept as formed"},
      {"C:\\AFU\\MAIL\\ALLE\\ALLE.001\\X", "AFU/Mail/ALLE/alle.001/X", "below a file: appended"},
      {"C:\\AFU\\..\\..\\..\\AFU\\MAIL", "AFU/Mail", "'..' never leaves the root"},
      {"C:\\.\\AFU\\.\\MAIL\\.", "AFU/Mail", "'.' skipped"},
      {"C:\\CASE", "CASE", "exact match wins (upper)"},
      {"C:\\Case", "Case", "exact match wins (mixed)"},
      {"C:\\case", "case", "exact match wins (lower)"},
      {"C:\\cAsE", "CASE", "several folded matches: first in byte order"},
      {"C:\\M\x81LL", "M\xC3\xBCll", "CP437 name matches its UTF-8 form"},
      {"C:\\M\x9ALL", "M\xC3\xBCll", "upper-case umlaut folds too"},
      {"C:\\NEU\\\x84", "NEU/\xC3\xA4", "new name stored as UTF-8"},
      {"C:\\", "", "root"},
      {"C:", "", "drive alone: its current directory"},
      {"", "", "empty: the current directory"},
      {"D:\\SUB", "d/sub", "second drive"},
      {"d:sub", "d/sub", "drive-relative"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.note) + ": " + r.dos);
    int err = -1;
    std::optional<std::string> host = fs.HostPath(r.dos, &err);
    ASSERT_TRUE(host.has_value());
    EXPECT_EQ(err, 0);
    EXPECT_EQ(*host, r.host.empty() ? tree_.path() : tree_.At(r.host));
  }
}

TEST_F(Paths, MissingDrive) {
  FileSystem fs(Env(), "/");
  int err = 0;
  EXPECT_FALSE(fs.HostPath("E:\\X", &err).has_value());
  EXPECT_EQ(err, dos::kInvalidDrive);
  EXPECT_FALSE(fs.DriveRoot('E').has_value());
  EXPECT_FALSE(fs.SetCurrentDrive('E'));
  EXPECT_EQ(fs.CurrentDrive(), 'C');
}

TEST_F(Paths, DriveMapping) {
  struct Row {
    Environment env;
    char drive;
    std::optional<std::string> root;
    const char* note;
  } rows[] = {
      {{}, 'C', "/", "C defaults to the host root"},
      {{{"VELK_DRIVE_C", ""}}, 'C', "/", "empty C counts as unset"},
      {{}, 'D', std::nullopt, "other drives only when set"},
      {{{"VELK_DRIVE_D", ""}}, 'D', std::nullopt, "empty D is no drive"},
      {{{"VELK_DRIVE_A", tree_.path() + "/d/"}}, 'A', tree_.At("d"), "trailing slash dropped"},
      {{{"VELK_DRIVE_D", "d"}}, 'D', tree_.At("d"), "relative to the working directory"},
      {{{"VELK_DRIVE_Z", "/nonexistent/z"}}, 'Z', "/nonexistent/z", "missing directory kept"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    FileSystem fs(r.env, tree_.path());
    EXPECT_EQ(fs.DriveRoot(r.drive), r.root);
  }
  FileSystem fs({{"VELK_DRIVE_Z", "/nonexistent/z"}}, "/");
  EXPECT_FALSE(fs.SetCurrentDrive('Z')) << "a drive whose directory is missing is not ready";
}

TEST_F(Paths, StartDirectoryFollowsWorkingDirectory) {
  EXPECT_EQ(FileSystem(Env(), tree_.At("AFU/Mail")).CurrentDirectory(), "C:\\AFU\\Mail");
  EXPECT_EQ(FileSystem(Env(), "/usr").CurrentDirectory(), "C:\\");
  EXPECT_EQ(FileSystem({}, "/usr/lib").CurrentDirectory(), "C:\\usr\\lib");
  EXPECT_EQ(FileSystem(Env(), tree_.At("M\xC3\xBCll")).CurrentDirectory(), "C:\\M\x81ll");
}

TEST_F(Paths, ExpandName) {
  FileSystem fs(Env(), "/");
  ASSERT_EQ(fs.ChangeDirectory("\\afu\\mail"), 0);
  struct Row {
    const char* dos;
    const char* expanded;
    const char* note;
  } rows[] = {
      {"X.TXT", "C:\\AFU\\Mail\\X.TXT", "relative name"},
      {"..\\Y", "C:\\AFU\\Y", "parent"},
      {"..\\..\\..\\..", "C:\\", "clamped at the root"},
      {"\\Z", "C:\\Z", "absolute on the current drive"},
      {"c:/a/b/", "C:\\a\\b\\", "slashes written as backslashes, trailing kept, case kept"},
      {"", "C:\\AFU\\Mail", "empty"},
      {"C:", "C:\\AFU\\Mail", "drive alone"},
      {"D:Q", "D:\\Q", "other drive's own current directory"},
      {"Q:\\X", "Q:\\X", "a missing drive still expands"},
      {"A\\\\B", "C:\\AFU\\Mail\\A\\B", "doubled separator"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(fs.ExpandName(r.dos), r.expanded);
  }
}

TEST_F(Paths, ChangeDirectory) {
  FileSystem fs(Env(), "/");
  EXPECT_EQ(fs.CurrentDirectory(), "C:\\");
  EXPECT_EQ(fs.ChangeDirectory("\\afu\\mail"), 0);
  EXPECT_EQ(fs.CurrentDirectory(), "C:\\AFU\\Mail") << "kept as named on disk";
  EXPECT_EQ(fs.ChangeDirectory("alle"), 0);
  EXPECT_EQ(fs.CurrentDirectory(), "C:\\AFU\\Mail\\ALLE");
  EXPECT_EQ(*fs.HostPath("ALLE.001"), tree_.At("AFU/Mail/ALLE/alle.001"));
  EXPECT_EQ(fs.ChangeDirectory(".."), 0);
  EXPECT_EQ(fs.CurrentDirectory(), "C:\\AFU\\Mail");
  EXPECT_EQ(fs.ChangeDirectory("."), 0);
  EXPECT_EQ(fs.CurrentDirectory(), "C:\\AFU\\Mail");

  EXPECT_EQ(fs.ChangeDirectory("NOPE"), dos::kPathNotFound);
  EXPECT_EQ(fs.ChangeDirectory("ALLE\\ALLE.001"), dos::kPathNotFound) << "a file is no directory";
  EXPECT_EQ(fs.ChangeDirectory(""), dos::kPathNotFound);
  EXPECT_EQ(fs.ChangeDirectory("Q:\\"), dos::kInvalidDrive);
  EXPECT_EQ(fs.CurrentDirectory(), "C:\\AFU\\Mail") << "failures change nothing";

  // A path with a drive makes it current; each drive keeps its directory.
  EXPECT_EQ(fs.ChangeDirectory("D:\\SUB"), 0);
  EXPECT_EQ(fs.CurrentDrive(), 'D');
  EXPECT_EQ(fs.CurrentDirectory(), "D:\\sub");
  EXPECT_EQ(fs.ChangeDirectory("C:"), 0);
  EXPECT_EQ(fs.CurrentDirectory(), "C:\\AFU\\Mail");
  EXPECT_TRUE(fs.SetCurrentDrive('d'));
  EXPECT_EQ(fs.CurrentDirectory(), "D:\\sub");
  EXPECT_EQ(fs.ExpandName("C:X"), "C:\\AFU\\Mail\\X");
}

TEST_F(Paths, DosPathFromHost) {
  FileSystem fs(Env(), "/");
  EXPECT_EQ(fs.DosPathFromHost(tree_.At("AFU/Mail/ALLE")), "C:\\AFU\\Mail\\ALLE");
  EXPECT_EQ(fs.DosPathFromHost(tree_.path()), "C:\\");
  EXPECT_EQ(fs.DosPathFromHost(tree_.At("d/sub/x")), "D:\\sub\\x") << "the closer drive wins";
  EXPECT_EQ(fs.DosPathFromHost(tree_.At("M\xC3\xBCll")), "C:\\M\x81ll");
  EXPECT_EQ(fs.DosPathFromHost("/usr/lib"), std::nullopt);
  EXPECT_EQ(fs.DosPathFromHost(tree_.path() + "x"), std::nullopt) << "a name prefix is no parent";
  EXPECT_EQ(FileSystem({}, "/").DosPathFromHost("/usr/lib"), "C:\\usr\\lib");
}

TEST_F(Paths, MatchHostPathNoCase) {
  struct Row {
    std::string in;
    std::string out;
    const char* note;
  } rows[] = {
      {tree_.path() + "/AFU/MAIL/ALLE/ALLE.001", tree_.At("AFU/Mail/ALLE/alle.001"), "folded"},
      {tree_.path() + "/CASE", tree_.At("CASE"), "exact"},
      {tree_.path() + "/cAsE/NEW/X", tree_.At("CASE/NEW/X"), "missing rest kept"},
      {tree_.path() + "/afu/mail/", tree_.At("AFU/Mail/"), "trailing slash kept"},
      {tree_.path() + "/M\xC3\x9CLL", tree_.At("M\xC3\xBCll"), "UTF-8 umlaut folded"},
      {"", "", "empty"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(MatchHostPathNoCase(r.in), r.out);
  }
}

TEST(DosErrorFromErrno, Table) {
  TempTree tree;
  tree.Dir("here");
  struct Row {
    int err;
    int fallback;
    std::string path;
    int expected;
    const char* note;
  } rows[] = {
      {0, 100, "", 0, "no error"},
      {ENOENT, 100, "", 2, "missing, no path known"},
      {ENOENT, 100, tree.At("here/x"), 2, "directory exists: file not found"},
      {ENOENT, 100, tree.At("gone/x"), 3, "directory missing: path not found"},
      {ENOTDIR, 100, "", 3, "a file on the way"},
      {ENAMETOOLONG, 100, "", 3, "name too long"},
      {EACCES, 100, "", 5, "permission"},
      {EPERM, 101, "", 5, "not permitted"},
      {EISDIR, 100, "", 5, "a directory opened as a file"},
      {EEXIST, 101, "", 5, "exists"},
      {ENOTEMPTY, 101, "", 5, "directory not empty"},
      {EROFS, 101, "", 150, "read-only file system: write protected"},
      {EMFILE, 100, "", 4, "too many open files"},
      {ENFILE, 100, "", 4, "system file table full"},
      {EBADF, 100, "", 6, "bad handle"},
      {EXDEV, 101, "", 17, "across drives"},
      {ENOSPC, 101, "", 101, "disk full"},
      {EFBIG, 101, "", 101, "file too big"},
      {EIO, 100, "", 100, "I/O error on read: fallback"},
      {EIO, 101, "", 101, "I/O error on write: fallback"},
      {EINVAL, 100, "", 100, "anything else: fallback"},
      {EINVAL, 0, "", 5, "a zero fallback never reports success"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(DosErrorFromErrno(r.err, r.fallback, r.path), r.expected);
  }
}

TEST(ProcessEnvironment, HoldsPath) {
  Environment env = ProcessEnvironment();
  EXPECT_EQ(env.count("PATH"), std::getenv("PATH") != nullptr ? 1u : 0u);
}

}  // namespace
}  // namespace velk
