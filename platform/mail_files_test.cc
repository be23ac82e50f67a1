#include "platform/mail_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/file_calls.h"
#include "tests/temp_tree.h"

namespace velk {
namespace {

using testing::TempTree;

// Another process holding an fcntl write lock on a file until destroyed
// (fcntl locks of this process would not stand in its own way).
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    int ready[2], done[2];
    if (pipe(ready) != 0 || pipe(done) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(done[1]);
      const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
      struct flock l {};
      l.l_type = F_WRLCK;
      l.l_whence = SEEK_SET;
      const char ok = (fd >= 0 && fcntl(fd, F_SETLKW, &l) == 0) ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      char c;
      while (read(done[0], &c, 1) < 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char c = 'n';
    locked_ = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
  }
  ~LockHolder() {
    if (done_ >= 0) close(done_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
  bool locked_ = false;
};

// The tree's top directory, open.
struct OpenTree : TempTree {
  OpenTree() { EXPECT_EQ(dir.Open(path()), 0); }
  Directory dir;
};

TEST(LockedMailFile, AppendsUnderBothLocksAndGivesThemBack) {
  OpenTree t;
  t.File("ALLE.mbox", "From a\n\nalt\n\n");
  LockedMailFile f;
  ASSERT_EQ(f.Open(t.dir, "ALLE.mbox", 0), 0);
  EXPECT_TRUE(t.Exists("ALLE.mbox.lock")) << "the dot-lock is held";
  EXPECT_EQ(t.Read("ALLE.mbox.lock"), std::to_string(getpid()) + "\n");
  std::string all;
  ASSERT_EQ(f.ReadAll(all), 0);
  EXPECT_EQ(all, "From a\n\nalt\n\n");
  EXPECT_EQ(f.Append("From b\n\nneu\n\n"), 0);
  EXPECT_EQ(f.Commit(), 0);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(t.Exists("ALLE.mbox.lock"));
  EXPECT_EQ(t.Read("ALLE.mbox"), "From a\n\nalt\n\nFrom b\n\nneu\n\n");

  // A new file is made, private to its owner; abandoning cuts back.
  LockedMailFile g;
  ASSERT_EQ(g.Open(t.dir, "NEU.mbox", 0), 0);
  struct stat st {};
  ASSERT_EQ(stat(t.At("NEU.mbox").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(g.Append("halb"), 0);
  g.Abandon();
  EXPECT_EQ(t.Read("NEU.mbox"), "");
  EXPECT_FALSE(t.Exists("NEU.mbox.lock"));
  {
    LockedMailFile h;
    ASSERT_EQ(h.Open(t.dir, "ALLE.mbox", 0), 0);
    EXPECT_EQ(h.Append("noch eine"), 0);
  }  // destroyed without Commit
  EXPECT_EQ(t.Read("ALLE.mbox"), "From a\n\nalt\n\nFrom b\n\nneu\n\n");
}

TEST(LockedMailFile, ALockOfAnotherProgramIsWaitedForThenNamed) {
  OpenTree t;
  t.File("ALLE.mbox", "alt\n");
  {
    LockHolder other(t.At("ALLE.mbox"));
    ASSERT_TRUE(other.locked());
    LockedMailFile f;
    EXPECT_EQ(f.Open(t.dir, "ALLE.mbox", 0), dos::kLockViolation);
    EXPECT_EQ(f.failed_at(), t.At("ALLE.mbox"));
    EXPECT_FALSE(t.Exists("ALLE.mbox.lock")) << "no dot-lock left behind";
    EXPECT_EQ(f.Open(t.dir, "ALLE.mbox", 60), dos::kLockViolation) << "still held after the wait";
  }
  // A dot-lock of another program: named, and never broken.
  t.File("ALLE.mbox.lock", "4711\n");
  LockedMailFile f;
  EXPECT_EQ(f.Open(t.dir, "ALLE.mbox", 0), dos::kLockViolation);
  EXPECT_EQ(f.failed_at(), t.At("ALLE.mbox.lock"));
  EXPECT_EQ(t.Read("ALLE.mbox.lock"), "4711\n");
  EXPECT_EQ(t.Read("ALLE.mbox"), "alt\n");
}

TEST(LockedMailFile, NeitherALinkNorADirectoryIsWritten) {
  OpenTree t;
  t.File("elsewhere", "fremd");
  ASSERT_EQ(symlink(t.At("elsewhere").c_str(), t.At("ALLE.mbox").c_str()), 0);
  t.Dir("SAT.mbox");
  ASSERT_EQ(symlink(t.At("elsewhere").c_str(), t.At("TNC.mbox.lock").c_str()), 0);
  LockedMailFile f;
  EXPECT_EQ(f.Open(t.dir, "ALLE.mbox", 0), dos::kAccessDenied);
  EXPECT_EQ(f.failed_at(), t.At("ALLE.mbox"));
  EXPECT_EQ(f.Open(t.dir, "SAT.mbox", 0), dos::kAccessDenied);
  EXPECT_EQ(f.Open(t.dir, "TNC.mbox", 0), dos::kAccessDenied) << "a link as the dot-lock";
  EXPECT_EQ(f.failed_at(), t.At("TNC.mbox.lock"));
  EXPECT_EQ(t.Read("elsewhere"), "fremd");
  EXPECT_FALSE(t.Exists("ALLE.mbox.lock"));
}

TEST(DeliverFile, WholeOrNotAtAll) {
  TempTree t;
  t.Dir("tmp");
  t.Dir("new");
  Directory tmp, fresh;
  ASSERT_EQ(tmp.Open(t.At("tmp")), 0);
  ASSERT_EQ(fresh.Open(t.At("new")), 0);
  EXPECT_EQ(DeliverFile(tmp, "m1", fresh, "m1", "Subject: x\n\ntext\n"), 0);
  EXPECT_EQ(t.Read("new/m1"), "Subject: x\n\ntext\n");
  EXPECT_FALSE(t.Exists("tmp/m1"));
  struct stat st {};
  ASSERT_EQ(stat(t.At("new/m1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A name taken in tmp/ is not written over; nothing arrives.
  t.File("tmp/m2", "fremd");
  EXPECT_EQ(DeliverFile(tmp, "m2", fresh, "m2", "neu"), dos::kAccessDenied);
  EXPECT_EQ(t.Read("tmp/m2"), "fremd");
  EXPECT_FALSE(t.Exists("new/m2"));
  // A failing rename leaves no temp file.
  {
    FileFault rename_fails(FileCall::kRename, 1);
    EXPECT_NE(DeliverFile(tmp, "m3", fresh, "m3", "neu"), 0);
  }
  EXPECT_FALSE(t.Exists("tmp/m3"));
  EXPECT_FALSE(t.Exists("new/m3"));
}

TEST(MakeHostDirectories, ParentsAndAFileInTheWay) {
  TempTree t;
  EXPECT_EQ(MakeHostDirectories(t.At("a/b/c"), 0700), 0);
  struct stat st {};
  ASSERT_EQ(stat(t.At("a/b/c").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(MakeHostDirectories(t.At("a/b/c")), 0) << "there already";
  t.File("f", "x");
  EXPECT_EQ(MakeHostDirectories(t.At("f")), dos::kAccessDenied);
  EXPECT_NE(MakeHostDirectories(t.At("f/g")), 0);
}

TEST(ReadWholeFile, WholeFilesByNameAndNoLinks) {
  OpenTree t;
  std::string big(100000, 'x');
  t.File("A.001", big);
  t.File("B.001", "");
  t.File("secret", "geheim");
  ASSERT_EQ(symlink(t.At("secret").c_str(), t.At("L.001").c_str()), 0);
  ASSERT_EQ(mkfifo(t.At("F.001").c_str(), 0600), 0);
  t.Dir("SUB");
  std::string out = "old";
  int64_t mtime = 0;
  EntryKind found = EntryKind::kOther;
  EXPECT_EQ(ReadWholeFile(t.dir, "A.001", out, &mtime, SIZE_MAX, &found), 0);
  EXPECT_EQ(out, big);
  EXPECT_GT(mtime, 0);
  EXPECT_EQ(found, EntryKind::kFile);
  EXPECT_EQ(ReadWholeFile(t.dir, "A.001", out, nullptr, 10), 0);
  EXPECT_EQ(out, "xxxxxxxxxx") << "at most max_bytes";
  EXPECT_EQ(ReadWholeFile(t.dir, "B.001", out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(ReadWholeFile(t.dir, "none", out), dos::kFileNotFound);
  struct Row {
    const char* name;
    EntryKind kind;
  };
  for (const Row& r : {Row{"L.001", EntryKind::kLink}, Row{"F.001", EntryKind::kOther}, Row{"SUB", EntryKind::kDirectory}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ReadWholeFile(t.dir, r.name, out, nullptr, SIZE_MAX, &found), dos::kAccessDenied);
    EXPECT_EQ(found, r.kind);
    EXPECT_EQ(out, "");
  }
}

}  // namespace
}  // namespace velk
