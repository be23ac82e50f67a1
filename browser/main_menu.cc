// The main menu and the about box.
#include "browser/main_menu.h"

#include <array>

#include "ui/file_select.h"

namespace velk {

namespace {

const std::array<PString, 6> kItems = {
    PString("Nachricht hinzuf\x81gen"),
    PString("Nachrichten extrahieren"),
    PString("Nachrichten mit Call extrahieren"),
    PString("Monitormitschnitt splitten"),
    PString("Datei Listen"),
    PString("\x9A" "ber ?"),
};

}  // namespace

void AboutBox(UiKit& ui) {
  // The title goes at column 20, row 3 of the whole box.
  ui.OpenFramedWindow(10, 8, 70, 20);
  ui.screen.GotoXY(20, 3);
  ui.screen.Write(kProgramTitle);
  ui.ReadKeyCode();
  ui.CloseDialog();
}

void MainMenu(UiKit& ui, FileSystem& fs, const MainMenuActions& actions) {
  auto select = [&]() { return actions.SelectFile ? actions.SelectFile() : SelectFile(ui, fs); };
  auto run = [](const std::function<void(const PString&)>& f, const PString& name) {
    if (f) f(name);
  };

  ui.OpenDialog(35, 3, 75, 12);
  ui.screen.SetWindow(35, 3, 75, 12);
  ChoiceGrid grid;
  grid.x = 5;
  grid.y = 3;
  grid.columns = 1;
  grid.rows = 6;
  grid.width = 33;
  grid.gap = 4;
  grid.count = static_cast<int>(kItems.size());
  grid.items = kItems;
  grid.hot_keys = kMainMenuHotKeys;
  for (;;) {
    ui.screen.SetTextAttr(ui.colors.TextColor);
    ui.DrawChoiceList(grid);
    const int choice = ui.ChoiceList(grid);
    if (choice == 0) break;
    switch (choice) {
      case 1: {
        PString name = select();
        if (!name.empty()) run(actions.AddSingleMessage, name);
        break;
      }
      case 2: {
        PString name = select();
        if (!name.empty()) run(actions.ExtractCapture, name);
        break;
      }
      case 3:
        run(actions.FileCapturesWithCall, select());
        break;
      case 4:
        run(actions.SplitMonitorFiles, select());
        break;
      case 5: {
        PString name = select();
        if (!name.empty()) run(actions.RunLister, name);
        break;
      }
      case 6:
        AboutBox(ui);
        break;
      default:
        break;
    }
  }
  ui.CloseDialog();
}

}  // namespace velk
