// The file selection dialog, headless.
#include "ui/file_select.h"

#include <gtest/gtest.h>

#include "terminal/keys.h"
#include "tests/testing.h"

namespace velk {
namespace {

using SelectTest = testing::SelectWorld;

TEST_F(SelectTest, ListingKeepsDotEntriesFirstAndSortsTheRestByBytes) {
  int64_t total = -1;
  std::vector<SelectEntry> e = DirectoryEntries(*fs_, 1, &total);
  std::vector<std::string> items;
  for (const SelectEntry& x : e) items.push_back(x.item.str());
  EXPECT_EQ(items, (std::vector<std::string>{".           <Dir>", "..          <Dir>", "A.TXT",
                                             "ZDIR        <Dir>", "b.txt", "<Eingabe>"}));
  EXPECT_EQ(total, 15 + e[0].size + e[1].size + e[3].size);
}

TEST_F(SelectTest, OnlyMappedDrivesAreListedFromCOn) {
  FileSystem fs(Environment{{"VELK_DRIVE_C", tree_.path()}, {"VELK_DRIVE_D", tree_.path()},
                            {"VELK_DRIVE_F", tree_.path()}});
  std::vector<SelectEntry> d = DriveEntries(fs);
  ASSERT_EQ(d.size(), 2u);  // the gap at E ends the list
  EXPECT_EQ(d[0].item, "<Laufwerk C: >");
  EXPECT_EQ(d[1].item, "<Laufwerk D: >");
  EXPECT_EQ(fs.CurrentDrive(), 'C');
}

TEST(SelectWindow, HeightFollowsTheEntryCount) {
  EXPECT_EQ(SelectWindowBottom(30, 24), 14);  // grid of 8 rows
  EXPECT_EQ(SelectWindowBottom(1, 24), 7);
  EXPECT_EQ(SelectWindowBottom(100, 24), 22);  // capped by the screen
  EXPECT_EQ(SelectWindowBottom(100, 49), 31);
}

TEST_F(SelectTest, DotDotMovesUpAndEscKeepsTheDirectory) {
  // "." is the first directory entry, ".." the second; the drive entry C
  // comes before them.  Typing '.' jumps to ".", Right moves to "..".
  Start({'.', key::kRight, key::kEnter, key::kEsc});
  EXPECT_TRUE(SelectFile(*ui_, *fs_).empty());
  EXPECT_EQ(fs_->CurrentDirectory(), "C:\\");
}

TEST_F(SelectTest, DotListsTheSameDirectoryAgain) {
  Start({'.', key::kEnter, 'A', key::kEnter});
  PString chosen = SelectFile(*ui_, *fs_);
  EXPECT_EQ(chosen, "C:\\SUB\\A.TXT");
}

TEST_F(SelectTest, InputReturnsTheTypedTextAsTyped) {
  // <Eingabe> is the last entry; End goes there.
  Start({key::kEnd, key::kEnter, 'T', 'E', 'S', 'T', '.', 'T', 'X', 'T', key::kEnter});
  EXPECT_EQ(SelectFile(*ui_, *fs_), "TEST.TXT");
  Start({key::kEnd, key::kEnter, 'a', '/', 'b', key::kEnter});
  EXPECT_EQ(SelectFile(*ui_, *fs_), "a/b");
}

TEST_F(SelectTest, DialogShowsHeadingAndGrid) {
  // A key script that stops inside the dialog: the list reads keys until
  // Esc, so inspect the screen from the backend's Present hook.
  struct Peek : ScriptedBackend {
    using ScriptedBackend::ScriptedBackend;
    void Present(const Screen& s) override {
      if (shot.empty()) shot = DumpText(s, 2, 2, 77, 7);
      if (attrs.empty()) attrs = DumpAttrs(s, 3, 5, 4, 5);
    }
    std::string shot, attrs;
  };
  auto backend = std::make_unique<Peek>(std::vector<int>{key::kEsc});
  Peek* peek = backend.get();
  console_ = std::make_unique<Console>(std::move(backend));
  ui_ = std::make_unique<UiKit>(*console_, settings_, colors_, heap_);
  SelectFile(*ui_, *fs_);
  const std::string row0 = peek->shot.substr(0, peek->shot.find('\n'));
  EXPECT_NE(row0.find(" Dateiauswahl "), std::string::npos);
  EXPECT_NE(peek->shot.find("Verzeichnis:  C:\\SUB  6 Eintr\u00e4ge  "), std::string::npos) << peek->shot;
  EXPECT_NE(peek->shot.find("<Laufwerk C: >"), std::string::npos);
}

}  // namespace
}  // namespace velk
