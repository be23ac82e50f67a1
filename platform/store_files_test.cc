#include "platform/store_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "tests/temp_tree.h"

namespace velk {
namespace {

using velk::testing::TempTree;

// What stands at each name of the test directory "in", and what lies
// outside it (where links point).
class StoreFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.File("outside/target.txt", "outside");
    tree_.Dir("outside/dir");
    tree_.File("in/file", "inside");
    tree_.Dir("in/dir");
    symlink(tree_.At("outside/target.txt").c_str(), tree_.At("in/link").c_str());
    symlink(tree_.At("outside/dir").c_str(), tree_.At("in/dirlink").c_str());
    symlink("/dev/zero", tree_.At("in/zero").c_str());
    symlink(tree_.At("outside/none").c_str(), tree_.At("in/dangling").c_str());
    mkfifo(tree_.At("in/fifo").c_str(), 0600);
    ASSERT_EQ(in_.Open(tree_.At("in")), 0);
  }
  TempTree tree_;
  Directory in_;
};

TEST_F(StoreFiles, OnlyRegularFilesAreOpenedAndLinksNeverFollowed) {
  using Mode = RegularFile::Mode;
  struct Row {
    const char* name;
    Mode mode;
    int error;
    EntryKind refused;
  } rows[] = {
      {"file", Mode::kRead, 0, EntryKind::kNone},
      {"file", Mode::kAppend, 0, EntryKind::kNone},
      {"file", Mode::kNew, dos::kAccessDenied, EntryKind::kNone},
      {"missing", Mode::kRead, dos::kFileNotFound, EntryKind::kNone},
      {"missing", Mode::kAppend, dos::kFileNotFound, EntryKind::kNone},
      {"link", Mode::kRead, dos::kAccessDenied, EntryKind::kLink},
      {"link", Mode::kAppendOrNew, dos::kAccessDenied, EntryKind::kLink},
      {"link", Mode::kNew, dos::kAccessDenied, EntryKind::kLink},
      {"zero", Mode::kRead, dos::kAccessDenied, EntryKind::kLink},
      {"dangling", Mode::kReadWriteOrNew, dos::kAccessDenied, EntryKind::kLink},
      {"dangling", Mode::kNew, dos::kAccessDenied, EntryKind::kLink},
      {"dir", Mode::kRead, dos::kAccessDenied, EntryKind::kDirectory},
      {"dir", Mode::kAppendOrNew, dos::kAccessDenied, EntryKind::kDirectory},
      {"fifo", Mode::kRead, dos::kAccessDenied, EntryKind::kOther},
      {"fifo", Mode::kAppend, dos::kAccessDenied, EntryKind::kOther},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " mode " + std::to_string(static_cast<int>(r.mode)));
    RegularFile f;
    EXPECT_EQ(f.Open(in_, r.name, r.mode), r.error);
    EXPECT_EQ(f.refused(), r.refused);
    EXPECT_EQ(f.IsOpen(), r.error == 0);
    if (f.IsOpen() && r.mode != Mode::kRead) {
      EXPECT_EQ(f.Write("+", 1), 0);
    }
  }
  EXPECT_EQ(tree_.Read("outside/target.txt"), "outside");
  EXPECT_FALSE(tree_.Exists("outside/none"));
  EXPECT_EQ(tree_.Read("in/file"), "inside+") << "appended once, by kAppend";
}

TEST_F(StoreFiles, NewFilesAndWhatStandsAtANameOrMissingOne) {
  RegularFile f;
  ASSERT_EQ(f.Open(in_, "made", RegularFile::Mode::kAppendOrNew, 0600), 0);
  ASSERT_EQ(f.Write("ab", 2), 0);
  ASSERT_EQ(f.Write("cd", 2), 0);
  EXPECT_EQ(f.Size(), 4);
  char buf[8] = {};
  EXPECT_EQ(f.ReadAt(1, buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "bcd");
  EXPECT_EQ(f.Truncate(1), 0);
  EXPECT_EQ(f.Sync(), 0);
  f.Close();
  EXPECT_EQ(tree_.Read("in/made"), "a");
  struct stat st {};
  stat(tree_.At("in/made").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0077, 0u) << "made with the permissions asked for";

  struct Row {
    const char* name;
    EntryKind kind;
  } rows[] = {{"file", EntryKind::kFile},   {"dir", EntryKind::kDirectory}, {"link", EntryKind::kLink},
              {"dirlink", EntryKind::kLink}, {"fifo", EntryKind::kOther},    {"none", EntryKind::kNone}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(in_.Kind(r.name), r.kind);
  }
}

// CreateFile makes only a new file: whatever stands at a name (a file, a
// directory, links to a file and to nowhere, a FIFO) is left as it was and
// nothing outside changes.
TEST_F(StoreFiles, CreateFileMakesOnlyANewFile) {
  int fd = -1;
  ASSERT_EQ(in_.CreateFile("fresh", &fd, 0600), 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "neu", 3), 3);
  close(fd);
  EXPECT_EQ(tree_.Read("in/fresh"), "neu");
  struct stat st {};
  ASSERT_EQ(lstat(tree_.At("in/fresh").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0077, 0u);

  for (const char* name : {"file", "dir", "link", "dirlink", "dangling", "fifo", "fresh"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(in_.CreateFile(name, &fd), dos::kFileExists);
    EXPECT_EQ(fd, -1);
  }
  EXPECT_EQ(tree_.Read("in/file"), "inside");
  EXPECT_EQ(tree_.Read("outside/target.txt"), "outside");
  EXPECT_FALSE(std::filesystem::exists(tree_.At("outside/none")));
  EXPECT_EQ(in_.Kind("fifo"), EntryKind::kOther);

  // A directory removed meanwhile takes no new file.
  Directory gone;
  tree_.Dir("in/gone");
  ASSERT_EQ(gone.Open(tree_.At("in/gone")), 0);
  ASSERT_EQ(rmdir(tree_.At("in/gone").c_str()), 0);
  EXPECT_EQ(gone.CreateFile("x", &fd), dos::kFileNotFound);
  EXPECT_EQ(Directory().CreateFile("x", &fd), dos::kPathNotFound);
  EXPECT_NE(in_.Device(), 0u);
  EXPECT_EQ(in_.SyncFileSystem(), 0);
}

TEST_F(StoreFiles, SubdirectoriesBelowAreNeverLinks) {
  struct Row {
    const char* name;
    int error;
    EntryKind found;
  } rows[] = {{"dir", 0, EntryKind::kDirectory},
              {"dirlink", dos::kAccessDenied, EntryKind::kLink},
              {"file", dos::kAccessDenied, EntryKind::kFile},
              {"fifo", dos::kAccessDenied, EntryKind::kOther},
              {"none", dos::kPathNotFound, EntryKind::kNone}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Directory d;
    EntryKind found = EntryKind::kNone;
    EXPECT_EQ(d.OpenBelow(in_, r.name, &found), r.error);
    EXPECT_EQ(found, r.found);
    EXPECT_EQ(d.IsOpen(), r.error == 0);
  }
  // The configured directory itself may be reached through a link.
  Directory through;
  EXPECT_EQ(through.Open(tree_.At("in/dirlink")), 0);
  EXPECT_EQ(through.Names(), std::vector<std::string>{});
  EXPECT_EQ(Directory().Open(tree_.At("in/file")), dos::kPathNotFound);
  EXPECT_EQ(in_.MakeDirectory("dirlink"), dos::kAccessDenied) << "a link in the way";
  EXPECT_EQ(in_.MakeDirectory("neu"), 0);
  EXPECT_EQ(in_.RemoveDirectory("neu"), 0);
  EXPECT_EQ(in_.RemoveDirectory("dirlink"), dos::kAccessDenied);
  EXPECT_EQ(in_.Unlink("dirlink"), 0) << "the link goes";
  EXPECT_TRUE(tree_.Exists("outside/dir"));
}

TEST_F(StoreFiles, NamesAreFoundWithoutRegardToCase) {
  tree_.File("in/alle.dir", "x");
  tree_.File("in/ALLE.001", "x");
  EXPECT_EQ(in_.Find("ALLE.DIR").value_or("-"), "alle.dir");
  EXPECT_EQ(in_.Find("ALLE.001").value_or("-"), "ALLE.001");
  EXPECT_EQ(in_.Find("alle.001").value_or("-"), "ALLE.001");
  EXPECT_FALSE(in_.Find("NEU.Dir"));
  EXPECT_EQ(in_.Match("NEU.Dir"), "NEU.Dir");
  EXPECT_EQ(in_.Match("\x84" "rger"), "\u00e4rger") << "formed by the name rule";
}

TEST_F(StoreFiles, RenameNoReplaceNeverReplaces) {
  tree_.File("in/a", "A");
  tree_.File("in/b", "B");
  bool taken = false;
  EXPECT_EQ(in_.RenameNoReplace("a", "b", &taken), dos::kAccessDenied);
  EXPECT_TRUE(taken);
  EXPECT_EQ(tree_.Read("in/a"), "A");
  EXPECT_EQ(tree_.Read("in/b"), "B");
  EXPECT_EQ(in_.RenameNoReplace("a", "dangling", &taken), dos::kAccessDenied) << "a link takes the name";
  EXPECT_TRUE(taken);
  EXPECT_EQ(in_.RenameNoReplace("a", "c", &taken), 0);
  EXPECT_FALSE(taken);
  EXPECT_FALSE(tree_.Exists("in/a"));
  EXPECT_EQ(tree_.Read("in/c"), "A");
  EXPECT_EQ(in_.RenameNoReplace("a", "d", &taken), dos::kFileNotFound);
  EXPECT_FALSE(taken);
}

TEST_F(StoreFiles, LocksExcludeEachOtherWithinOneProcessToo) {
  RegularFile a, b;
  ASSERT_EQ(a.Open(in_, "lock", RegularFile::Mode::kReadWriteOrNew), 0);
  ASSERT_EQ(b.Open(in_, "lock", RegularFile::Mode::kReadWriteOrNew), 0);
  ASSERT_EQ(a.Lock(), 0);
  EXPECT_FALSE(b.TryLock());
  // A second descriptor of a's open file keeps the lock after a closes.
  const int dup = a.Duplicate();
  ASSERT_GE(dup, 0);
  a.Close();
  EXPECT_FALSE(b.TryLock());
  close(dup);
  EXPECT_TRUE(b.TryLock());
}

TEST_F(StoreFiles, ReplaceFileAtReplacesALinkAndNeverWritesThroughIt) {
  EXPECT_EQ(ReplaceFileAt(in_, "link", "neu"), 0);
  EXPECT_EQ(in_.Kind("link"), EntryKind::kFile);
  EXPECT_EQ(tree_.Read("in/link"), "neu");
  EXPECT_EQ(tree_.Read("outside/target.txt"), "outside");
  chmod(tree_.At("in/file").c_str(), 0640);
  EXPECT_EQ(ReplaceFileAt(in_, "file", "anders"), 0);
  EXPECT_EQ(tree_.Read("in/file"), "anders");
  struct stat st {};
  stat(tree_.At("in/file").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "permissions kept";
  EXPECT_EQ(ReplaceFileAt(in_, "dir", "x"), dos::kAccessDenied);
  EXPECT_FALSE(tree_.Exists("in/.dir.velk-tmp"));
}

// A pending file takes a name only whole: a name taken under it (whatever
// stands there) leaves the temp file for the next name, and one never placed
// goes with the PendingFile.
TEST_F(StoreFiles, APendingFileTakesAFreeNameOrNoneAtAll) {
  {
    PendingFile p;
    ASSERT_EQ(p.Open(in_, "rest"), 0);
    ASSERT_EQ(p.Write("ab", 2), 0);
    ASSERT_EQ(p.Write("cd", 2), 0);
    EXPECT_EQ(tree_.Read("in/.rest.velk-tmp"), "abcd");
    for (const char* name : {"file", "dir", "dangling"}) {
      SCOPED_TRACE(name);
      bool taken = false;
      EXPECT_EQ(p.Place(name, /*replace=*/false, &taken), dos::kAccessDenied);
      EXPECT_TRUE(taken);
      EXPECT_TRUE(p.IsOpen());
    }
    EXPECT_EQ(tree_.Read("in/file"), "inside");
    EXPECT_EQ(tree_.Read("outside/target.txt"), "outside");
    bool taken = true;
    EXPECT_EQ(p.Place("rest.2", /*replace=*/false, &taken), 0);
    EXPECT_FALSE(taken);
    EXPECT_FALSE(p.IsOpen());
  }
  EXPECT_EQ(tree_.Read("in/rest.2"), "abcd");
  EXPECT_FALSE(tree_.Exists("in/.rest.velk-tmp"));
  {
    PendingFile p;
    ASSERT_EQ(p.Open(in_, "never"), 0);
    ASSERT_EQ(p.Write("x", 1), 0);
    EXPECT_TRUE(tree_.Exists("in/.never.velk-tmp"));
  }
  EXPECT_FALSE(tree_.Exists("in/.never.velk-tmp"));
  EXPECT_FALSE(tree_.Exists("in/never"));
}

// A held temp file is left alone by the next one of its name until it goes;
// one nobody holds was left behind and is made anew.
TEST_F(StoreFiles, AHeldPendingFileIsNeverTakenForOneLeftBehind) {
  tree_.File("in/.stale.velk-tmp", "left behind");
  PendingFile a;
  ASSERT_EQ(a.Open(in_, "stale", /*held=*/true), 0);
  EXPECT_EQ(tree_.Read("in/.stale.velk-tmp"), "");
  ASSERT_EQ(a.Write("a", 1), 0);
  {
    PendingFile b;
    EXPECT_EQ(b.Open(in_, "stale", /*held=*/true), dos::kAccessDenied);
    EXPECT_FALSE(b.IsOpen());
  }
  EXPECT_EQ(tree_.Read("in/.stale.velk-tmp"), "a");
  ASSERT_EQ(a.Place("stale", /*replace=*/false), 0);
  EXPECT_EQ(tree_.Read("in/stale"), "a");
  PendingFile c;
  EXPECT_EQ(c.Open(in_, "stale", /*held=*/true), 0);
}

// A host path longer than the host's PATH_MAX: every directory below the
// first is reached through its parent's descriptor, so it still works.
TEST_F(StoreFiles, HostPathsLongerThanThePathLimit) {
  std::vector<Directory> chain(1);
  ASSERT_EQ(chain[0].Open(tree_.At("in")), 0);
  const std::string name(200, 'd');
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(chain.back().MakeDirectory(name), 0) << i;
    Directory below;
    ASSERT_EQ(below.OpenBelow(chain.back(), name), 0) << i;
    chain.push_back(std::move(below));
  }
  const Directory& d = chain.back();
  ASSERT_GT(d.host_path().size(), 5000u);
  RegularFile f;
  ASSERT_EQ(f.Open(d, "deep.txt", RegularFile::Mode::kNew), 0);
  ASSERT_EQ(f.Write("tief", 4), 0);
  EXPECT_EQ(f.Size(), 4);
  EXPECT_EQ(d.Names(), std::vector<std::string>{"deep.txt"});
  EXPECT_EQ(Directory().Open(d.host_path()), dos::kPathNotFound) << "by path the host cannot";
  // Taken down from below: the tree's own removal goes by paths.
  f.Close();
  EXPECT_EQ(d.Unlink("deep.txt"), 0);
  for (size_t i = chain.size() - 1; i > 0; --i) {
    chain[i].Close();
    EXPECT_EQ(chain[i - 1].RemoveDirectory(name), 0) << i;
  }
}

}  // namespace
}  // namespace velk
