// The message browser: the message list of one board and the actions on
// its messages.
//
// The list is the full-screen view of the current board's index table: a
// status line (cursor position, sideways shift, count, total size, marked
// count, board name), one row per record in lines 2..L-1, and the command
// line "Command" + triangle on line L.  A row shows W - 1 characters (79 on
// an 80-column screen) of the record's row text from position `column`:
//
//   1-7 call, 8-67 subject, 68-81 file name, 82-83 blanks,
//   84-91 size (right-aligned in 8), 92 blank, 93- date
//
// On a screen wider than 80 columns the subject takes the width beyond 80
// (up to the 80 characters a subject holds), the later fields move right.
// The list follows the terminal's size (RESOLOUTION "AUTO"): a resize
// draws it anew, the cursor kept in view and every line used.
//
// Unmarked rows are in the text colour, marked ones in the marked colour,
// the cursor row in the cursor colour (cursor-and-marked for a marked one).
// A cursor step redraws only the two rows concerned and the status line.
//
// The actions (Tab menu, print, edit, delete, copy, move, keyword search,
// umlauts, code extraction, the lister) work on the record under the
// cursor or on the marks; they keep the table's count, total size and
// marked count equal to what its records hold.  Marks reach the disk with
// the index when the list is left (and inside copy and move).
//
// Paths: a record's message file is BoardDirectory() + "\" + file name;
// the index file IndexPath + board + ".Dir".
//
// Two things differ from a plain reading of the board files' rules, so that
// no data or board is lost: deleting the last indexed message of a board
// whose directory still holds other files keeps the board (directory and
// files stay, the index file goes so that the next opening rebuilds it
// from the directory, the list closes); and a board whose index file holds
// no record opens an empty list that ignores every key but Esc.
//
// External programs (editor, print program) are started without a shell;
// the message file's host path is one argument of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/definitions.h"
#include "boards/board_store.h"
#include "platform/files.h"
#include "platform/pstring.h"
#include "text/scanner.h"
#include "ui/ui_kit.h"

namespace velk {

/// Last sideways position of the message list.
inline constexpr int kListMaxColumn = 176;
/// Hot keys of the action menu's twelve items.
inline constexpr std::string_view kActionHotKeys = "LPDekmuBsfcm";

/// Runs a program with its arguments and waits for it (RunProgram's
/// contract: no shell; the result is not looked at).
using ProgramRunner = std::function<int(const std::string& program, const std::vector<std::string>& args)>;

/// Width of the subject in a row of the list on an 80-column screen.
inline constexpr int kListSubjectWidth = 60;

/// The row text of a record (see the file comment), before the sideways
/// shift, the subject cut or padded to subject_width.
std::string ListRowText(const IndexRecord& r, int subject_width = kListSubjectWidth);
/// The subject width on a screen of `columns` columns: 60, and the columns
/// beyond 80 up to the subject's capacity.
int ListSubjectWidth(int columns);

/// The arguments an external program gets for the message file path (a
/// DOS path, handed over as its host path, one argument) and the options
/// (split at blanks, after the path, each in its host form).  RunExternal
/// puts the words of the configured command after its first in front.
std::vector<std::string> ExternalArguments(const FileSystem& fs, std::string_view path,
                                           std::string_view options);

class MessageList {
 public:
  MessageList(UiKit& ui, FileSystem& fs, BoardStore& store, const Definitions& definitions,
              const Scanner& scanner);

  /// Replaces the way external programs are run (tests).
  void SetProgramRunner(ProgramRunner runner) { run_program_ = std::move(runner); }

  /// Runs the list of the current board until the user leaves it (Esc, or
  /// the board went away).  On return the index has been written back when
  /// the table holds records; the current board may have changed (copy and
  /// move leave the target current).
  void RunMessageList();

  // ---- the view ---------------------------------------------------------------
  int cursor() const { return cursor_; }
  int top() const { return top_; }
  int column() const { return store_.index().scroll_column; }

  // ---- list operations (also used by the actions) -------------------------------
  void RedrawList();
  void DrawListRows(int first);
  /// Makes first the top record, moving the rows still in view.
  void ScrollListTo(int first);
  void DrawListRow(int p);
  void PlaceCursor();
  void DrawListStatus();
  void ToggleMark();
  void MarkAll();
  void UnmarkAll();
  void NextMarked();
  void ShowListKeys();

  // ---- actions ------------------------------------------------------------------
  void ActionMenu();
  void ConfirmDelete(const PString& path);
  /// Deletes the message file path whose record stands at position, in
  /// board (1-based index of the board list).  Removes an emptied board.
  void DeleteEntry(const PString& path, int board, int position);
  void KeywordSearch();
  void PrintMessage(const PString& path);
  void EditMessage(const PString& path);
  void CopyMessage();
  void MoveMessage();
  /// Runs program with the message file path as one argument and the
  /// options after it; the terminal is handed over and taken back, and the
  /// screen comes back as it was.
  void RunExternal(const PString& program, const PString& path, std::string_view options = {});

  /// The message path of the record at position p of the table.
  PString MessagePath(int p) const;

 private:
  int Lines() const { return ui_.windows.ScreenMaxY() + 1; }
  int Columns() const { return ui_.windows.ScreenMaxX() + 1; }
  // The view for a screen of another size: top moved so that the cursor
  // stays on a list line and no line stays empty that a record could fill.
  void FitViewToScreen();
  IndexTable& table() { return store_.index(); }
  const IndexTable& table() const { return store_.index(); }
  void DrawRow(int p, int line, uint8_t attr);
  // The colour of record p's row.
  uint8_t RowAttr(int p, bool under_cursor) const;
  void WriteAt(int x, int y, std::string_view text);
  bool AskYesNo(int x, int y);
  // The shared dialog of copy and move: the target board's name, or
  // nothing when cancelled.
  bool ChooseTarget(bool move, PString& target);
  // Copies the message file source into a new message of board target
  // and appends its record (the target becomes current).  False when the
  // target board refused it.
  bool FileCopy(const PString& source, const PString& target);
  void RunLister(const PString& path);
  void ExtractCodes();
  void HandleKey(int code);

  UiKit& ui_;
  FileSystem& fs_;
  BoardStore& store_;
  const Definitions& definitions_;
  const Scanner& scanner_;
  ProgramRunner run_program_;

  int cursor_ = 0;
  int top_ = 0;
  char key_ = 0;   // the last key's character, upper-cased; 0 for an extended key
  int scan_ = 0;   // the last key's extended code
};

/// The board menu's Enter: the message list of the store's current board.
void RunMessageList(UiKit& ui, FileSystem& fs, BoardStore& store, const Definitions& definitions,
                    const Scanner& scanner);

}  // namespace velk
