// The text lister: one text file full-screen, read once (at most 2000
// lines) and never written.
//
// Screen of L lines and W columns (80 x 25 as a rule): line 1 the title
// (top line number, the sideways shift, the path, " tof" / " eof"), lines
// 2..L-1 the text from line `top` on, each shown as a blank and the W - 2
// characters from position `column`, a scroll bar in column W when the
// text has at least L lines, and line L the command line "Command" +
// triangle.  Occurrences of the search term are highlighted in any case of
// their letters.  The lister follows the terminal's size (RESOLOUTION
// "AUTO"): a resize draws it anew for the new L and W.
//
// Scrolling by one line moves the screen lines (rows 2..L up, or rows
// 2..L-1 down) and draws only the line that came into view, so a terminal
// can use its scroll region instead of repainting.
//
// Lines end at CR LF, LF or CR (the line reader's rule); a tab moves to the
// next multiple of eight columns of its line.
//
// Every line (its tabs expanded) is held in a block of its length + 1
// bytes, counted against the heap account; loading stops once the largest
// free block falls below three screen copies, or at 2000 lines, with a
// notice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/pstring.h"
#include "ui/ui_kit.h"

namespace velk {

inline constexpr int kListerMaxLines = 2000;
/// Last sideways position of the lister (1-based character position).
inline constexpr int kListerMaxColumn = 179;

/// Where a run of the lister begins: the line that holds byte `offset` of
/// the file on the first text line (or the last page, when the line lies
/// on it), and `term` highlighted and ready for S, as after F.
struct ListerStart {
  int64_t offset = 0;
  PString term;
};

class Lister {
 public:
  Lister(UiKit& ui, const FileSystem& fs);
  ~Lister();
  Lister(const Lister&) = delete;
  Lister& operator=(const Lister&) = delete;

  /// Shows the file until Esc; the screen is as it was before.  An empty
  /// path returns at once.  A file that cannot be opened or read ends the
  /// program with a run-time error.
  void RunLister(const PString& path);
  /// The same, beginning as `start` tells.
  void RunLister(const PString& path, const ListerStart& start);

  // The state of the last run, for the tests (lines are released at Esc).
  int top() const { return top_; }
  int column() const { return column_; }
  int count() const { return count_; }
  int32_t bytes_used() const { return bytes_used_; }
  const PString& term() const { return term_; }
  /// maxTop: the top at which the last line stands on the last text line.
  int MaxTop() const { return count_ - (Lines() - 2); }

 private:
  int Lines() const { return ui_.windows.ScreenMaxY() + 1; }
  int Columns() const { return ui_.windows.ScreenMaxX() + 1; }
  // Everything drawn anew for a screen of another size.
  void Redraw();
  // Reads the lines; gives the index of the line that holds byte `offset`
  // (the last line read when the offset lies beyond them).
  int LoadListerText(int64_t offset = 0);
  void ReleaseLines();
  void DrawLister();
  void DrawListerLine(int row, const std::string& line);
  void DrawTitle();
  void FindInLister();
  void SearchAgain();
  void ShowListerKeys();
  bool LineHasTerm(int i) const;

  UiKit& ui_;
  const FileSystem& fs_;
  PString path_;
  std::vector<std::string> lines_;
  int64_t heap_taken_ = 0;
  int count_ = 0;
  int32_t bytes_used_ = 0;
  int top_ = 0;
  int column_ = 1;
  PString term_;
  int previous_top_ = 0;
  bool drawn_ = false;
};

/// Runs the lister on the file path (the main menu's "Datei Listen", the
/// message list's Enter and L).
void RunLister(UiKit& ui, const FileSystem& fs, const PString& path);
/// The same, beginning at a place of the file (a search hit).
void RunLister(UiKit& ui, const FileSystem& fs, const PString& path, const ListerStart& start);

/// Opens the key-help window of the full-screen pages (the lister's and the
/// message list's): a framed window over (2, 2)-(78, L - 3) titled
/// " Tastenbelegung: ", then the text window inside it from (3, 3) to
/// (77, L - 4) with the cursor on its third row.  The caller writes the
/// keys, waits for a key and closes the window.
void OpenKeyHelpWindow(UiKit& ui);

}  // namespace velk
