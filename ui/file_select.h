// The file selection dialog: drives and the entries of the current
// directory in a four-column choice list.  The user walks through drives
// and directories, picks a file, or chooses "<Eingabe>" to type a name.
// The current drive and directory stay where the user left them.
//
// Entries, at most 400: the drive entries "<Laufwerk C: >" (letters from A
// on while each can be made current; A and B, the floppy letters, are
// passed over when they are not mapped, so a Linux installation starts at
// C), the directory's files and subdirectories (a subdirectory as its name
// padded to 12 characters and "<Dir>"; "." and ".." first, the rest in
// ascending byte order), and "<Eingabe>".  Each entry remembers the real
// name it stands for, so names longer than an item still open right.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/pstring.h"
#include "ui/ui_kit.h"

namespace velk {

inline constexpr int kMaxSelectEntries = 400;
inline constexpr int kMaxDriveEntries = 9;

/// One entry of the list: what is shown and what it stands for.
struct SelectEntry {
  enum class Kind { kDrive, kDirectory, kFile, kInput };
  Kind kind = Kind::kFile;
  PString item;       // the shown text, at most 40 characters
  std::string name;   // the real name (CP437), or the drive letter
  int64_t size = 0;
};

/// The drive entries, trying letters from A as the dialog does.  The
/// current drive and directory are the same afterwards.
std::vector<SelectEntry> DriveEntries(FileSystem& fs);

/// The directory entries of the current directory plus "<Eingabe>",
/// after `drives` (which count against the 400).  *total receives the
/// sum of the sizes of the listed directory entries.
std::vector<SelectEntry> DirectoryEntries(const FileSystem& fs, size_t drives, int64_t* total);

/// Grid rows of the dialog window's bottom for a list of n entries on a
/// screen whose last row is screen_max_y (0-based).
int SelectWindowBottom(int entries, int screen_max_y);

/// Runs the dialog.  Gives the chosen file's full path, the typed name
/// after "<Eingabe>" exactly as typed, or the empty text after Esc.
PString SelectFile(UiKit& ui, FileSystem& fs);

}  // namespace velk
