// The subsystems the program runs, built once after the screen kit, and
// their connection to start-up's command hooks: the board store, mail
// filing, monitor splitting, the message list, the lister and the main
// menu.  The board menu reaches the message list (Enter) and the main menu
// (Tab) through actions handed to it here.
#pragma once

#include "config/config_reader.h"
#include "app/startup.h"
#include "boards/board_store.h"
#include "filing/filing.h"
#include "monitor/monitor_split.h"
#include "platform/files.h"
#include "text/scanner.h"
#include "ui/ui_kit.h"

namespace velk {

class Modules {
 public:
  Modules(Configuration& config, Scanner& scanner, FileSystem& fs, UiKit& ui);
  Modules(const Modules&) = delete;
  Modules& operator=(const Modules&) = delete;

  /// Points every hook of start-up at its subsystem.
  void Connect(Commands& commands);

  /// The message list of the board under the board menu's cursor.
  void RunMessageList();
  /// The main menu (board menu's Tab, or an installation without boards).
  void RunMainMenu();
  /// X, XC or M of route as a dry run told line by line (explain.h).
  void Explain(Route route, const PString& input, bool near_misses, const CommandOutput& output);
  /// The search of every board (board menu's "/").
  void RunBoardSearch();

  BoardStore& store() { return store_; }
  Filing& filing() { return filing_; }

 private:
  Configuration& config_;
  Scanner& scanner_;
  FileSystem& fs_;
  UiKit& ui_;
  BoardStore store_;
  Filing filing_;
  MonitorContext monitor_;
};

}  // namespace velk
