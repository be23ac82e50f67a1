// The main menu: every batch command in interactive use.  Each entry asks
// for its file with the file selection dialog and runs the command on it;
// the last entry shows the about box.  The commands themselves belong to
// other subsystems and are handed in as MainMenuActions.
#pragma once

#include <functional>

#include "platform/files.h"
#include "platform/pstring.h"
#include "ui/ui_kit.h"

namespace velk {

/// What the menu's entries run, each on the name the file selection gave
/// (the empty text after Esc).
struct MainMenuActions {
  std::function<void(const PString&)> AddSingleMessage;       // "Nachricht hinzufügen"
  std::function<void(const PString&)> ExtractCapture;         // "Nachrichten extrahieren"
  std::function<void(const PString&)> FileCapturesWithCall;   // "... mit Call extrahieren"
  std::function<void(const PString&)> SplitMonitorFiles;      // "Monitormitschnitt splitten"
  std::function<void(const PString&)> RunLister;              // "Datei Listen"
  /// The file selection; defaults to SelectFile (tests may replace it).
  std::function<PString()> SelectFile;
};

/// The menu's items and hot keys, in item order.
inline constexpr const char* kMainMenuHotKeys = "axCML?";

/// Runs the menu until Esc.  A cancelled selection does nothing for the
/// entries 1, 2 and 5; entry 3 still runs (it loads, sorts and saves the
/// board list and files nothing); entry 4 finds no file.
void MainMenu(UiKit& ui, FileSystem& fs, const MainMenuActions& actions);

/// Shows the about box until a key is pressed.
void AboutBox(UiKit& ui);

}  // namespace velk
