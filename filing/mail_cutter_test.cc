#include "filing/mail_cutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace velk {
namespace {

// "From <call>" over "To <board>" over "Subj: <title>", the date on the
// line after; a prompt "ONE>" of its own.
HeaderDefinition One() {
  return {.Name = "ONE", .IdPattern = "From %s", .Prompts = {{0, "ONE>"}},
          .MatchLines = {{1, "To %s"}, {2, "Subj: "}},
          .TitleLine = 2, .TitlePattern = "Subj: %[^~]", .BoardLine = 1, .BoardPattern = "To %s",
          .SenderPattern = "From %s", .DateLine = 3, .DatePattern = "Date %s"};
}

// Any "From <call>" line: what ONE gives way to when its conditions fail.
HeaderDefinition Late() {
  return {.Name = "LATE", .IdPattern = "From %s", .Prompts = {}, .MatchLines = {}, .TitleLine = 1, .TitlePattern = "%[^~]",
          .BoardPattern = "From %s", .SenderPattern = "From %s", .DatePattern = "Date %s"};
}

// Recognised on line 0 by the line below it: "<board>" over "=== <title>
// ===" over "de <call> <date>".
HeaderDefinition Look() {
  return {.Name = "LOOK", .IdLine = 1, .IdPattern = "=== %s ===", .Prompts = {}, .MatchLines = {}, .TitleLine = 1, .TitlePattern = "=== %s",
          .BoardPattern = "%s", .SenderLine = 2, .SenderPattern = "de %s", .DateLine = 2,
          .DatePattern = "de %s %s"};
}

// "<call> de <board> BBS", the title below: led by a conversion.
HeaderDefinition Led() {
  return {.Name = "LED", .IdPattern = "%s de %s BBS", .Prompts = {}, .MatchLines = {}, .TitleLine = 1,
          .TitlePattern = "%[^~]", .BoardPattern = "%s de %s", .SenderPattern = "%s", .DatePattern = "Date %s"};
}

// "QQ<n> de <board>", the title below.
HeaderDefinition Qq() {
  return {.Name = "QQ", .IdPattern = "QQ%s de %s", .Prompts = {}, .MatchLines = {}, .TitleLine = 1,
          .TitlePattern = "%[^~]", .BoardPattern = "QQ%s de %s", .SenderPattern = "%s", .DatePattern = "Date %s"};
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

const char* EndName(MailEnd how) {
  switch (how) {
    case MailEnd::kPrompt: return "prompt";
    case MailEnd::kNextMail: return "next";
    case MailEnd::kEndOfFile: return "eof";
  }
  return "?";
}

// Every mail event as a line of text, and what was tried when it is the
// trace too; the mails of the boards in `full` are set aside.
struct RecordingSink : MailSink, CutTrace {
  void LineBegins() override { ++lines; }
  MailRoute MailBegins(const MailStart& m) override {
    events.push_back("begin " + std::to_string(m.line) + " " + m.definition->Name.str() + " " + m.board.str() +
                     "/" + m.title.str() + "/" + m.call.str() + "/" + m.date.str());
    EXPECT_EQ(m.definition, &definitions->HeaderTable[m.header]);
    return full.count(m.board.str()) != 0 ? MailRoute::kSetAside : MailRoute::kBoard;
  }
  void MailLine(const PString& line, int index) override {
    events.push_back(std::to_string(index) + "|" + line.str());
  }
  void MailEnds(int64_t line, MailEnd how) override {
    events.push_back("end " + std::to_string(line) + " " + EndName(how));
  }
  void SetAsidePromptLine(const PString& line) override { events.push_back("kept " + line.str()); }

  void PromptFits(int64_t line, int header, size_t prompt, bool ends_mail) override {
    Tried("fits", line, 'P', header, prompt, ends_mail ? " ends" : "");
  }
  void PromptMissed(int64_t line, int header, size_t prompt, const PString& text) override {
    Tried("missed", line, 'P', header, prompt, " " + text.str());
  }
  void HeaderMissed(int64_t line, size_t k, int match_line, const PString& text) override {
    Tried("missed", line, 'H', static_cast<int>(k), match_line, " " + text.str());
  }
  void Tried(const char* what, int64_t line, char kind, int table, size_t entry, const std::string& rest) {
    Tried(what, line, kind, table, static_cast<int>(entry), rest);
  }
  void Tried(const char* what, int64_t line, char kind, int table, int entry, const std::string& rest) {
    events.push_back(std::string(what) + " " + std::to_string(line) + " " + kind + std::to_string(table) + "." +
                     std::to_string(entry) + rest);
  }

  const Definitions* definitions = nullptr;
  std::set<std::string> full;
  std::vector<std::string> events;
  int lines = 0;
  int64_t lines_read = 0;  // as Cut gave it
};

// The capture's lines cut by a fresh cutter of the definitions: what its
// sink heard (with `traced`, what the cutter tried as well).  full: the
// boards whose mails are set aside.
RecordingSink CutLines(const Definitions& d, const Scanner& scanner, const std::vector<std::string>& capture,
                       bool traced = false, std::set<std::string> full = {}) {
  MailCutter cutter(d, scanner);
  const std::string text = Lines(capture);
  MemorySource src(text);
  LineReader reader(src);
  RecordingSink sink;
  sink.definitions = &d;
  sink.full = std::move(full);
  sink.lines_read = cutter.Cut(reader, sink, traced ? &sink : nullptr);
  return sink;
}

TEST(MailCutter, MailsRunFromTheirHeaderToAPromptTheNextHeaderOrTheEnd) {
  Definitions d;
  d.HeaderTable = {One(), Late(), Look()};
  d.PromptTable = {{0, "BBS>"}, {1, "BBS> %[^~]"}};
  struct Row {
    const char* note;
    std::vector<std::string> capture;
    std::vector<std::string> events;
  } rows[] = {
      {"from the header up to a prompt; lines outside mails are dropped",
       {"connected", "From QQ1AB", "To ALLE", "Subj: Hallo Welt", "Date 941224", "Text", "BBS>", "danach"},
       {"begin 2 ONE ALLE/Hallo Welt/QQ1AB/941224", "0|From QQ1AB", "1|To ALLE", "2|Subj: Hallo Welt",
        "3|Date 941224", "4|Text", "end 7 prompt"}},
      {"a header ends the mail before it; the last one takes the empty line after the capture",
       {"From A", "To X", "Subj: eins", "From B", "To Y", "Subj: zwei", "Text"},
       {"begin 1 ONE X/eins/A/", "0|From A", "1|To X", "2|Subj: eins", "end 4 next", "begin 4 ONE Y/zwei/B/",
        "0|From B", "1|To Y", "2|Subj: zwei", "3|Text", "4|", "end 9 eof"}},
      {"a header recognised on line 0 by the line below it",
       {"INFO", "=== Treffen ===", "de QQ5AB 24.12.94", "BBS>"},
       {"begin 1 LOOK INFO/Treffen/QQ5AB/24.12.94", "0|INFO", "1|=== Treffen ===", "2|de QQ5AB 24.12.94",
        "end 4 prompt"}},
      {"the first definition that fits wins; one whose further condition fails gives way",
       {"From A", "To X", "Subj: e", "From B", "To Y", "kein Betreff"},
       {"begin 1 ONE X/e/A/", "0|From A", "1|To X", "2|Subj: e", "end 4 next", "begin 4 LATE B/To Y/B/",
        "0|From B", "1|To Y", "2|kein Betreff", "3|", "end 8 eof"}},
      {"a prompt of mode 1 replaces its line, which then begins a mail",
       {"BBS> From A", "To X", "Subj: eins", "BBS>"},
       {"begin 1 ONE X/eins/A/", "0|From A", "1|To X", "2|Subj: eins", "end 4 prompt"}},
      {"a header's own prompt ends only the mails of that header",
       {"INFO", "=== T ===", "ONE>", "noch", "From A", "To X", "Subj: eins", "ONE>", "weg"},
       {"begin 1 LOOK INFO/T//", "0|INFO", "1|=== T ===", "2|ONE>", "3|noch", "end 5 next", "begin 5 ONE X/eins/A/",
        "0|From A", "1|To X", "2|Subj: eins", "end 8 prompt"}},
      {"set aside: the prompt line that ends it goes with it as it stood",
       {"From A", "To VOLL", "Subj: x", "Text", "BBS> weiter", "danach"},
       {"begin 1 ONE VOLL/x/A/", "0|From A", "1|To VOLL", "2|Subj: x", "3|Text", "end 5 prompt",
        "kept BBS> weiter"}},
      {"set aside: a prompt line that begins a mail of its own stays with that one",
       {"From A", "To VOLL", "Subj: x", "BBS> From B", "To ALLE", "Subj: y"},
       {"begin 1 ONE VOLL/x/A/", "0|From A", "1|To VOLL", "2|Subj: x", "end 4 prompt", "begin 4 ONE ALLE/y/B/",
        "0|From B", "1|To ALLE", "2|Subj: y", "3|", "end 8 eof"}},
      {"set aside: its header's own prompt ends it too",
       {"From A", "To VOLL", "Subj: x", "ONE> weg", "danach"},
       {"begin 1 ONE VOLL/x/A/", "0|From A", "1|To VOLL", "2|Subj: x", "end 4 prompt", "kept ONE> weg"}},
      {"set aside: ended by the next header, and at the end without the empty line",
       {"From A", "To ALLE", "Subj: x", "From B", "To VOLL", "Subj: y"},
       {"begin 1 ONE ALLE/x/A/", "0|From A", "1|To ALLE", "2|Subj: x", "end 4 next", "begin 4 ONE VOLL/y/B/",
        "0|From B", "1|To VOLL", "2|Subj: y", "end 8 eof"}},
      {"no header: nothing", {"BBS>", "Von A", "Subj: fehlt"}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    const RecordingSink sink = CutLines(d, Scanner(), r.capture, false, {"VOLL"});
    EXPECT_EQ(sink.lines_read, static_cast<int64_t>(r.capture.size()));
    EXPECT_EQ(sink.events, r.events);
    EXPECT_EQ(sink.lines, static_cast<int>(r.capture.size()) + 1) << "each line and the empty one after them";
  }
}

TEST(MailCutter, TheFirstDefinitionThatFitsWinsThoughItIsLedByAConversion) {
  Definitions d;
  // LOOK reads its Q pattern on the line below line 0, the others on line 0.
  d.HeaderTable = {Led(), Look(), Qq()};
  struct Row {
    const char* note;
    std::vector<std::string> capture;
    std::string begin;
  } rows[] = {
      {"LED and QQ fit: LED comes first", {"QQ1 de QQ2 BBS", "Titel"}, "begin 1 LED QQ2/Titel/QQ1/"},
      {"LOOK and QQ fit: LOOK comes first, though on another line", {"QQ1 de QQ2", "=== T ==="},
       "begin 1 LOOK QQ1/T//"},
      {"LED lacks BBS, LOOK its line", {"QQ1 de QQ2", "Titel"}, "begin 1 QQ QQ2/Titel/QQ1/"},
      {"LED's pieces are there, but it does not fit", {"x y de z BBS", "Titel"}, ""},
      {"the pieces of LED in the wrong order", {"x BBS de z", "Titel"}, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    const RecordingSink sink = CutLines(d, Scanner(), r.capture);
    EXPECT_EQ(sink.events.empty() ? "" : sink.events.front(), r.begin);
  }
}

TEST(MailCutter, ATraceHearsOfEveryDefinitionThatDidNotFitThoughTheIndexRuledItOut) {
  Definitions d;
  d.HeaderTable = {Led(), Look(), Qq()};
  auto cut = [&](bool traced) { return CutLines(d, Scanner(), {"QQ1 de QQ2", "Titel", "a b de c BBS"}, traced).events; };
  std::vector<std::string> misses, mails;
  for (const std::string& e : cut(true)) (e.starts_with("missed ") ? misses : mails).push_back(e);
  EXPECT_EQ(mails, cut(false)) << "the same mails either way";
  EXPECT_EQ(mails.front(), "begin 1 QQ QQ2/Titel/QQ1/");
  // Every definition on every line, the Q line it reads told, in table
  // order; on line 3 LED holds the pieces of its pattern and is scanned.
  EXPECT_EQ(misses, (std::vector<std::string>{
                        "missed 1 H0.-1 QQ1 de QQ2", "missed 1 H1.-1 Titel",
                        "missed 2 H0.-1 Titel", "missed 2 H1.-1 a b de c BBS", "missed 2 H2.-1 Titel",
                        "missed 3 H0.-1 a b de c BBS", "missed 3 H1.-1 ", "missed 3 H2.-1 a b de c BBS",
                        "missed 4 H0.-1 ", "missed 4 H1.-1 ", "missed 4 H2.-1 "}));
}

TEST(MailCutter, TellsEachPromptAndHeaderTriedInTheOrderTried) {
  Definitions d;
  d.HeaderTable = {One()};
  d.PromptTable = {{0, "BBS>"}};
  Scanner scanner;
  MailCutter cutter(d, scanner);
  RecordingSink sink;
  sink.definitions = &d;

  const std::string first = Lines({"From A", "To X", "Subj: s", "From B", "To Y", "ONE>", "ONE>"});
  MemorySource src(first);
  LineReader reader(src);
  cutter.Cut(reader, sink, &sink);
  const std::vector<std::string> want = {
      "missed 1 P-1.0 From A",
      // Further conditions are tried last first: both fit.
      "begin 1 ONE X/s/A/", "0|From A",
      "missed 2 P-1.0 To X", "missed 2 P0.0 To X", "missed 2 H0.-1 To X", "1|To X",
      "missed 3 P-1.0 Subj: s", "missed 3 P0.0 Subj: s", "missed 3 H0.-1 Subj: s", "2|Subj: s",
      // The last condition fails first; the one before is not tried.
      "missed 4 P-1.0 From B", "missed 4 P0.0 From B", "missed 4 H0.1 ONE>", "3|From B",
      "missed 5 P-1.0 To Y", "missed 5 P0.0 To Y", "missed 5 H0.-1 To Y", "4|To Y",
      "missed 6 P-1.0 ONE>", "fits 6 P0.0 ends", "end 6 prompt", "missed 6 H0.-1 ONE>",
      // The header's prompts are still tried after its mail ended.
      "missed 7 P-1.0 ONE>", "fits 7 P0.0", "missed 7 H0.-1 ONE>",
      "missed 8 P-1.0 ", "missed 8 P0.0 ", "missed 8 H0.-1 ",
  };
  EXPECT_EQ(sink.events, want);

  // The next capture starts afresh: no header has begun a mail in it, so
  // no header's prompts are tried.
  sink.events.clear();
  const std::string second = Lines({"ONE>"});
  MemorySource src2(second);
  LineReader reader2(src2);
  cutter.Cut(reader2, sink, &sink);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"missed 1 P-1.0 ONE>", "missed 1 H0.-1 ONE>",
                                                   "missed 2 P-1.0 ", "missed 2 H0.-1 "}));
}

TEST(MailCutter, EveryPromptThatFitsIsTriedAndModeOneFeedsTheNext) {
  // The PROMPTS block's prompts come before the header's; each sees the
  // line as the one before it left it.
  Definitions d;
  HeaderDefinition one = One();
  one.Prompts = {{1, "ONE> %[^~]"}, {0, "Rest"}};
  d.HeaderTable = {one};
  d.PromptTable = {{1, "BBS> %[^~]"}, {0, "ONE>"}};
  Scanner scanner;
  MailCutter cutter(d, scanner);
  RecordingSink sink;
  sink.definitions = &d;
  const std::string text = Lines({"From A", "To X", "Subj: s", "BBS> ONE> Rest"});
  MemorySource src(text);
  LineReader reader(src);
  cutter.Cut(reader, sink, &sink);
  std::vector<std::string> line4;
  for (const std::string& e : sink.events) {
    if (e.find(" 4 ") != std::string::npos) line4.push_back(e);
  }
  EXPECT_EQ(line4, (std::vector<std::string>{"fits 4 P-1.0 ends", "end 4 prompt", "fits 4 P-1.1", "fits 4 P0.0",
                                             "fits 4 P0.1", "missed 4 H0.-1 Rest"}));
}

// Prompts of every kind (led by a conversion, by the call macro, by a
// literal, with none at all) in one table: a trace hears of each on every
// line in table order, as the scanner alone decides it, each seeing the
// line as the prompts of mode 1 before it left it; a run without a trace
// cuts the same mails.
TEST(MailCutter, EveryPromptIsHeardInTableOrderAsTheScannerDecides) {
  Definitions d;
  d.HeaderTable = {Late()};
  d.PromptTable = {{0, "%s BBS>"}, {1, "%M de %[^>]> %[^~]"}, {0, "r %d"}, {0, "b"},
                   {1, "(3) %[^~]"}, {0, "%d"}, {0, "QQ0BOX>"}, {0, "%s de %s>"}};
  Scanner scanner;
  scanner.SetCallMacro("QQ1ABC");
  const std::vector<std::string> lines = {
      "From A", "x BBS>", "QQ1ABC de QQ0BOX> r 12", "QQ1ABC de QQ0BOX> From B", "text", "(3) QQ0BOX>",
      "(3) b", "", "b", "QQ0BOX>", "From C", "QQ9ZZZ de QQ0BOX>", "QQ1ABC de QQ0BOX>", "y BBS> r 1", "42",
  };
  std::vector<std::string> want;
  for (size_t n = 0; n <= lines.size(); ++n) {
    PString text = n < lines.size() ? PString(lines[n]) : PString();
    for (size_t i = 0; i < d.PromptTable.size(); ++i) {
      const PromptDefinition& p = d.PromptTable[i];
      const PString r = scanner.Scan(text.view(), p.Pattern.view());
      const std::string at = " " + std::to_string(n + 1) + " P-1." + std::to_string(i);
      if (!Matched(r)) {
        want.push_back("missed" + at + " " + text.str());
        continue;
      }
      want.push_back("fits" + at);
      if (p.Mode == 1) text = r;
    }
  }
  ASSERT_GT(std::count_if(want.begin(), want.end(), [](const std::string& e) { return e.starts_with("fits"); }), 9);

  const RecordingSink traced = CutLines(d, scanner, lines, true);
  std::vector<std::string> prompts;
  std::vector<std::string> mails;
  for (std::string e : traced.events) {
    if (e.find(" P-1.") != std::string::npos) {
      if (e.ends_with(" ends")) e.resize(e.size() - 5);
      prompts.push_back(e);
    } else if (e.find(" H0.") == std::string::npos) {
      mails.push_back(e);
    }
  }
  EXPECT_EQ(prompts, want);

  EXPECT_EQ(CutLines(d, scanner, lines).events, mails);
  // The header fits the line a prompt of mode 1 left.
  EXPECT_NE(std::find(mails.begin(), mails.end(), "begin 4 LATE B/text/B/"), mails.end());
}

}  // namespace
}  // namespace velk
