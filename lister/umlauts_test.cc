#include "lister/umlauts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testing.h"
#include "terminal/keys.h"
#include "platform/program_end.h"

namespace velk {
namespace {

using testing::ScreenKit;

// The seven codes of each set (ä ö ü Ä Ö Ü ß), written out here apart
// from the module's table.
const char* const kCodes[4] = {
    "\x84\x94\x81\x8E\x99\x9A\xE1",  // IBM
    "{|}[\\]~",                      // 7 Bit
    "\xE4\xF6\xFC\xC4\xD6\xDC\xDF",  // ISO 8 Bit
    "\x84\x94\x81\x8E\x99\x9A\x9E",  // Atari ST
};

std::string Translate(std::string bytes, int source, int target) {
  TranslateUmlauts(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), source, target);
  return bytes;
}

TEST(TranslateUmlauts, EveryPairOfSets) {
  for (int from = 1; from <= 4; ++from) {
    for (int to = 1; to <= 4; ++to) {
      SCOPED_TRACE("from " + std::to_string(from) + " to " + std::to_string(to));
      const std::string source_codes = kCodes[from - 1];
      // Bytes that are no umlaut of the source set: the other sets' codes
      // and some plain ones.  They must come out as they went in.
      std::string others = std::string("AZaz09 .\t", 9) + std::string(1, '\0') + "\xFF";
      for (int k = 0; k < 4; ++k)
        for (char c : std::string(kCodes[k]))
          if (source_codes.find(c) == std::string::npos) others.push_back(c);
      EXPECT_EQ(Translate(source_codes + others, from, to), std::string(kCodes[to - 1]) + others);
    }
  }
}

TEST(TranslateUmlauts, ExamplesOfTheSets) {
  struct Case {
    std::string in;
    int from, to;
    std::string out;
  } cases[] = {
      {"\x84\x94\x81\xE1", 1, 3, "\xE4\xF6\xFC\xDF"},
      {"\x84\x94\x81\xE1", 1, 2, "{|}~"},
      {"a\x84\xE1\x9E", 1, 4, "a\x84\x9E\x9E"},  // only E1 changes
      {"a\x84\xE1\x9E", 4, 1, "a\x84\xE1\xE1"},  // only 9E changes
      {"C:\\AFU\\X {a|b}", 2, 1, "C:\x99" "AFU\x99X \x84" "a\x94" "b\x81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Translate(c.in, c.from, c.to), c.out);
  }
}

TEST(ConvertFileUmlauts, ConvertsInBlocksOf2048AndKeepsTheLength) {
  ScreenKit kit;
  std::string bytes(5000, 'x');
  for (size_t at : {size_t{0}, size_t{2047}, size_t{2048}, size_t{4096}, size_t{4999}}) bytes[at] = '\x81';
  kit.WriteHostFile("M.TXT", bytes);
  const std::vector<size_t> blocks = ConvertFileUmlauts(kit.fs, "C:\\M.TXT", 1, 3);
  EXPECT_EQ(blocks, (std::vector<size_t>{2048, 2048, 904}));
  std::string want = bytes;
  for (char& c : want)
    if (c == '\x81') c = '\xFC';
  EXPECT_EQ(kit.ReadHostFile("M.TXT"), want);
}

TEST(ConvertFileUmlauts, EmptyFileStaysEmpty) {
  ScreenKit kit;
  kit.WriteHostFile("E.TXT", "");
  EXPECT_TRUE(ConvertFileUmlauts(kit.fs, "C:\\E.TXT", 2, 1).empty());
  EXPECT_EQ(kit.ReadHostFile("E.TXT"), "");
  EXPECT_TRUE(kit.HostExists("E.TXT"));
}

TEST(ConvertFileUmlauts, MissingFileIsARunTimeError) {
  ScreenKit kit;
  try {
    ConvertFileUmlauts(kit.fs, "C:\\FEHLT.TXT", 1, 2);
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.kind, EndKind::kRunTimeError);
    EXPECT_EQ(end.error_number, 2);
  }
}

struct DialogRun {
  DialogRun(std::vector<int> keys, const std::string& name = "M.TXT")
      : kit(std::move(keys)), path("C:\\" + name) {
    kit.WriteHostFile(name, "Gr\x81\xE1" "e {x}");
    before = DumpText(kit.console.screen(), 0, 0, 79, 24);
    ConvertUmlauts(kit.ui, kit.fs, path);
    content = kit.ReadHostFile(name);
  }
  ScreenKit kit;
  PString path;
  std::string before;
  std::string content;
};

TEST(ConvertUmlauts, ConvertsOnJa) {
  DialogRun run({'i', '8', 'j'});
  EXPECT_EQ(run.content, "Gr\xFC\xDF" "e {x}");
  EXPECT_EQ(DumpText(run.kit.console.screen(), 0, 0, 79, 24), run.before);
  EXPECT_EQ(run.kit.ui.windows.Depth(), 0u);
}

TEST(ConvertUmlauts, CancelAndNeinLeaveTheFile) {
  struct Case {
    std::vector<int> keys;
    const char* note;
  } cases[] = {
      {{key::kEsc}, "Esc in the source list closes the dialog"},
      {{'i', '8', 'n'}, "Nein"},
      {{'i', '8', key::kEsc}, "Esc at the question"},
      {{'i', key::kEsc, key::kEsc}, "Esc in the target list goes back to the source list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    DialogRun run(c.keys);
    EXPECT_EQ(run.content, "Gr\x81\xE1" "e {x}");
    EXPECT_EQ(run.kit.ui.windows.Depth(), 0u);
  }
}

TEST(ConvertUmlauts, EscInTheTargetListReturnsToTheSourceList) {
  // Esc in the target list, then 7 Bit -> IBM from the source list again.
  DialogRun run({'i', key::kEsc, '7', 'i', 'j'});
  EXPECT_EQ(run.content, "Gr\x81\xE1" "e \x84x\x81");
  EXPECT_EQ(run.kit.Shots(), 5u);
}

TEST(ConvertUmlauts, DialogLayout) {
  DialogRun run({key::kEsc});
  const Screen& s = run.kit.Shot(0);
  // Window (5, 4)-(75, 20): window cell (x, y) is screen (x + 3, y + 2),
  // 0-based.
  auto at = [&s](int x, int y, size_t n) { return DumpText(s, x + 3, y + 2, x + 3 + static_cast<int>(n) - 1, y + 2); };
  EXPECT_EQ(at(5, 1, 21), " Umlautkonvertierung ");
  EXPECT_EQ(at(5, 3, 12), "Eingabedatei");
  EXPECT_EQ(at(30, 3, 12), "Ausgabedatei");
  EXPECT_EQ(at(5, 5, 3), "IBM");
  EXPECT_EQ(at(5, 6, 5), "7 Bit");
  EXPECT_EQ(at(30, 7, 9), "ISO 8 Bit");
  EXPECT_EQ(at(30, 8, 8), "Atari ST");
  EXPECT_EQ(at(25, 15, 20), "Start Konvertierung?");
  EXPECT_EQ(at(47, 15, 9), "Ja   Nein");
  // The path, centred on the frame's bottom line: (68 - 8) div 2 = 30.
  EXPECT_EQ(at(30, 17, 10), " C:\\M.TXT ");
  EXPECT_EQ(at(1, 17, 1), "\u255A");
}

TEST(ConvertUmlauts, LongPathFromColumnOneWithoutScrolling) {
  const std::string name = std::string(63, 'P') + ".TXT";  // path of 70 characters
  DialogRun run({key::kEsc}, name);
  ASSERT_EQ(run.path.size(), 70u);
  const Screen& s = run.kit.Shot(0);
  EXPECT_EQ(DumpText(s, 4, 19, 8, 19), " C:\\P");
  // Nothing scrolled: the top frame line and the heading are in place.
  EXPECT_EQ(DumpText(s, 4, 3, 4, 3), "\u2554");
  EXPECT_EQ(DumpText(s, 8, 5, 19, 5), "Eingabedatei");
  EXPECT_EQ(DumpText(s, 70, 19, 74, 19), "P.TXT");  // cut at the window edge
}

}  // namespace
}  // namespace velk
