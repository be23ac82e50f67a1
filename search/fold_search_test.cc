#include "search/fold_search.h"

#include <gtest/gtest.h>

#include <string>

namespace velk {
namespace {

// A scalar reference: the first i >= from where every byte folds equal.
size_t Reference(std::string_view text, std::string_view term, size_t from) {
  auto fold = [](char c) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
    switch (b) {
      case 0x84: return '\x8E';
      case 0x94: return '\x99';
      case 0x81: return '\x9A';
      case 0x82: return '\x90';
      case 0x86: return '\x8F';
      case 0x91: return '\x92';
      case 0x87: return '\x80';
      case 0xA4: return '\xA5';
      default: return c;
    }
  };
  for (size_t i = from; i + term.size() <= text.size(); ++i) {
    bool ok = true;
    for (size_t j = 0; ok && j < term.size(); ++j) ok = fold(text[i + j]) == fold(term[j]);
    if (ok) return i;
  }
  return std::string_view::npos;
}

TEST(FoldedFinder, CasesOfLettersAndUmlauts) {
  struct Row {
    const char* text;
    const char* term;
    size_t expected;
    const char* note;
  };
  const size_t npos = FoldedFinder::npos;
  const Row rows[] = {
      {"Treffen am Sonntag", "sonntag", 11, "lower term, mixed text"},
      {"TREFFEN AM SONNTAG", "Sonntag", 11, "upper text"},
      {"Gr\x81\xE1" "e aus M\x9Anchen", "M\x81NCHEN", 10, "\x9A in the text, \x81 in the term"},
      {"\x8E" "rger mit dem TNC", "\x84rger", 0, "\x8E and \x84 are one letter"},
      {"K\x94ln", "K\x99LN", 0, "\x94 and \x99"},
      {"caf\x82", "CAF\x90", 0, "\x82 and \x90"},
      {"Stra\xE1" "e", "STRASSE", npos, "\xE1 is no SS"},
      {"Aerger", "\x84rger", npos, "no transliteration"},
      {"XAAAB", "AAB", 2, "found after a partial match"},
      {"abc", "abcd", npos, "term longer than the text"},
      {"", "a", npos, "empty text"},
      {"xyz", "", 0, "empty term: everywhere"},
      {"ab\r\nAB", "b\r\na", 1, "line ends are ordinary bytes"},
      {"@@\x01\xFF", "\x01\xFF", 2, "control and high bytes as themselves"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    FoldedFinder f(r.term);
    EXPECT_EQ(f.Find(r.text), r.expected);
    EXPECT_EQ(f.In(r.text), r.expected != npos);
  }
}

// The vector blocks and the scalar tail meet at every offset: a term
// placed at each position of texts around the block size, found exactly
// where the reference finds it, also from a later start.
TEST(FoldedFinder, AgreesWithAScalarSearchAtEveryPosition) {
  const std::string terms[] = {"q", "Qx", "digipeater", "\x84rger \x9A" "ber", "e e", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"};
  for (const std::string& term : terms) {
    for (size_t len = 0; len < 110; len += 7) {
      for (size_t at = 0; at + term.size() <= len; ++at) {
        std::string text(len, 'e');
        for (size_t k = 0; k < len; k += 5) text[k] = ' ';
        std::string placed = term;
        for (char& c : placed) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        text.replace(at, placed.size(), placed);
        FoldedFinder f(term);
        for (size_t from : {size_t{0}, at, at + 1}) {
          SCOPED_TRACE(term + " len " + std::to_string(len) + " at " + std::to_string(at) + " from " +
                       std::to_string(from));
          ASSERT_EQ(f.Find(text, from), Reference(text, term, from));
        }
      }
    }
  }
}

TEST(FoldedFinder, FindsEveryOccurrenceInALongText) {
  std::string text;
  std::vector<size_t> expected;
  for (int i = 0; i < 2000; ++i) {
    if (i % 37 == 0) {
      expected.push_back(text.size());
      text += i % 2 ? "RELAIS" : "relais";
    }
    text += "Zeile mit allerlei Text ";
  }
  FoldedFinder f("Relais");
  std::vector<size_t> found;
  for (size_t at = f.Find(text); at != FoldedFinder::npos; at = f.Find(text, at + 1)) found.push_back(at);
  EXPECT_EQ(found, expected);
  EXPECT_EQ(f.Find(text, text.size()), FoldedFinder::npos);
  EXPECT_EQ(f.Find(text, text.size() + 5), FoldedFinder::npos);
}

}  // namespace
}  // namespace velk
