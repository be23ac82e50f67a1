#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "tests/temp_tree.h"

namespace velk {
namespace {

using velk::testing::TempTree;

class FileOps : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.File("sub/b.txt", "b");
    tree_.Dir("sub/empty");
    tree_.File("sub/full/x", "x");
  }
  mode_t Mode(const std::string& rel) const {
    struct stat st {};
    stat(tree_.At(rel).c_str(), &st);
    return st.st_mode & 07777;
  }
  TempTree tree_;
  FileSystem fs_{tree_.Env(), "/"};
};

TEST_F(FileOps, DeleteFile) {
  EXPECT_EQ(DeleteFile(fs_, "C:\\SUB\\B.TXT"), 0);
  EXPECT_FALSE(tree_.Exists("sub/b.txt"));
  EXPECT_EQ(DeleteFile(fs_, "C:\\SUB\\B.TXT"), dos::kFileNotFound);
  EXPECT_EQ(DeleteFile(fs_, "C:\\NODIR\\B.TXT"), dos::kPathNotFound);
  EXPECT_EQ(DeleteFile(fs_, "C:\\SUB\\EMPTY"), dos::kAccessDenied) << "a directory";
  EXPECT_TRUE(tree_.Exists("sub/empty"));
  EXPECT_EQ(DeleteFile(fs_, "Q:\\X"), dos::kInvalidDrive);
}

TEST_F(FileOps, MakeAndRemoveDirectory) {
  EXPECT_EQ(MakeDirectory(fs_, "C:\\SUB\\NEU"), 0);
  EXPECT_TRUE(tree_.Exists("sub/NEU")) << "made with the name as formed";
  EXPECT_EQ(MakeDirectory(fs_, "C:\\SUB\\neu"), dos::kAccessDenied) << "exists (any case)";
  EXPECT_EQ(MakeDirectory(fs_, "C:\\SUB\\B.TXT"), dos::kAccessDenied) << "a file has the name";
  EXPECT_EQ(MakeDirectory(fs_, "C:\\NODIR\\NEU"), dos::kPathNotFound);

  EXPECT_EQ(RemoveDirectory(fs_, "C:\\SUB\\NEU"), 0);
  EXPECT_FALSE(tree_.Exists("sub/NEU"));
  EXPECT_EQ(RemoveDirectory(fs_, "C:\\SUB\\NEU"), dos::kPathNotFound);
  EXPECT_EQ(RemoveDirectory(fs_, "C:\\SUB\\FULL"), dos::kAccessDenied) << "not empty";
  EXPECT_EQ(RemoveDirectory(fs_, "C:\\SUB\\B.TXT"), dos::kAccessDenied) << "a file";
  EXPECT_EQ(RemoveDirectory(fs_, "C:\\NODIR\\X"), dos::kPathNotFound);

  ASSERT_EQ(fs_.ChangeDirectory("\\SUB\\EMPTY"), 0);
  EXPECT_EQ(RemoveDirectory(fs_, "C:\\sub\\empty"), dos::kCurrentDirectory);
  EXPECT_EQ(RemoveDirectory(fs_, "."), dos::kCurrentDirectory);
  EXPECT_TRUE(tree_.Exists("sub/empty"));
  ASSERT_EQ(fs_.ChangeDirectory(".."), 0);
  EXPECT_EQ(RemoveDirectory(fs_, "EMPTY"), 0);
}

TEST_F(FileOps, ClearAttributes) {
  chmod(tree_.At("sub/b.txt").c_str(), 0444);
  std::vector<DirEntry> before = FindFiles(fs_, "C:\\SUB\\B.TXT", 0);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].attr & attr::kReadOnly, attr::kReadOnly);
  EXPECT_EQ(ClearAttributes(fs_, "C:\\SUB\\B.TXT"), 0);
  EXPECT_EQ(Mode("sub/b.txt"), 0644u);
  std::vector<DirEntry> after = FindFiles(fs_, "C:\\SUB\\B.TXT", 0);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].attr & attr::kReadOnly, 0);
  EXPECT_EQ(ClearAttributes(fs_, "C:\\SUB\\NONE"), dos::kFileNotFound);
}

TEST_F(FileOps, Exists) {
  struct Row {
    const char* path;
    bool file;
    bool dir;
    bool entry;
    const char* note;
  } rows[] = {
      {"C:\\SUB\\B.TXT", true, false, true, "file, any case"},
      {"C:\\SUB\\EMPTY", false, true, true, "directory"},
      {"C:\\SUB\\EMPTY\\", false, true, true, "directory with trailing separator"},
      {"C:\\", false, true, true, "root"},
      {"C:\\SUB\\NONE", false, false, false, "missing"},
      {"C:\\SUB\\DANGLING", false, false, true, "link that points nowhere"},
      {"Q:\\", false, false, false, "missing drive"},
      {"", false, false, false, "empty name"},
  };
  ASSERT_EQ(symlink(tree_.At("nowhere").c_str(), tree_.At("sub/dangling").c_str()), 0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(FileExists(fs_, r.path), r.file);
    EXPECT_EQ(DirectoryExists(fs_, r.path), r.dir);
    EXPECT_EQ(EntryExists(fs_, r.path), r.entry);
  }
}

TEST_F(FileOps, ReplaceCreatesAndReplaces) {
  EXPECT_EQ(ReplaceFileAtomically(fs_, "C:\\SUB\\VELK.RUB", std::string("\x04" "ALLE\0\0\0\0\x01", 10)), 0);
  EXPECT_EQ(tree_.Read("sub/VELK.RUB"), std::string("\x04" "ALLE\0\0\0\0\x01", 10));
  chmod(tree_.At("sub/VELK.RUB").c_str(), 0600);
  EXPECT_EQ(ReplaceFileAtomically(fs_, "c:\\sub\\velk.rub", "new"), 0);
  EXPECT_EQ(tree_.Read("sub/VELK.RUB"), "new") << "found without regard to case";
  EXPECT_EQ(Mode("sub/VELK.RUB"), 0600u) << "permissions kept";
  EXPECT_FALSE(tree_.Exists("sub/.VELK.RUB.velk-tmp"));
  EXPECT_EQ(ReplaceFileAtomically(fs_, "C:\\SUB\\EMPTY.DIR", ""), 0);
  EXPECT_EQ(tree_.Read("sub/EMPTY.DIR"), "");
}

TEST_F(FileOps, ReplaceRemovesStaleTemp) {
  tree_.File("sub/ALLE.DIR", "old");
  tree_.File("sub/.ALLE.DIR.velk-tmp", "left over from a crash");
  EXPECT_EQ(ReplaceFileAtomically(fs_, "C:\\SUB\\ALLE.DIR", "new"), 0);
  EXPECT_EQ(tree_.Read("sub/ALLE.DIR"), "new");
  EXPECT_FALSE(tree_.Exists("sub/.ALLE.DIR.velk-tmp"));
}

TEST_F(FileOps, ReplaceErrors) {
  EXPECT_EQ(ReplaceFileAtomically(fs_, "C:\\NODIR\\X.DIR", "x"), dos::kPathNotFound);
  EXPECT_EQ(ReplaceFileAtomically(fs_, "C:\\SUB\\EMPTY", "x"), dos::kAccessDenied);
  EXPECT_TRUE(tree_.Exists("sub/empty"));
  EXPECT_EQ(ReplaceFileAtomically(fs_, "Q:\\X", "x"), dos::kInvalidDrive);
}

// A write that fails half-way (file size limit) leaves the old file whole.
TEST_F(FileOps, ReplaceFailedWriteKeepsOldFile) {
  tree_.File("sub/ALLE.DIR", "the old index");
  struct rlimit old_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int err = ReplaceFileAtomically(fs_, "C:\\SUB\\ALLE.DIR", std::string(1000, 'n'));
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(err, dos::kWriteError);
  EXPECT_EQ(tree_.Read("sub/ALLE.DIR"), "the old index");
  EXPECT_FALSE(tree_.Exists("sub/.ALLE.DIR.velk-tmp")) << "temp removed";
}

// A temp name that cannot be cleared (a directory is in the way) fails the
// replacement before the old file is touched.
TEST_F(FileOps, ReplaceBlockedTempKeepsOldFile) {
  tree_.File("sub/ALLE.DIR", "the old index");
  tree_.File("sub/.ALLE.DIR.velk-tmp/keep", "k");
  EXPECT_NE(ReplaceFileAtomically(fs_, "C:\\SUB\\ALLE.DIR", "new"), 0);
  EXPECT_EQ(tree_.Read("sub/ALLE.DIR"), "the old index");
}

TEST_F(FileOps, ReplaceHostPath) {
  EXPECT_EQ(ReplaceHostFileAtomically(tree_.At("host.txt"), "h"), 0);
  EXPECT_EQ(tree_.Read("host.txt"), "h");
  EXPECT_EQ(ReplaceHostFileAtomically(tree_.At("sub/"), "h"), dos::kPathNotFound) << "no name";
}

TEST_F(FileOps, CreateExclusivelyNeverReplaces) {
  EXPECT_EQ(CreateHostFileExclusively(tree_.At("sub/VELK.CFG"), "first"), 0);
  EXPECT_EQ(tree_.Read("sub/VELK.CFG"), "first");
  EXPECT_FALSE(tree_.Exists("sub/.VELK.CFG.velk-tmp"));
  EXPECT_EQ(CreateHostFileExclusively(tree_.At("sub/VELK.CFG"), "second"), dos::kAccessDenied);
  EXPECT_EQ(tree_.Read("sub/VELK.CFG"), "first");
  // Nor over a link, even one that points nowhere, nor a directory.
  ASSERT_EQ(symlink(tree_.At("sub/nowhere").c_str(), tree_.At("sub/LINK.CFG").c_str()), 0);
  EXPECT_EQ(CreateHostFileExclusively(tree_.At("sub/LINK.CFG"), "x"), dos::kAccessDenied);
  EXPECT_FALSE(tree_.Exists("sub/nowhere"));
  EXPECT_EQ(CreateHostFileExclusively(tree_.At("sub/empty"), "x"), dos::kAccessDenied);
  EXPECT_FALSE(tree_.Exists("sub/.LINK.CFG.velk-tmp"));
  EXPECT_EQ(CreateHostFileExclusively(tree_.At("nodir/X.CFG"), "x"), dos::kPathNotFound);
}

TEST_F(FileOps, MakeDirectoriesMakesEveryMissingOne) {
  EXPECT_EQ(MakeDirectories(fs_, "C:\\sub\\Neu\\A\\B\\"), 0);
  EXPECT_TRUE(tree_.Exists("sub/Neu/A/B")) << "made as written";
  EXPECT_EQ(MakeDirectories(fs_, "C:\\SUB\\NEU\\A\\B"), 0) << "there already (any case)";
  EXPECT_FALSE(tree_.Exists("SUB"));
  EXPECT_EQ(MakeDirectories(fs_, "C:\\"), 0);
  EXPECT_EQ(MakeDirectories(fs_, "C:\\SUB\\B.TXT\\X"), dos::kAccessDenied) << "a file on the way";
  EXPECT_EQ(MakeDirectories(fs_, "C:\\SUB\\B.TXT"), dos::kAccessDenied) << "a file in its place";
  EXPECT_EQ(MakeDirectories(fs_, "Q:\\X"), dos::kInvalidDrive);
}

// A failing disk at each changing call of a replacement: before the rename
// the old file stays whole and no temp file is left; a failed sync of the
// directory after the rename is reported too.
TEST_F(FileOps, ReplaceWithAFailingCall) {
  struct Row {
    FileCall call;
    int nth;
    const char* after;  // the target's contents afterwards
    const char* note;
  };
  const Row rows[] = {
      {FileCall::kUnlink, 1, "old", "clearing a stale temp file"},
      {FileCall::kWrite, 1, "old", "writing the temp file"},
      {FileCall::kFsync, 1, "old", "syncing the temp file"},
      {FileCall::kRename, 1, "old", "renaming it over the target"},
      {FileCall::kFsync, 2, "new", "syncing the directory"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    tree_.File("sub/ALLE.DIR", "old");
    int err = 0;
    {
      FileFault fault(r.call, r.nth);
      err = ReplaceFileAtomically(fs_, "C:\\SUB\\ALLE.DIR", "new");
      EXPECT_TRUE(fault.fired());
    }
    EXPECT_EQ(err, dos::kWriteError);
    EXPECT_EQ(tree_.Read("sub/ALLE.DIR"), r.after);
    EXPECT_FALSE(tree_.Exists("sub/.ALLE.DIR.velk-tmp"));
  }
  // The same calls without a fault: one fsync for the file, one for the
  // directory, one rename.
  for (auto [call, count] : {std::pair{FileCall::kFsync, 2}, {FileCall::kRename, 1}, {FileCall::kWrite, 1}}) {
    FileFault counting(call, 0);
    EXPECT_EQ(ReplaceFileAtomically(fs_, "C:\\SUB\\ALLE.DIR", "new"), 0);
    EXPECT_EQ(counting.calls(), count);
  }
}

// One fault fails one call: the calls before and after it work.
TEST(FileFault, FailsOnlyTheNthCallOfItsKind) {
  TempTree tree;
  const std::string path = tree.At("f");
  TextWriter w;
  ASSERT_EQ(w.OpenHost(path), 0);
  FileFault fault(FileCall::kFsync, 2, ENOSPC);
  w.Write("a");
  EXPECT_EQ(w.Sync(), 0);
  EXPECT_FALSE(fault.fired());
  w.Write("b");
  EXPECT_EQ(w.Sync(), dos::kWriteError);
  EXPECT_TRUE(fault.fired());
  w.TakeError();
  w.Write("c");
  EXPECT_EQ(w.Sync(), 0) << "the third works again";
  EXPECT_EQ(w.Close(), 0);
  EXPECT_EQ(fault.calls(), 3);
  EXPECT_EQ(tree.Read("f"), "abc");
}

TEST_F(FileOps, DeleteFileReportsAFailedUnlink) {
  FileFault fault(FileCall::kUnlink, 1);
  EXPECT_EQ(DeleteFile(fs_, "C:\\SUB\\B.TXT"), dos::kAccessDenied);
  EXPECT_TRUE(tree_.Exists("sub/b.txt"));
}

TEST_F(FileOps, ByteFileSync) {
  ByteFile f;
  ASSERT_EQ(f.Open(fs_, "C:\\SUB\\B.TXT", ByteFile::Mode::kReadWrite), 0);
  {
    FileFault fault(FileCall::kFsync, 1);
    EXPECT_EQ(f.Sync(), dos::kWriteError);
  }
  EXPECT_EQ(f.Sync(), 0);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(f.Sync(), dos::kFileNotOpen);
}

// Files first, then directories, each once; a failure keeps what is left.
TEST_F(FileOps, SyncListSyncsEachFileThenEachDirectory) {
  SyncList list;
  EXPECT_TRUE(list.empty());
  list.AddNewFile(tree_.At("sub/b.txt"));
  list.AddNewFile(tree_.At("sub/full/x"));
  list.AddFile(tree_.At("sub/b.txt"));
  list.AddDirectory(tree_.At("sub"));
  {
    FileFault counting(FileCall::kFsync, 0);
    EXPECT_EQ(list.SyncAll(), 0);
    EXPECT_EQ(counting.calls(), 4) << "two files, two directories";
  }
  EXPECT_TRUE(list.empty());

  list.AddNewFile(tree_.At("sub/b.txt"));
  {
    FileFault fault(FileCall::kFsync, 2);  // the directory's
    EXPECT_EQ(list.SyncAll(), dos::kWriteError);
  }
  EXPECT_FALSE(list.empty());
  {
    FileFault counting(FileCall::kFsync, 0);
    EXPECT_EQ(list.SyncAll(), 0);
    EXPECT_EQ(counting.calls(), 1) << "only the directory was left";
  }

  list.AddFile(tree_.At("sub/gone"));
  EXPECT_EQ(list.SyncAll(), dos::kFileNotFound) << "a file that vanished is no success";
  SyncList links;
  ASSERT_EQ(symlink(tree_.At("sub/b.txt").c_str(), tree_.At("sub/link").c_str()), 0);
  links.AddFile(tree_.At("sub/link"));
  EXPECT_NE(links.SyncAll(), 0) << "a link is not followed";
}

}  // namespace
}  // namespace velk
