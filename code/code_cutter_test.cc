#include "code/code_cutter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/layouts.h"

namespace velk {
namespace {

using testing::SevenPlus;
using testing::Uuencode;

// Every event as a line of text.
struct RecordingSink : CodeSink {
  void BlockBegins(const CodeBlock& b) override {
    events.push_back("begin " + b.code->Name.str() + " " + b.name.str() + " " + std::to_string(b.part) + "/" +
                     std::to_string(b.total));
  }
  void BlockLine(const PString& line, int n) override { events.push_back(std::to_string(n) + " " + line.str()); }
  void BlockEnds(bool by_end_line) override { events.push_back(by_end_line ? "end line" : "cut"); }
  void LineBegins() override { ++lines; }
  std::vector<std::string> events;
  int lines = 0;
};

TEST(CutCodes, BlocksFromTheirHeadToTheirEndTheNextHeadOrTheEndOfTheLines) {
  const std::string text =
      "Hallo\r\n"
      " go_7+. 001 of 002 TEST.ZIP 0001\r\n"
      "daten1\r\n"
      " stop_7+. (TEST.P01)\r\n"
      "Gruss\r\n"
      "begin 644 BILD.GIF\r\n"
      "M123\r\n"
      "begin 644 ZWEI.GIF\r\n"
      "M456\r\n";
  struct Row {
    const char* note;
    int end_mode;
    std::vector<std::string> events;
  } rows[] = {
      {"end line is the block's last", 0,
       {"begin 7PLUS TEST 1/2", "1  go_7+. 001 of 002 TEST.ZIP 0001", "2 daten1", "3  stop_7+. (TEST.P01)", "end line",
        "begin UUENCODE BILD 0/0", "1 begin 644 BILD.GIF", "2 M123", "cut", "begin UUENCODE ZWEI 0/0",
        "1 begin 644 ZWEI.GIF", "2 M456", "3 ", "cut"}},
      {"end mode 1: the end line ends the block before it", 1,
       {"begin 7PLUS TEST 1/2", "1  go_7+. 001 of 002 TEST.ZIP 0001", "2 daten1", "end line", "3  stop_7+. (TEST.P01)",
        "begin UUENCODE BILD 0/0", "1 begin 644 BILD.GIF", "2 M123", "cut", "begin UUENCODE ZWEI 0/0",
        "1 begin 644 ZWEI.GIF", "2 M456", "3 ", "cut"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    const std::vector<CodeDefinition> codes = {SevenPlus(r.end_mode), Uuencode()};
    Scanner scanner;
    MemorySource src(text);
    LineReader reader(src);
    RecordingSink sink;
    CutCodes(reader, codes, scanner, sink);
    EXPECT_EQ(sink.events, r.events);
    EXPECT_EQ(sink.lines, 10) << "nine lines and the empty one after them";
  }
}

TEST(CutCodes, AHeadWithoutItsMatchLinesBeginsNoBlock) {
  const std::vector<CodeDefinition> codes = {Uuencode()};
  Scanner scanner;
  MemorySource src("begin 644 X.GIF\r\nkein M\r\nend\r\n");
  LineReader reader(src);
  RecordingSink sink;
  CutCodes(reader, codes, scanner, sink);
  EXPECT_EQ(sink.events, std::vector<std::string>{});
}

}  // namespace
}  // namespace velk
