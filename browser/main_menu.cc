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
  const ChoiceGrid grid{.x = 5, .y = 3, .columns = 1, .rows = 6, .width = 33, .gap = 4,
                        .count = static_cast<int>(kItems.size()), .items = kItems, .hot_keys = kMainMenuHotKeys};
  for (;;) {
    ui.screen.SetTextAttr(ui.colors.TextColor);
    const int choice = ui.Choose(grid);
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
