#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "tests/temp_tree.h"

namespace velk {
namespace {

using velk::testing::TempTree;

class Files : public ::testing::Test {
 protected:
  TempTree tree_;
  FileSystem fs_{tree_.Env(), "/"};
};

TEST_F(Files, ByteFileWriteReadSeek) {
  ByteFile f;
  ASSERT_EQ(f.Open(fs_, "C:\\DATA.BIN", ByteFile::Mode::kCreate), 0);
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Write("AB\r\nCD", 6), 0);
  EXPECT_EQ(f.Position(), 6);
  EXPECT_EQ(f.Size(), 6);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(tree_.Read("DATA.BIN"), "AB\r\nCD") << "created with the name as formed";

  ASSERT_EQ(f.Open(fs_, "c:\\data.bin", ByteFile::Mode::kRead), 0);
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "AB\r");
  EXPECT_EQ(f.Position(), 3);
  EXPECT_EQ(f.Seek(5), 0);
  EXPECT_EQ(f.Read(buf, sizeof buf), 1) << "short only at the end";
  EXPECT_EQ(buf[0], 'D');
  EXPECT_EQ(f.Read(buf, sizeof buf), 0);
  EXPECT_EQ(f.Position(), 6);
  EXPECT_EQ(f.Write("x", 1), dos::kAccessDenied) << "opened for reading";
  struct stat st {};
  stat(tree_.At("DATA.BIN").c_str(), &st);
  EXPECT_EQ(f.DosTime(), PackDosTime(st.st_mtime));
  EXPECT_EQ(f.host_path(), tree_.At("DATA.BIN"));
  EXPECT_EQ(f.Close(), 0);

  ASSERT_EQ(f.Open(fs_, "\\DATA.BIN", ByteFile::Mode::kReadWrite), 0);
  EXPECT_EQ(f.Seek(2), 0);
  EXPECT_EQ(f.Write("xx", 2), 0);
  EXPECT_EQ(f.Seek(8), 0) << "beyond the end";
  EXPECT_EQ(f.Write("Z", 1), 0);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(tree_.Read("DATA.BIN"), std::string("ABxxCD\0\0Z", 9));

  ASSERT_EQ(f.Open(fs_, "\\DATA.BIN", ByteFile::Mode::kCreate), 0);
  EXPECT_EQ(f.Size(), 0) << "create truncates";
}

TEST_F(Files, ByteFileErrors) {
  tree_.Dir("dir");
  mkfifo(tree_.At("pipe").c_str(), 0666);
  struct Row {
    const char* path;
    ByteFile::Mode mode;
    int error;
    const char* note;
  } rows[] = {
      {"C:\\MISSING.TXT", ByteFile::Mode::kRead, dos::kFileNotFound, "missing file"},
      {"C:\\MISSING.TXT", ByteFile::Mode::kReadWrite, dos::kFileNotFound, "missing, read-write"},
      {"C:\\NODIR\\X.TXT", ByteFile::Mode::kRead, dos::kPathNotFound, "missing directory"},
      {"C:\\NODIR\\X.TXT", ByteFile::Mode::kCreate, dos::kPathNotFound, "create in missing dir"},
      {"C:\\DIR", ByteFile::Mode::kRead, dos::kAccessDenied, "a directory"},
      {"C:\\DIR", ByteFile::Mode::kCreate, dos::kAccessDenied, "create over a directory"},
      {"C:\\PIPE", ByteFile::Mode::kRead, dos::kAccessDenied, "a pipe never blocks the open"},
      {"E:\\X.TXT", ByteFile::Mode::kRead, dos::kInvalidDrive, "missing drive"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    ByteFile f;
    EXPECT_EQ(f.Open(fs_, r.path, r.mode), r.error);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.error(), r.error);
  }
  ByteFile closed;
  char c;
  EXPECT_EQ(closed.Read(&c, 1), -1);
  EXPECT_EQ(closed.error(), dos::kFileNotOpen);
  EXPECT_EQ(closed.Write("x", 1), dos::kFileNotOpen);
  EXPECT_EQ(closed.Seek(0), dos::kFileNotOpen);
  EXPECT_EQ(closed.Size(), -1);
  EXPECT_EQ(closed.Close(), dos::kFileNotOpen);
}

TEST_F(Files, ByteFileDiskFull) {
  ByteFile f;
  ASSERT_EQ(f.OpenHost("/dev/full", ByteFile::Mode::kReadWrite), 0);
  EXPECT_EQ(f.Write("x", 1), dos::kWriteError);
  EXPECT_EQ(f.error(), dos::kWriteError);
}

TEST_F(Files, ByteFileReadOnlyFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  tree_.File("ro.txt", "r");
  chmod(tree_.At("ro.txt").c_str(), 0444);
  ByteFile f;
  EXPECT_EQ(f.Open(fs_, "RO.TXT", ByteFile::Mode::kReadWrite), dos::kAccessDenied);
  EXPECT_EQ(f.Open(fs_, "RO.TXT", ByteFile::Mode::kRead), 0);
}

TEST_F(Files, ByteFileMoves) {
  tree_.File("a.txt", "abc");
  ByteFile a;
  ASSERT_EQ(a.Open(fs_, "A.TXT", ByteFile::Mode::kRead), 0);
  char c = 0;
  a.Read(&c, 1);
  ByteFile b(std::move(a));
  EXPECT_FALSE(a.IsOpen());  // NOLINT: moved-from state is part of the contract
  ASSERT_TRUE(b.IsOpen());
  EXPECT_EQ(b.Position(), 1);
  ByteFile d;
  d = std::move(b);
  EXPECT_EQ(d.Read(&c, 1), 1);
  EXPECT_EQ(c, 'b');
}

TEST_F(Files, TextWriterKeepsOrder) {
  const std::string block300(300, 'x');
  const std::string block5000(5000, 'y');
  const std::string long_text(10000, 'z');
  TextWriter w;
  ASSERT_EQ(w.Open(fs_, "C:\\OUT.TXT"), 0);
  w.Write("A");
  w.WriteLn("B");
  w.WriteLn();
  EXPECT_EQ(w.BlockWrite(block300.data(), block300.size()), 300u);
  w.Write("C");
  EXPECT_EQ(w.BlockWrite(block5000.data(), block5000.size()), 5000u) << "bigger than the buffer";
  w.WriteLn("D");
  w.Write(long_text);
  w.WriteLn("E");
  EXPECT_EQ(w.Close(), 0);
  EXPECT_EQ(tree_.Read("OUT.TXT"),
            "AB\r\n\r\n" + block300 + "C" + block5000 + "D\r\n" + long_text + "E\r\n");
}

TEST_F(Files, TextWriterAppendAndCreate) {
  tree_.File("log.txt", "X");
  TextWriter w;
  ASSERT_EQ(w.Open(fs_, "LOG.TXT", true), 0);
  w.WriteLn("Y");
  EXPECT_EQ(w.Close(), 0);
  EXPECT_EQ(tree_.Read("log.txt"), "XY\r\n");
  ASSERT_EQ(w.Open(fs_, "LOG.TXT"), 0);
  w.Write("new");
  EXPECT_EQ(w.Close(), 0);
  EXPECT_EQ(tree_.Read("log.txt"), "new");
  EXPECT_EQ(w.Open(fs_, "NONE.TXT", true), dos::kFileNotFound) << "append needs the file";
  EXPECT_EQ(w.TakeError(), dos::kFileNotFound);
  EXPECT_EQ(w.Open(fs_, "NODIR\\X.TXT"), dos::kPathNotFound);
}

TEST_F(Files, TextWriterNotOpen) {
  TextWriter w;
  w.Write("lost");
  EXPECT_EQ(w.error(), dos::kFileNotOpen);
  EXPECT_EQ(w.BlockWrite("abc", 3), 0u);
  EXPECT_EQ(w.TakeError(), dos::kFileNotOpen) << "the first error stays";
  EXPECT_EQ(w.error(), 0) << "taken";
  // A block write records 1, as the block writer of text files always has.
  EXPECT_EQ(w.BlockWrite("abc", 3), 0u);
  EXPECT_EQ(w.error(), dos::kInvalidFunction);
  w.TakeError();
  EXPECT_EQ(w.Close(), dos::kFileNotOpen);
}

TEST_F(Files, TextWriterDiskFull) {
  TextWriter w;
  ASSERT_EQ(w.OpenHost("/dev/full", true), 0);
  w.WriteLn("buffered");
  EXPECT_EQ(w.error(), 0) << "still in the buffer";
  EXPECT_EQ(w.Close(), dos::kWriteError);

  ASSERT_EQ(w.OpenHost("/dev/full", true), 0);
  w.TakeError();
  const std::string big(TextWriter::kBufferSize, 'q');
  EXPECT_EQ(w.BlockWrite(big.data(), big.size()), 0u);
  EXPECT_EQ(w.error(), dos::kWriteError);
}

// A writer that keeps its text holds it until Close and writes it with one
// write; a text longer than the limit goes out as it comes and is no
// longer kept.  Either way the file gets every byte and the size counts
// them all.
TEST_F(Files, TextWriterKeepsAWholeTextAndWritesItOnce) {
  struct Row {
    const char* what;
    std::vector<std::string> pieces;  // given by WriteLn, "#" by BlockWrite
    size_t limit;
    bool whole;
    int writes;
  };
  const std::string line(100, 'x');
  const Row rows[] = {
      {"empty", {}, 64, true, 0},
      {"short", {"Hallo", "Welt"}, 64, true, 1},
      {"exactly the limit", {std::string(62, 'a')}, 64, true, 1},
      {"a byte over", {std::string(63, 'a')}, 64, false, 2},
      {"grows past it", {"eins", line, line, line}, 150, false, 2},
      {"block writes", {"#abc", "#def"}, 64, true, 1},
      {"longer than a buffer", {std::string(3 * TextWriter::kBufferSize, 'b')}, 1 << 20, true, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string expected;
    const std::string host = tree_.At("kept.txt");
    unlink(host.c_str());
    const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    auto kept = std::make_shared<WrittenText>();
    kept->bytes = "stale";
    TextWriter w;
    FileFault counting(FileCall::kWrite, 0);
    w.TakeDescriptor(fd, kept, r.limit);
    for (const std::string& p : r.pieces) {
      if (!p.empty() && p[0] == '#') {
        EXPECT_EQ(w.BlockWrite(p.data() + 1, p.size() - 1), p.size() - 1);
        expected += p.substr(1);
      } else {
        w.WriteLn(p);
        expected += p + "\r\n";
      }
    }
    EXPECT_EQ(w.Close(), 0);
    EXPECT_EQ(counting.calls(), r.writes);
    EXPECT_EQ(tree_.Read("kept.txt"), expected);
    EXPECT_EQ(kept->size, static_cast<int64_t>(expected.size()));
    EXPECT_EQ(kept->whole, r.whole);
    EXPECT_EQ(kept->bytes, r.whole ? expected : std::string());
  }
}

// Sync writes what is kept so far, and what comes after it follows.
TEST_F(Files, TextWriterKeptTextSurvivesASync) {
  const std::string host = tree_.At("synced.txt");
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  auto kept = std::make_shared<WrittenText>();
  TextWriter w;
  w.TakeDescriptor(fd, kept, 1000);
  w.WriteLn("vor");
  EXPECT_EQ(w.Sync(), 0);
  EXPECT_EQ(tree_.Read("synced.txt"), "vor\r\n");
  w.WriteLn("nach");
  EXPECT_EQ(w.Close(), 0);
  EXPECT_EQ(tree_.Read("synced.txt"), "vor\r\nnach\r\n");
  EXPECT_EQ(kept->bytes, "vor\r\nnach\r\n");
  EXPECT_TRUE(kept->whole);
}

TEST_F(Files, TextWriterHostMode) {
  TextWriter w;
  ASSERT_EQ(w.OpenHost(tree_.At("secret.txt"), false, 0600), 0);
  w.WriteLn("x");
  EXPECT_EQ(w.Close(), 0);
  struct stat st {};
  ASSERT_EQ(stat(tree_.At("secret.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// OpenOwn writes only a regular file and never through a link: what is
// planted at the name (a link to a file outside, one pointing nowhere, a
// directory, a pipe) is left as it was and nothing outside changes.
TEST_F(Files, OpenOwnNeverFollowsALinkAndWritesOnlyRegularFiles) {
  using Own = TextWriter::Own;
  struct Row {
    const char* planted;  // what is at the name first
    Own how;
    int err;
    const char* after;  // the file's bytes afterwards ("" where none)
  };
  const Row rows[] = {
      {"nothing", Own::kNew, 0, "neu"},           {"file", Own::kNew, dos::kFileExists, "alt"},
      {"link", Own::kNew, dos::kFileExists, ""},  {"dangling", Own::kNew, dos::kFileExists, ""},
      {"file", Own::kAppend, 0, "altneu"},        {"link", Own::kAppend, dos::kAccessDenied, ""},
      {"nothing", Own::kAppend, dos::kFileNotFound, ""},
      {"directory", Own::kAppend, dos::kAccessDenied, ""},
      {"pipe", Own::kAppend, dos::kAccessDenied, ""},
      {"file", Own::kOverwrite, 0, "neu"},        {"link", Own::kOverwrite, dos::kAccessDenied, ""},
      {"pipe", Own::kOverwrite, dos::kAccessDenied, ""},
      {"nothing", Own::kOverwrite, dos::kFileNotFound, ""},
  };
  int i = 0;
  for (const Row& r : rows) {
    const std::string p = r.planted;
    SCOPED_TRACE(p + " " + std::to_string(static_cast<int>(r.how)));
    const std::string name = "own" + std::to_string(i++);
    const std::string at = tree_.At(name);
    tree_.File("outside", "draussen");
    if (p == "file") tree_.File(name, "alt");
    if (p == "link") { ASSERT_EQ(symlink(tree_.At("outside").c_str(), at.c_str()), 0); }
    if (p == "dangling") { ASSERT_EQ(symlink(tree_.At("made").c_str(), at.c_str()), 0); }
    if (p == "directory") tree_.Dir(name);
    if (p == "pipe") { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }
    TextWriter w;
    EXPECT_EQ(w.OpenOwn(at, r.how), r.err);
    if (r.err == 0) {
      w.Write("neu");
      EXPECT_EQ(w.Close(), 0);
    }
    EXPECT_EQ(tree_.Read("outside"), "draussen");
    EXPECT_FALSE(tree_.Exists("made"));
    if (p == "file" || p == "nothing") { EXPECT_EQ(tree_.Read(name), *r.after ? r.after : "<missing>"); }
    if (p == "link" || p == "dangling") {
      struct stat st {};
      EXPECT_EQ(lstat(at.c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    }
  }
}

TEST_F(Files, KindOfEntry) {
  tree_.File("f", "x");
  tree_.Dir("d");
  ASSERT_EQ(symlink(tree_.At("f").c_str(), tree_.At("l").c_str()), 0);
  ASSERT_EQ(mkfifo(tree_.At("p").c_str(), 0600), 0);
  EXPECT_EQ(KindOfEntry(fs_, "C:\\F"), EntryKind::kFile);
  EXPECT_EQ(KindOfEntry(fs_, "C:\\D"), EntryKind::kDirectory);
  EXPECT_EQ(KindOfEntry(fs_, "C:\\L"), EntryKind::kLink) << "not followed";
  EXPECT_EQ(KindOfEntry(fs_, "C:\\P"), EntryKind::kOther);
  EXPECT_EQ(KindOfEntry(fs_, "C:\\NONE"), EntryKind::kNone);
  EXPECT_EQ(KindOfEntry(fs_, "Q:\\X"), EntryKind::kNone);
}

}  // namespace
}  // namespace velk
