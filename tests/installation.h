// End-to-end tests of velk in a real pseudo-terminal (tests/pty_harness.h):
// one sandboxed installation per test.
//
// Everything velk could touch lies in the test's own temporary directory:
// VELK_HOME=<tmp>/velk (VELK.CFG), drive C = <tmp>/c (so RUN-TIME.ERR goes
// to <tmp>/c, never to the real root), HOME=<tmp>/home and
// XDG_CONFIG_HOME=<tmp>/home/.config (no user's configuration is found),
// TERM=xterm-256color, LANG=C.UTF-8; the program runs in drive C's root.
//
//   VELK_E2E_NEED_BINARY();
//   Installation inst;
//   inst.UseExampleConfig();
//   PtySession p(inst.Options({"X", "C:\\CAPTURES\\*.TXT"}));
//   ASSERT_TRUE(Idle(p));
//   Keys(p, {"Right", "Space"});
//   Keys(p, {"Esc"});
//   ASSERT_TRUE(p.WaitExit());
//   EXPECT_RESTORED(p);
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "tests/temp_tree.h"
#include "tests/headless_run.h"
#include "tests/pty_harness.h"

namespace velk::testing {

namespace fs = std::filesystem;

#define VELK_E2E_NEED_BINARY() \
  ASSERT_TRUE(::velk::testing::PtySession::VelkBinaryExists()) << "no velk binary"

/// The terminal is as before the program ran (the reason when not).
#define EXPECT_RESTORED(session)                                   \
  do {                                                             \
    std::string why_not_restored;                                  \
    EXPECT_TRUE((session).TerminalRestored(&why_not_restored)) << why_not_restored; \
  } while (0)

/// The program ends, with exit code 0, and leaves the terminal as it was.
#define ASSERT_ENDED_CLEANLY(session)         \
  do {                                        \
    ASSERT_TRUE((session).WaitExit());        \
    EXPECT_EQ((session).ExitCode(), 0);       \
    EXPECT_RESTORED(session);                 \
  } while (0)

/// The example installation of the source tree.
inline fs::path ExamplesDir() { return fs::path(__FILE__).parent_path().parent_path() / "examples"; }

/// The colours of an installation without a COLORS block.
inline const ColorScheme kColors{};

class Installation {
 public:
  Installation() {
    tree_.Dir("velk");
    tree_.Dir("c");
    tree_.Dir("home/.config");
  }

  const std::string& root() const { return tree_.path(); }
  /// Host path of a name below drive C ("MAIL/ALLE").
  std::string C(const std::string& rel = "") const { return tree_.At("c/" + rel); }

  void WriteConfig(const std::string& text) const { tree_.File("velk/VELK.CFG", text); }
  /// The example VELK.CFG with each (from, to) replaced once, and the
  /// directories it names made on drive C.
  void UseExampleConfig(std::initializer_list<std::pair<std::string, std::string>> edits = {}) const {
    std::string cfg = ReadHostFile(ExamplesDir() / "VELK.CFG");
    for (const auto& [from, to] : edits) {
      const size_t at = cfg.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) cfg.replace(at, from.size(), to);
    }
    WriteConfig(cfg);
    for (const char* d : {"MAIL", "VELK/INDEX", "QSO", "CODE"}) tree_.Dir("c/" + std::string(d));
  }
  /// Copies examples/<from> to <to> on drive C.
  void CopyExample(const std::string& from, const std::string& to) const {
    WriteC(to, ReadHostFile(ExamplesDir() / from));
  }
  void MakeDirC(const std::string& rel) const { tree_.Dir("c/" + rel); }
  void WriteC(const std::string& rel, const std::string& bytes) const { tree_.File("c/" + rel, bytes); }
  std::string ReadC(const std::string& rel) const { return tree_.Read("c/" + rel); }
  bool ExistsC(const std::string& rel) const { return tree_.Exists("c/" + rel); }
  /// The names in a directory of drive C, sorted.
  std::vector<std::string> ListC(const std::string& rel = "") const { return tree_.List("c/" + rel); }
  /// Permission bits of a file on drive C (-1 when there is none).
  int ModeC(const std::string& rel) const {
    struct stat st {};
    return ::stat(C(rel).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  }

  /// Host path of a name below the sandbox ("home/.config").
  std::string At(const std::string& rel) const { return tree_.At(rel); }

  /// The sandbox's environment.
  std::vector<std::pair<std::string, std::string>> Env() const {
    return {{"VELK_HOME", tree_.At("velk")},
            {"VELK_DRIVE_C", C()},
            {"HOME", tree_.At("home")},
            {"XDG_CONFIG_HOME", tree_.At("home/.config")},
            {"TERM", "xterm-256color"},
            {"LANG", "C.UTF-8"}};
  }

  PtyOptions Options(std::vector<std::string> args = {}, int rows = 25, int columns = 80) const {
    PtyOptions o;
    o.args = std::move(args);
    o.env = Env();
    o.cwd = C();
    o.rows = rows;
    o.columns = columns;
    return o;
  }

  /// A headless run (pipes for the standard files) in the same sandbox.
  HeadlessOptions Headless(std::vector<std::string> args = {}, std::string input = {}) const {
    HeadlessOptions o;
    o.args = std::move(args);
    o.env = Env();
    o.cwd = C();
    o.input = std::move(input);
    return o;
  }

 private:
  velk::testing::TempTree tree_;
};

/// A capture of the example installation's first mailbox holding one mail
/// (board ALLE, subject "Gross") of at least `bytes` bytes.
inline std::string OneBigMailCapture(size_t bytes) {
  std::string c = "QQ1ABC de QQ0BOX>\r\nQQ2XYZ > ALLE     12.03.94 18:22 6 Zeilen\r\nTitel: Gross\r\n";
  for (int i = 0; c.size() < bytes; ++i) c += "Zeile " + std::to_string(i) + " mit etwas Text darin.\r\n";
  return c + "QQ1ABC de QQ0BOX>\r\n";
}

/// Runs velk through /bin/sh with files limited to `blocks` blocks of 512
/// bytes (and SIGXFSZ ignored): a write beyond fails as on a full disk.
/// Gives the options with program and arguments set.
template <typename Options>
Options UnderFileSizeLimit(Options o, int blocks) {
  std::vector<std::string> args = {"-c", "ulimit -f " + std::to_string(blocks) + "; trap '' XFSZ; exec \"$0\" \"$@\"",
                                   PtySession::VelkBinary()};
  args.insert(args.end(), o.args.begin(), o.args.end());
  o.program = "/bin/sh";
  o.args = std::move(args);
  return o;
}

/// Waits until velk waits for a key, having read all that was typed.
inline bool Idle(PtySession& p) { return p.WaitIdle(); }

/// Types named keys (PtySession::KeyBytes names, "Space", or one
/// character as itself), each followed by a wait for idle.
inline void Keys(PtySession& p, std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys) {
    if (k == "Space") {
      p.Type(" ");
    } else if (k.size() == 1) {
      p.Type(k);
    } else {
      p.TypeKey(k);
    }
    ASSERT_TRUE(p.WaitIdle()) << "after " << k << ":\n" << p.ScreenText();
  }
}

/// The text of n cells of one row from column col (0-based), UTF-8.
inline std::string Cells(const PtySession& p, int col, int row, int n) {
  return p.terminal().Text(col, row, col + n - 1, row);
}

/// The cells at col, row as wide as `expected` (UTF-8), for
/// EXPECT_EQ(CellsAs(p, col, row, text), text).
inline std::string CellsAs(const PtySession& p, int col, int row, std::string_view expected) {
  int n = 0;
  for (unsigned char c : expected) n += (c & 0xC0) != 0x80;
  return Cells(p, col, row, n);
}

/// Whether `utf8` was on the screen (or `holds` held for it) at some
/// moment of the program's output (replayed in small pieces: a window that
/// opens and closes between two reads of the harness is seen too).
inline bool SeenInOutput(const PtySession& p,
                         const std::function<bool(const velk::testing::VirtualTerminal&)>& holds) {
  velk::testing::VirtualTerminal vt(p.terminal().Rows(), p.terminal().Columns());
  const std::string& out = p.Output();
  for (size_t at = 0; at < out.size(); at += 64) {
    vt.Feed(std::string_view(out).substr(at, 64));
    if (holds(vt)) return true;
  }
  return false;
}
inline bool SeenInOutput(const PtySession& p, std::string_view utf8) {
  return SeenInOutput(p, [utf8](const velk::testing::VirtualTerminal& vt) { return vt.Contains(utf8); });
}

/// Every file and directory below root with its kind, size and
/// modification time (nanoseconds), one line each in name order: two
/// snapshots are equal when nothing below root was made, removed, written
/// or touched.
inline std::string TreeSnapshot(const std::string& root) {
  std::vector<std::string> lines;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    lines.push_back(fs::relative(it->path(), root).string() + (S_ISDIR(st.st_mode) ? "/ " : " ") +
                    std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec));
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

}  // namespace velk::testing
