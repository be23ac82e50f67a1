// End-to-end test harness: a program in a real pseudo-terminal, its screen
// read back through a terminal emulator in memory (libvterm).
//
// VirtualTerminal is the emulator alone: feed it the bytes a program wrote,
// then read characters, colours (as DOS attribute bytes), the cursor and
// the terminal modes the program left set.  Renderer tests use it directly.
//
// PtySession starts a program (build/velk unless told otherwise) in a
// pseudo-terminal of a given size, with given arguments, environment and
// working directory; types bytes and named keys; and waits on conditions
// (text on the screen, the program idle, the program ended) with a
// timeout, never for a fixed time.
//
// "Idle" is told by the program itself: with VELK_TEST_IDLE=1 in its
// environment the terminal back end writes a private marker (an APC string,
// kIdleMarkerPrefix ... ESC \) every time it is about to wait for a key,
// giving how many input bytes it has read and the terminal size it works
// with.  The program is idle when the last thing it wrote is such a marker,
// it has read every byte typed, and it knows the current size.  The harness
// takes the markers out of the stream before the emulator sees them.
//
// Screens come back in the dump format of the headless tests (DumpText and
// DumpAttrs of platform/screen.h): text rows as UTF-8 and an attribute plane
// of hex pairs, the attribute being the DOS attribute byte rebuilt from the
// terminal's colours.
//
// A case reads:
//
//   ASSERT_TRUE(PtySession::VelkBinaryExists()) << "no velk binary";
//   PtyOptions o;
//   o.env = {{"VELK_DRIVE_C", sandbox}, {"VELK_HOME", sandbox + "/velk"}};
//   PtySession p(o);
//   ASSERT_TRUE(p.WaitIdle());                 // the first page is up
//   p.TypeKey("Down");
//   ASSERT_TRUE(p.WaitIdle());
//   EXPECT_EQ(p.terminal().Text(0, 0, 79, 1), " VELK V 1.50 ...\n...");
//   EXPECT_EQ(p.terminal().Attrs(0, 0, 79, 0), "7070...");
//   p.TypeKey("Esc");
//   ASSERT_TRUE(p.WaitExit());
//   EXPECT_EQ(p.ExitCode(), 0);
//   EXPECT_TRUE(p.TerminalRestored());
//
// A lone Esc is only decided after the program's Esc delay: wait for idle
// after typing Esc before typing anything else, or the two run together.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/screen.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace velk::testing {

/// What the terminal back end writes before it waits for a key:
/// kIdleMarkerPrefix, then "<bytes read> <columns> <rows>", then ESC \.
inline constexpr std::string_view kIdleMarkerPrefix = "\x1b_VELK-IDLE ";
inline constexpr std::string_view kIdleMarkerEnd = "\x1b\\";

class VirtualTerminal {
 public:
  VirtualTerminal(int rows, int columns);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  /// Takes bytes a program wrote to the terminal.
  void Feed(std::string_view bytes);
  void Resize(int rows, int columns);
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

  /// The terminal's cells as a Screen of its size: characters as CP437
  /// codes ('?' for what CP437 lacks), attributes as DOS bytes.
  Screen Snapshot() const;
  /// The rectangle (0-based, inclusive) in the dump format.
  std::string Text(int left, int top, int right, int bottom) const;
  std::string Attrs(int left, int top, int right, int bottom) const;
  /// The whole screen, text and attributes.
  std::string Text() const { return Text(0, 0, columns_ - 1, rows_ - 1); }
  std::string Attrs() const { return Attrs(0, 0, columns_ - 1, rows_ - 1); }
  std::string RowText(int row) const { return Text(0, row, columns_ - 1, row); }
  /// Whether utf8 text appears anywhere on the screen (within one row).
  bool Contains(std::string_view utf8) const;
  /// The DOS attribute byte of one cell.
  uint8_t AttrAt(int column, int row) const;
  char32_t CharAt(int column, int row) const;

  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return Mode(25); }
  bool AltScreen() const { return Mode(1049) || Mode(1047) || Mode(47); }
  /// A DEC private mode (CSI ? n h / l) as the bytes so far left it.
  bool Mode(int n) const;
  /// Whether the current pen is the terminal's default (no colours, no
  /// bold, underline, blink or reverse).
  bool PenIsDefault() const;
  int Bells() const { return bells_; }

 private:
  void TrackModes(std::string_view bytes);
  static int Bell(void* user);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  int rows_;
  int columns_;
  int bells_ = 0;
  std::map<int, bool> modes_;
  std::string esc_;  // an unfinished escape sequence, for TrackModes
};

/// The parameters of every SGR sequence (ESC [ ... m) in bytes, in order
/// (an empty parameter counts as 0).
std::vector<int> SgrParameters(std::string_view bytes);
/// Whether bytes set a colour anywhere: an SGR parameter 30-38, 40-48,
/// 90-97 or 100-107.
bool SetsAColour(std::string_view bytes);

struct PtyOptions {
  /// The program; empty: VelkBinary().
  std::string program;
  /// Arguments after the program name.
  std::vector<std::string> args;
  /// Environment on top of the base one (PATH and HOME from the test's
  /// environment, TERM=xterm-256color, LANG=C.UTF-8, VELK_TEST_IDLE=1).
  std::vector<std::pair<std::string, std::string>> env;
  /// Names taken out of the environment (TERM, to test its absence).
  std::vector<std::string> unset;
  /// Working directory; empty: the test's.
  std::string cwd;
  int rows = 25;
  int columns = 80;
};

class PtySession {
 public:
  static constexpr int kDefaultTimeoutMs = 10000;

  /// The program under test: $VELK_BINARY, else `velk` at the top of the
  /// build tree that holds the running test binary.
  static std::string VelkBinary();
  /// Whether VelkBinary() names an executable file.
  static bool VelkBinaryExists();
  /// The bytes an xterm sends for a named key: Up Down Left Right Home End
  /// PgUp PgDn Insert Delete F1..F10 Esc Enter Tab Backspace Ctrl-A..Ctrl-Z;
  /// empty for an unknown name.
  static std::string KeyBytes(std::string_view name);
  /// An SGR mouse report (button code as the terminal sends it, 1-based
  /// cell).
  static std::string MouseBytes(int buttons, int column, int row, bool release = false);

  explicit PtySession(PtyOptions options);
  /// Ends a program still running (SIGKILL) and reaps it.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool Started() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }

  /// Types bytes as the keyboard would.
  void Type(std::string_view bytes);
  /// Types named keys, e.g. TypeKey("F1"); an unknown name fails the test.
  void TypeKey(std::string_view name);

  /// Waits until cond() holds, reading the program's output meanwhile.
  bool WaitUntil(const std::function<bool()>& cond, int timeout_ms = kDefaultTimeoutMs);
  /// Waits until utf8 text is on the screen.
  bool WaitText(std::string_view utf8, int timeout_ms = kDefaultTimeoutMs);
  /// Waits until the program waits for a key, having read all that was
  /// typed and redrawn for the current size.  Call it after each action
  /// whose effect the next step depends on.
  bool WaitIdle(int timeout_ms = kDefaultTimeoutMs);
  /// Waits until the program has ended (and its output is read).
  bool WaitExit(int timeout_ms = kDefaultTimeoutMs);

  bool Exited() const { return exited_; }
  /// The exit code, or -1 when the program has not ended by exit.
  int ExitCode() const;
  /// The signal that ended the program, or 0.
  int TermSignal() const;

  const VirtualTerminal& terminal() const { return term_; }
  /// The screen in the dump format.
  std::string ScreenText() const { return term_.Text(); }
  std::string ScreenAttrs() const { return term_.Attrs(); }
  std::string RowText(int row) const { return term_.RowText(row); }
  /// Every byte the program wrote, markers included.
  const std::string& Output() const { return output_; }
  /// Idle markers seen so far.
  int IdleMarkers() const { return markers_; }

  /// Whether the terminal is as it was before the program ran: normal
  /// screen, cursor visible, mouse reporting and bracketed paste off,
  /// default pen, and the line settings (termios) as at the start.  *why
  /// names what differs.
  bool TerminalRestored(std::string* why = nullptr) const;

  /// Changes the terminal's size (the program gets SIGWINCH).
  void Resize(int rows, int columns);
  /// Sends a signal to the program.
  void Signal(int sig);
  /// Closes the terminal (the program gets SIGHUP and end of input).
  void Hangup();

 private:
  // Reads what is there within timeout_ms; false once nothing more can come.
  bool Pump(int timeout_ms);
  void Process();
  void CheckChild();

  PtyOptions options_;
  std::string error_;
  pid_t pid_ = -1;
  int master_ = -1;
  bool exited_ = false;
  int status_ = 0;
  bool eof_ = false;
  struct termios initial_termios_ {};
  bool have_termios_ = false;

  VirtualTerminal term_;
  std::string output_;
  size_t processed_ = 0;  // bytes of output_ handled by Process
  size_t typed_ = 0;
  int markers_ = 0;
  bool marker_last_ = false;  // nothing but a marker came since the last one
  long marker_read_ = -1;
  int marker_cols_ = -1;
  int marker_rows_ = -1;
};

}  // namespace velk::testing
