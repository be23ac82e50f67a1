// The file selection dialog.
#include "ui/file_select.h"

#include <algorithm>

#include "text/strings.h"
#include "ui/screen_text.h"

namespace velk {

namespace {

constexpr int kDirColumn = 13;  // "<Dir>" begins at character 13 of an entry

PString DriveItem(char letter) {
  PString s = "<Laufwerk ";
  s.Append(letter);
  s.Append(": >");
  return s;
}

}  // namespace

std::vector<SelectEntry> DriveEntries(FileSystem& fs) {
  std::vector<SelectEntry> out;
  const char start_drive = fs.CurrentDrive();
  const std::string start_dir = fs.CurrentDirectory();
  for (char letter = 'A'; letter < 'A' + 10; ++letter) {
    if (!fs.SetCurrentDrive(letter)) {
      // The floppy letters of a PC without floppies are passed over; any
      // other letter that can't be made current ends the list.
      if (letter == 'A' || letter == 'B') continue;
      break;
    }
    if (static_cast<int>(out.size()) == kMaxDriveEntries) break;
    SelectEntry e;
    e.kind = SelectEntry::Kind::kDrive;
    e.item = DriveItem(letter);
    e.name = std::string(1, letter);
    out.push_back(e);
  }
  fs.SetCurrentDrive(start_drive);
  fs.ChangeDirectory(start_dir);
  return out;
}

std::vector<SelectEntry> DirectoryEntries(const FileSystem& fs, size_t drives, int64_t* total) {
  std::vector<SelectEntry> out;
  *total = 0;
  int error = 0;
  std::vector<DirEntry> found = FindFiles(fs, "*.*", attr::kDirectory, &error);
  // "." and ".." keep their place at the front; the rest is sorted by bytes.
  std::stable_partition(found.begin(), found.end(),
                        [](const DirEntry& d) { return d.name == "." || d.name == ".."; });
  auto first_other = std::find_if(found.begin(), found.end(),
                                  [](const DirEntry& d) { return d.name != "." && d.name != ".."; });
  // std::string compares bytes as unsigned characters.
  std::sort(first_other, found.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  const size_t room = kMaxSelectEntries - 1 - std::min<size_t>(drives, kMaxSelectEntries - 1);
  for (const DirEntry& d : found) {
    if (out.size() >= room) break;
    SelectEntry e;
    e.name = d.name;
    e.size = d.size;
    if (d.attr & attr::kDirectory) {
      e.kind = SelectEntry::Kind::kDirectory;
      // A name longer than 12 characters is shown cut, so that "<Dir>"
      // keeps its column; the entry still opens the real directory.
      e.item = PadRight(PString(d.name, kDirColumn - 1), kDirColumn - 1);
      e.item.Append("<Dir>");
    } else {
      e.kind = SelectEntry::Kind::kFile;
      e.item = PString(d.name, kChoiceItemCapacity);
    }
    *total += d.size;
    out.push_back(e);
  }
  SelectEntry input;
  input.kind = SelectEntry::Kind::kInput;
  input.item = "<Eingabe>";
  out.push_back(input);
  return out;
}

int SelectWindowBottom(int entries, int screen_max_y) {
  int rows = (entries - 1) / 4 + 7;
  if (rows + 3 > screen_max_y - 2) rows = screen_max_y - 2;
  return rows;
}

PString SelectFile(UiKit& ui, FileSystem& fs) {
  const std::vector<SelectEntry> drives = DriveEntries(fs);
  for (;;) {
    int64_t total = 0;
    std::vector<SelectEntry> entries = drives;
    std::vector<SelectEntry> listed = DirectoryEntries(fs, drives.size(), &total);
    entries.insert(entries.end(), listed.begin(), listed.end());

    std::vector<PString> items;
    items.reserve(entries.size());
    for (const SelectEntry& e : entries) items.push_back(e.item);

    const int rows = SelectWindowBottom(static_cast<int>(entries.size()), ui.windows.ScreenMaxY());
    ui.OpenFramedWindow(3, 3, 78, rows);
    ui.screen.GotoXY(5, 1);
    ui.screen.Write(" Dateiauswahl ");
    ui.screen.GotoXY(2, 2);
    PString heading = "Verzeichnis:  ";
    heading.Append(fs.CurrentDirectory());
    heading.Append("  ");
    heading.Append(FormatNumber(static_cast<int32_t>(listed.size())));
    heading.Append(" Eintr\x84ge  ");
    heading.Append(std::to_string(total));
    heading.Append(" Bytes");
    WriteClipped(ui.screen, heading.view());

    const int choice = ui.Choose({.x = 2, .y = 4, .columns = 4, .rows = std::max(1, rows - 6), .width = 17, .gap = 2,
                                  .count = static_cast<int>(items.size()), .items = items});
    ui.windows.CloseWindow();

    if (choice == 0) return PString();
    const SelectEntry& e = entries[static_cast<size_t>(choice - 1)];
    switch (e.kind) {
      case SelectEntry::Kind::kDirectory:
        fs.ChangeDirectory(e.name);  // a failure is ignored
        continue;
      case SelectEntry::Kind::kDrive:
        fs.SetCurrentDrive(e.name[0]);  // a failure is ignored
        continue;
      case SelectEntry::Kind::kFile:
        return PString(fs.ExpandName(e.name));
      case SelectEntry::Kind::kInput: {
        ui.OpenFramedWindow(10, 6, 65, 8);
        ui.screen.GotoXY(5, 1);
        ui.screen.Write(" Dateiauswahl - Eingabe ");
        ui.screen.SetWindow(12, 7, 63, 7);
        PString typed = PString(ui.console.ReadLine(40));
        ui.windows.CloseWindow();
        return typed;
      }
    }
  }
}

}  // namespace velk
