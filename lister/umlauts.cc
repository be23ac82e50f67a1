// Umlaut conversion: the set table, the byte translation, the in-place
// block conversion and its dialog.
#include "lister/umlauts.h"

#include <algorithm>

#include "platform/program_end.h"
#include "ui/screen_text.h"

namespace velk {

namespace {

// The set names as choice-list items.
const std::array<PString, kCharacterSetCount>& SetNames() {
  static const std::array<PString, kCharacterSetCount> names = [] {
    std::array<PString, kCharacterSetCount> n;
    for (int i = 0; i < kCharacterSetCount; ++i) n[static_cast<size_t>(i)] = CharacterSets()[static_cast<size_t>(i)].name;
    return n;
  }();
  return names;
}

ChoiceGrid SetGrid(int x, int y) {
  return {.x = x, .y = y, .columns = 1, .rows = 4, .width = 10, .gap = 4, .count = kCharacterSetCount,
          .items = SetNames(), .hot_keys = kCharacterSetHotKeys};
}

void WriteAt(Screen& s, int x, int y, std::string_view text) {
  s.GotoXY(x, y);
  s.Write(text);
}

}  // namespace

const std::array<CharacterSet, kCharacterSetCount>& CharacterSets() {
  static const std::array<CharacterSet, kCharacterSetCount> sets = {{
      {PString("IBM"), 'I', PString("\x84\x94\x81\x8E\x99\x9A\xE1")},
      {PString("7 Bit"), '7', PString("{|}[\\]~")},
      {PString("ISO 8 Bit"), '8', PString("\xE4\xF6\xFC\xC4\xD6\xDC\xDF")},
      {PString("Atari ST"), 'S', PString("\x84\x94\x81\x8E\x99\x9A\x9E")},
  }};
  return sets;
}

void TranslateUmlauts(uint8_t* bytes, size_t n, int source, int target) {
  if (source < 1 || source > kCharacterSetCount || target < 1 || target > kCharacterSetCount) return;
  const PString& from = CharacterSets()[static_cast<size_t>(source - 1)].codes;
  const PString& to = CharacterSets()[static_cast<size_t>(target - 1)].codes;
  // One lookup table doing the seven tests in order on each byte's current
  // value.
  uint8_t map[256];
  for (int b = 0; b < 256; ++b) {
    uint8_t v = static_cast<uint8_t>(b);
    for (size_t j = 0; j < 7; ++j) {
      if (v == from.Byte(j)) v = to.Byte(j);
    }
    map[b] = v;
  }
  for (size_t i = 0; i < n; ++i) bytes[i] = map[bytes[i]];
}

std::vector<size_t> ConvertFileUmlauts(const FileSystem& fs, std::string_view path, int source,
                                       int target) {
  std::vector<size_t> blocks;
  ByteFile file;
  if (int err = file.Open(fs, path, ByteFile::Mode::kReadWrite); err != 0) RunTimeError(err);
  uint8_t buf[kUmlautBlockBytes];
  for (;;) {
    const int64_t p = file.Position();
    const int64_t n = file.Read(buf, sizeof buf);
    if (n < 0) RunTimeError(file.error() != 0 ? file.error() : dos::kReadError);
    if (n == 0) break;
    blocks.push_back(static_cast<size_t>(n));
    TranslateUmlauts(buf, static_cast<size_t>(n), source, target);
    if (int err = file.Seek(p); err != 0) RunTimeError(err);
    if (int err = file.Write(buf, static_cast<size_t>(n)); err != 0) RunTimeError(err);
  }
  if (int err = file.Close(); err != 0) RunTimeError(err);
  return blocks;
}

void ConvertUmlauts(UiKit& ui, const FileSystem& fs, const PString& path) {
  Screen& s = ui.screen;
  ui.OpenFramedWindow(5, 4, 75, 20);

  WriteAt(s, 5, 3, "Eingabedatei");
  WriteAt(s, 30, 3, "Ausgabedatei");
  WriteAt(s, 25, 15, "Start Konvertierung?");
  const ChoiceGrid sources = SetGrid(5, 5);
  const ChoiceGrid targets = SetGrid(30, 5);
  const ChoiceGrid question = YesNoGrid(47, 15);
  ui.DrawChoiceList(sources);
  ui.DrawChoiceList(targets);
  ui.DrawChoiceList(question);
  WriteAt(s, 5, 1, " Umlautkonvertierung ");
  const int column = std::max(1, (68 - static_cast<int>(path.size())) / 2);
  // Put, not written: a long path never wraps or scrolls the dialog.
  PutInWindow(s, column, 17, std::string(" ") + path.str() + " ");

  for (;;) {
    const int source = ui.ChoiceList(sources);
    if (source == 0) break;
    const int target = ui.ChoiceList(targets);
    if (target == 0) continue;
    if (ui.ChoiceList(question) == 1) {
      s.SetTextAttr(ui.colors.TextColor);
      WriteAt(s, 60, 15, "arbeite...");
      ui.console.Present();  // shown while the file is converted
      ConvertFileUmlauts(fs, path, source, target);
    }
    break;
  }
  ui.windows.CloseWindow();
}

}  // namespace velk
