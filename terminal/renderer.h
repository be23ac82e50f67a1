// VELK's renderer: shows a Screen on a terminal.
//
// The renderer keeps a copy of what the terminal shows (every cell's
// character and attribute, the cursor, the current attribute) and, for each
// frame, writes only what differs: changed cells, the cursor moves between
// them and the attribute changes, handed as one byte buffer to the sink it
// was given.  A frame that changes nothing writes nothing.  Invalidate()
// forgets the copy (after a resize, another program, a signal); the next
// frame clears the terminal and paints everything.
//
// What the terminal can do comes from its terminfo description
// (TerminalCaps); the renderer never asks the terminal anything.
//
// - Characters: CP437 codes are written as their Unicode glyphs in UTF-8,
//   or, when the locale is not UTF-8, as CP437 bytes (codes below 32 and
//   127, which a terminal would take as controls, as ASCII look-alikes).
// - Colours: the 16 DOS colours map to the 16 ANSI colours by colour, not by
//   number (DOS blue 1 is ANSI blue 4, DOS red 4 is ANSI red 1, DOS brown 6
//   is ANSI yellow 3 ...); foregrounds 8-15 are written as 90-97, and
//   backgrounds 8-15 as the bright backgrounds 100-107, never as blinking.
//   The Linux console takes 100-107 as the normal background colours:
//   there a bright foreground is written as bold with 30-37, and a bright
//   background as blink with 40-47, which that console shows as the bright
//   background (its blink attribute is the background's bright bit).
// - A terminal with fewer than 8 colours (or NO_COLOR set) gets no colour
//   sequences at all: each attribute shows in the style SetMonoStyles gave
//   it (reverse video, bold, underline, through the terminal's own
//   capabilities).
// - Row moves that the screen recorded (Screen::TakeRowMoves) are done with
//   the terminal's scroll region (or by deleting and inserting a line) when
//   a whole-width region moved, so that scrolling one line costs a few bytes
//   instead of a repaint; the rows that came into view are drawn first,
//   where the scroll left the cursor.  The scroll region stays set until
//   another is needed, a repaint, or LeaveSequence: while it is set no line
//   feed is written at its last row (it would scroll).
// - A terminal smaller than the screen shows the upper-left part that fits
//   and, on its last row, a one-line notice saying so.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/screen.h"

namespace velk {

/// What a terminal can do, as its terminfo description says.  Strings with
/// parameters are in terminfo's own notation; an empty string means the
/// terminal lacks the capability.
struct TerminalCaps {
  std::string smcup;  // enter the alternate screen
  std::string rmcup;  // leave it
  std::string civis;  // hide the cursor
  std::string cnorm;  // show the cursor
  std::string clear;  // clear the screen, cursor home
  std::string cup;    // cursor to (row, column)
  std::string cuf;    // cursor right n columns
  std::string cuu1;   // cursor up one row
  std::string csr;    // set the scroll region (top, bottom)
  std::string ind;    // scroll up at the region's bottom
  std::string ri;     // scroll down at the region's top
  std::string il1;    // insert one line
  std::string dl1;    // delete one line
  std::string ech;    // erase n characters (cursor stays)
  std::string el;     // erase to the end of the line
  std::string sgr0;   // all attributes off
  std::string rev;    // reverse video
  std::string smso;   // standout (reverse video's stand-in)
  std::string bold;   // bold
  std::string smul;   // underline
  std::string bel;    // the bell
  /// Colours the terminal has (terminfo's colors; 0 when it has none).
  /// Fewer than 8: no colour sequences are written.
  int colors = 8;
  bool am = true;     // writing the last column wraps
  bool xenl = true;   // ... but only with the next character
  bool bce = false;   // erasing fills with the current background
  /// Bright foregrounds are bold 30-37 and bright backgrounds blink 40-47
  /// (the Linux console).
  bool bright_via_bold = false;
  /// The terminal declares mouse support (kmous).
  bool kmous = false;
  /// Key strings the description declares (cursor, editing, F1-F10 ...),
  /// with their key codes.
  std::vector<std::pair<std::string, int>> keys;

  /// What an xterm-compatible terminal does; used when TERM names no
  /// terminfo entry.
  static TerminalCaps Xterm();
};

/// Reads the terminfo description of `term` (through libtinfo, with fd for
/// the window size).  An unknown TERM gives the xterm capabilities; a
/// terminal that cannot address the cursor gives false and a message.
bool LoadTerminalCaps(const std::string& term, int fd, TerminalCaps* caps, std::string* error);

/// The ANSI colour number (0-7) of DOS colour c (0-7).
int AnsiColor(int dos_color);

class Renderer {
 public:
  using Sink = std::function<void(std::string_view)>;

  Renderer(TerminalCaps caps, Sink sink, bool utf8);

  /// The terminal's size in cells; forgets what it shows.
  void SetTerminalSize(int columns, int rows);
  int TerminalColumns() const { return term_cols_; }
  int TerminalRows() const { return term_rows_; }

  /// Forgets what the terminal shows: the next frame repaints everything.
  void Invalidate();

  /// Brings the terminal up to date with `screen` in one write to the sink
  /// (none when nothing differs); `moves` are the row moves the screen made
  /// since the last frame.  Returns the bytes written.
  size_t Render(const Screen& screen, const std::vector<RowMove>& moves = {});

  /// Bytes that put a terminal into the full-screen state (alternate
  /// screen), and that give it back (attributes off, cursor shown, normal
  /// screen).  The caller writes them; the renderer is invalidated.
  std::string EnterSequence();
  std::string LeaveSequence();
  /// The bytes of LeaveSequence, the renderer left as it is; with
  /// `whole_region` they set the scroll region to the whole terminal even
  /// when none is set now (what a program ending in a hurry writes, as it
  /// cannot know).
  std::string LeaveBytes(bool whole_region) const;

  const TerminalCaps& caps() const { return caps_; }
  /// Whether attributes are shown without colours (caps().colors < 8).
  bool Monochrome() const { return mono_; }
  /// The styles of the attributes without colours (PlainMonoStyles until
  /// set); forgets what the terminal shows.
  void SetMonoStyles(const MonoStyles& styles);

 private:
  // A cell as kept and compared: character | attribute << 8; the values
  // below mean "not known" (shown) and "not ours" (target).
  static constexpr int32_t kUnknown = -1;
  static constexpr int32_t kNotOurs = -2;

  // Moves the terminal's rows as the screen's moved; fresh_rows gets the
  // rows that came into view by a scroll.
  void ApplyMoves(const Screen& screen, const std::vector<RowMove>& moves, int vis_rows, std::vector<int>& fresh_rows);
  void ShiftRows(int top, int bottom, int n, bool up, int32_t fill);
  void MoveTo(int row, int col);
  std::string MoveString(int row, int col) const;
  void SetAttr(int attr);
  // The scroll region set to the whole terminal.
  std::string WholeRegion() const;
  std::string AttrString(int from, int to) const;
  void PutCell(int row, int col, int32_t value);
  int32_t& Shown(int row, int col) { return shown_[static_cast<size_t>(row * term_cols_ + col)]; }

  TerminalCaps caps_;
  Sink sink_;
  bool utf8_;
  bool mono_;
  MonoStyles styles_;
  std::string glyphs_[256];

  int term_cols_ = 80;
  int term_rows_ = 25;
  std::vector<int32_t> shown_;
  std::vector<int32_t> target_;
  bool need_clear_ = true;
  int screen_cols_ = -1;  // the screen's size at the last frame
  int screen_rows_ = -1;
  int cur_row_ = -1;  // cursor, -1 not known
  int cur_col_ = -1;
  int cur_attr_ = -1;            // -1: not known (or the terminal's default)
  int cursor_shown_ = -1;        // 1 visible, 0 hidden, -1 not known
  // The scroll region left set on the terminal (0-based rows); -1: the
  // whole terminal.
  int region_top_ = -1;
  int region_bottom_ = -1;
  std::string out_;
};

}  // namespace velk
