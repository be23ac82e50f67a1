// Tests of the configuration reader on small VELK.CFG texts.
#include "config/config_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/program_end.h"
#include "tests/temp_tree.h"
#include "tests/line_ends.h"

namespace velk {
namespace {

// A configuration read from text, with the end (if any) it caused.
struct ReadResult {
  Configuration config;
  Scanner scanner;
  std::optional<ProgramEnd> end;
  std::vector<std::string> fatal_texts;  // what reached the fatal callback
};

ReadResult Read(std::string_view text, HeapAccount* heap = nullptr,
                int64_t screen_bytes = 4000) {
  ReadResult r;
  ConfigReaderContext ctx;
  ctx.scanner = &r.scanner;
  ctx.heap = heap;
  ctx.screen_bytes = screen_bytes;
  ctx.fatal = [&r](const PString& t) { r.fatal_texts.push_back(t.str()); };
  try {
    ConfigReader reader(r.config, ctx);
    reader.ReadText(text);
  } catch (const ProgramEnd& e) {
    r.end = e;
  }
  return r;
}

// The fatal text a configuration ended with ("" when it did not end).
std::string FatalText(const ReadResult& r) {
  if (!r.end) return "";
  EXPECT_EQ(r.end->kind, EndKind::kFatal);
  EXPECT_EQ(r.end->exit_code, kExitFatal);
  EXPECT_EQ(r.fatal_texts.size(), 1u);
  return r.end->text;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// ---- single rules ------------------------------------------------------------

TEST(ParseOnOff, Table) {
  struct Case {
    const char* value;
    bool previous;
    bool expected;
  } cases[] = {
      {"OFF", true, false}, {"ON", false, true},  {"ONE", false, true},
      {"NONE", false, true}, {"on", false, true}, {"ONOFF", true, false},
      // Neither word: the field keeps what it had.
      {"", true, true},      {"", false, false},  {"JA", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("value '") + c.value + "'");
    EXPECT_EQ(ParseOnOff(c.value, c.previous), c.expected);
  }
}

TEST(ParseSeconds, DigitsOrThePreviousValue) {
  struct Case {
    const char* value;
    int32_t expected;
  } cases[] = {{"600", 600}, {" 0 ", 0}, {"86400", 86400}, {"999999999", 999999999},
               {"1000000000", 7}, {"-5", 7}, {"10 MIN", 7}, {"", 7}, {"1E3", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("value '") + c.value + "'");
    EXPECT_EQ(ParseSeconds(c.value, 7), c.expected);
  }
}

TEST(ColorNumber, NamesAndOthers) {
  const char* names[] = {"BLACK",    "BLUE",      "GREEN",      "CYAN",      "RED",
                         "MAGENTA",  "BROWN",     "LIGHTGRAY",  "DARKGRAY",  "LIGHTBLUE",
                         "LIGHTGREEN", "LIGHTCYAN", "LIGHTRED", "LIGHTMAGENTA", "YELLOW",
                         "WHITE"};
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(ColorNumber(names[i]), i);
  }
  EXPECT_EQ(ColorNumber("lightred"), 12);
  EXPECT_EQ(ColorNumber("ok"), 15);
  EXPECT_EQ(ColorNumber(""), 15);
  EXPECT_EQ(ColorNumber("RED "), 15);
}

TEST(QuotedText, FirstToLastQuote) {
  EXPECT_EQ(QuotedText("KEY \"abc\""), "abc");
  EXPECT_EQ(QuotedText("KEY \"a\"b\"c\" tail"), "a\"b\"c");
  EXPECT_EQ(QuotedText("KEY \"abc"), "");
  EXPECT_EQ(QuotedText("KEY abc"), "");
  EXPECT_EQ(QuotedText("\"\""), "");
}

// ---- keys ------------------------------------------------------------------

TEST(ConfigKeys, DefaultsWithOnlyComments) {
  ReadResult r = Read("# nothing\n# here\n");
  ASSERT_FALSE(r.end);
  Settings d;
  EXPECT_EQ(r.config.settings.MyCall, kPlaceholderCall);
  EXPECT_EQ(r.config.settings.GenPath, d.GenPath);
  EXPECT_EQ(r.config.settings.VideoMode, kModeAuto);  // the terminal's size
  EXPECT_TRUE(r.config.settings.UseMouse);
  EXPECT_EQ(r.config.colors.TextColor, 30);
}

// Names are set right behind a directory key: "C:\MAIL" once filed board
// ALLE into C:\MAILALLE.
TEST(ConfigKeys, DirectoryKeysGetTheirSeparator) {
  struct Row {
    const char* line;
    const char* gen_path;
  } rows[] = {
      {"GENPATH \"C:\\MAIL\"", "C:\\MAIL\\"},
      {"GENPATH \"C:\\MAIL\\\"", "C:\\MAIL\\"},
      {"GENPATH \"/srv/mail/\"", "/SRV/MAIL/"},
      {"GENPATH \"\"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    ReadResult r = Read(std::string("MYCALL \"QQ1ABC\"\r\n") + row.line + "\r\nQSOPATH \"D:\\QSO\"\r\n");
    ASSERT_FALSE(r.end);
    EXPECT_EQ(r.config.settings.GenPath, row.gen_path);
    EXPECT_EQ(r.config.settings.QsoPath, "D:\\QSO\\");
  }
}

TEST(ConfigKeys, EveryKey) {
  ReadResult r = Read(
      "MYCALL \"qq1abc\"\r\n"
      "INDEXPATH \"c:\\afu\\idx\\\"\r\n"
      "GENPATH \"D:\\MAIL\\\"\r\n"
      "QSOPATH \"D:\\QSO\\\"\r\n"
      "RESOLOUTION \"high\"\r\n"
      "CODEPATH \"D:\\CODE\\\"\r\n"
      "EDITORPROGRAM \"C:\\Bin\\edit.sh -n\"\r\n"
      "PRINTPROGRAM \"lpr\"\r\n"
      "PRINTPROGRAM-OPTIONS \"-P Lp1 -o Landscape\"\r\n"
      "BEEP \"OFF\"\r\n"
      "DELETE-A \"ON\"\r\n"
      "DELETE-X \"on\"\r\n"
      "DELETE-M \"ONE\"\r\n"
      "MOUSE \"OFF\"\r\n"
      "MONITORMYCALLEXCLUDE \"ON\"\r\n"
      "MONITORIDLETIME \"90\"\r\n");
  ASSERT_FALSE(r.end);
  const Settings& s = r.config.settings;
  EXPECT_EQ(s.MyCall, "QQ1ABC");
  EXPECT_EQ(r.scanner.CallMacro, "QQ1ABC");
  EXPECT_EQ(s.IndexPath, "C:\\AFU\\IDX\\");
  EXPECT_EQ(s.GenPath, "D:\\MAIL\\");
  EXPECT_EQ(s.QsoPath, "D:\\QSO\\");
  EXPECT_EQ(s.VideoMode, 259);
  EXPECT_EQ(s.CodePath, "D:\\CODE\\");
  // Host programs and their options keep their case; every other value
  // is upper-cased.
  EXPECT_EQ(s.EditorProgram, "C:\\Bin\\edit.sh -n");
  EXPECT_EQ(s.PrintProgram, "lpr");
  EXPECT_EQ(s.PrintProgramOptions, "-P Lp1 -o Landscape");
  EXPECT_FALSE(s.BeepOn);
  EXPECT_TRUE(s.DeleteA);
  EXPECT_TRUE(s.DeleteX);
  EXPECT_TRUE(s.DeleteM);
  EXPECT_FALSE(s.UseMouse);
  EXPECT_TRUE(s.ExcludeMyCall);
  EXPECT_EQ(s.MonitorIdleTime, 90);
  EXPECT_FALSE(s.Quit);
}

TEST(ConfigKeys, KeyLineShapes) {
  struct Case {
    const char* text;
    const char* my_call;
    const char* call_macro;
    const char* note;
  } cases[] = {
      {"mycall \"qq1abc\"", "QQ1ABC", "QQ1ABC", "key and value upper-cased"},
      {"MYCALL=\"QQ1ABC\"", "QQ0ZZ", "", "no blank after the key: empty key"},
      {"MYCALL= \"QQ1ABC\"", "QQ0ZZ", "", "key MYCALL= is unknown"},
      {" MYCALL \"QQ1ABC\"", "QQ0ZZ", "", "indented: empty key"},
      {"MYCALL \"QQ1ABC-15\"", "QQ1ABC", "QQ1ABC-15", "call cut to 6, macro whole"},
      {"MYCALL QQ1ABC", "", "", "no quotes: empty value"},
      {"MYCALL \"QQ1ABC", "", "", "one quote: empty value"},
      {"MYCALL \"QQ1ABC\"\nMYCALL \"QQ2XYZ\"", "QQ2XYZ", "QQ2XYZ", "last one wins"},
      {"MYCALL \"qq0zz\"", "QQ0ZZ", "QQ0ZZ", "placeholder in any case"},
      {"MYCALL \"A\"B\"C\"", "A\"B\"C", "A\"B\"C", "first to last quote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    ReadResult r = Read(c.text);
    ASSERT_FALSE(r.end);
    EXPECT_EQ(r.config.settings.MyCall, c.my_call);
    EXPECT_EQ(r.scanner.CallMacro, c.call_macro);
  }
}

TEST(ConfigKeys, CapacitiesCut) {
  const std::string seventy = std::string(69, 'A') + "\\";
  std::string long_value(300, 'B');
  ReadResult r = Read("GENPATH \"" + seventy + "\"\nQSOPATH \"" + seventy + "\"\nINDEXPATH \"" +
                      long_value + "\"\n");
  ASSERT_FALSE(r.end);
  EXPECT_EQ(r.config.settings.GenPath.str(), seventy) << "a directory path is not cut";
  EXPECT_EQ(r.config.settings.QsoPath.str(), seventy) << "a QSO path is never cut";
  // The line itself is cut to 255 characters, the closing quote with it:
  // one quote is left, so the value is empty.
  EXPECT_EQ(r.config.settings.IndexPath, "");
}

TEST(ConfigKeys, Resolution) {
  struct Case {
    const char* text;
    int mode;
  } cases[] = {
      {"RESOLOUTION \"high\"", 259}, {"RESOLOUTION \"HIGH\"", 259}, {"RESOLOUTION \"LOW\"", 3},
      {"RESOLOUTION \"AUTO\"", kModeAuto}, {"RESOLOUTION \"auto\"", kModeAuto}, {"RESOLOUTION \"AUTOX\"", 3},
      {"RESOLOUTION \"HIGHER\"", 3}, {"RESOLOUTION ", 3}, {"RESOLOUTION \"\"", 3},
      {"RESOLOUTION", 259},  // no blank: no key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(std::string("RESOLOUTION \"HIGH\"\n") + c.text).config.settings.VideoMode,
              c.mode);
  }
}

TEST(ConfigKeys, LineEnds) {
  // CR LF, lone CR, lone LF, and a last line without an end.
  ReadResult r = Read("BEEP \"OFF\"\rMOUSE \"OFF\"\nDELETE-A \"ON\"\r\nDELETE-M \"ON\"");
  EXPECT_FALSE(r.config.settings.BeepOn);
  EXPECT_FALSE(r.config.settings.UseMouse);
  EXPECT_TRUE(r.config.settings.DeleteA);
  EXPECT_TRUE(r.config.settings.DeleteM);
  // Ctrl-Z ends a DOS text file.
  ReadResult z = Read("BEEP \"OFF\"\r\n\x1AMOUSE \"OFF\"\r\n");
  EXPECT_FALSE(z.config.settings.BeepOn);
  EXPECT_TRUE(z.config.settings.UseMouse);
  // A Ctrl-Z inside a line: the line before it counts, nothing after it.
  ReadResult in = Read("MOUSE \"OFF\"\x1A\nBEEP \"OFF\"\n");
  EXPECT_FALSE(in.config.settings.UseMouse);
  EXPECT_TRUE(in.config.settings.BeepOn);
  // ... also in the skipped rest of an over-long line.
  ReadResult rest = Read("MOUSE \"OFF\"" + std::string(300, ' ') + "\x1A\nBEEP \"OFF\"\n");
  EXPECT_FALSE(rest.config.settings.UseMouse);
  EXPECT_TRUE(rest.config.settings.BeepOn);
}

// What a configuration holds, as one text to compare.
std::string Describe(const Configuration& c) {
  const Settings& s = c.settings;
  std::string d = s.MyCall.str() + "|" + s.GenPath.str() + "|" + s.IndexPath.str() + "|" +
                  std::to_string(s.BeepOn) + std::to_string(s.DeleteX) + "|" +
                  std::to_string(c.colors.TextColor) + "|" + c.months[3].str() + "\n";
  for (const PromptDefinition& p : c.definitions.PromptTable) d += "P" + std::to_string(p.Mode) + p.Pattern.str() + "\n";
  for (const HeaderDefinition& h : c.definitions.HeaderTable) {
    d += "H " + h.Name.str() + "|" + h.IdPattern.str() + "|" + h.BoardPattern.str() + "|" + h.TitlePattern.str() + "|" +
         std::to_string(h.TitleLine) + std::to_string(h.DateForm) + std::to_string(h.ShowLines) + "\n";
    for (const LinePattern& m : h.MatchLines) d += " " + std::to_string(m.Line) + m.Pattern.str() + "\n";
    for (const PromptDefinition& p : h.Prompts) d += " P" + p.Pattern.str() + "\n";
  }
  for (const CodeDefinition& k : c.definitions.CodeTable) {
    d += "C " + k.Name.str() + "|" + k.IdPattern.str() + "|" + k.SingleTemplate.str() + "|" + k.EndPattern.str() + "\n";
  }
  return d;
}

// A VELK.CFG saved with LF alone, with CR alone or with the line ends mixed
// configures the same as its CR LF copy.
TEST(ConfigKeys, EveryLineEndFormReadsTheSame) {
  const std::string crlf =
      "# Beispiel\r\nMYCALL \"QQ1ABC\"\r\nGENPATH \"C:\\MAIL\\\"\r\nBEEP \"OFF\"\r\nDELETE-X \"ON\"\r\n\r\n"
      "COLORS\r\n{\r\nTEXTFOREGROUND = YELLOW\r\n}\r\nMONTHS\r\n{\r\n3 \"MAR M\x84R\"\r\n}\r\n"
      "PROMPTS\r\n{\r\nP00 \"%M de %[^>]>\"\r\nP01 \"QQ0PBX> %[^~]\"\r\n}\r\n"
      "HEADER NORDBOX\r\n{\r\nQ00 \"%s > %s %s %s %s Zeilen\"\r\nB00 \"%s > %s\"\r\nN01 \"Titel: %[^~]\"\r\n"
      "H01 \"Titel: \"\r\nP00 \"QQ0BOX>\"\r\nT00\r\nL01\r\n}\r\n"
      "CODE 7PLUS\r\n{\r\nQ00 \" go_7+. \"\r\n1 \"%s.7PL\"\r\nE \" stop_7+.\"\r\n}\r\nMOUSE \"OFF\"";
  const std::string expected = Describe(Read(crlf).config);
  EXPECT_NE(expected.find("H NORDBOX|%s > %s %s %s %s Zeilen|%s > %s|Titel: %[^~]|101\n 1Titel: \n PQQ0BOX>\n"),
            std::string::npos)
      << expected;
  for (const testing::LineEndForm& form : testing::LineEndForms(crlf)) {
    SCOPED_TRACE(form.name);
    const ReadResult r = Read(form.bytes);
    EXPECT_FALSE(r.end);
    EXPECT_EQ(Describe(r.config), expected);
    EXPECT_FALSE(r.config.settings.UseMouse);  // the last line, without an end
  }
}

TEST(ConfigKeys, LongLineRestSkipped) {
  // The rest of a line over 255 characters is skipped, not read as a line.
  std::string line = "# " + std::string(300, 'x') + " MYCALL \"QQ1ABC\"";
  ReadResult r = Read(line + "\nBEEP \"OFF\"\n");
  EXPECT_EQ(r.config.settings.MyCall, kPlaceholderCall);
  EXPECT_FALSE(r.config.settings.BeepOn);
  std::string key_line = "MYCALL \"QQ1ABC\"" + std::string(300, ' ') + "\nMOUSE \"OFF\"";
  ReadResult k = Read(key_line);
  EXPECT_EQ(k.config.settings.MyCall, "QQ1ABC");
  EXPECT_FALSE(k.config.settings.UseMouse);
}

// ---- blocks ----------------------------------------------------------------

TEST(ConfigBlocks, Colors) {
  ReadResult r = Read(
      "COLORS\n{\n"
      "TEXTFOREGROUND = LIGHTGREEN\n"
      "ERRORBACKGROUND = LIGHTRED\n"
      "statusforeground x black\n"
      "CURSOUMARKEDTEXTFOREGROUND = WHITE\n"
      "CURSORMARKEDTEXTBACKGROUND = BLUE\n"
      "WINDOWBORDERFOREGROUND LIGHTGREEN\n"
      "CURSORMARKEDTEXTFOREGROUND = BLACK\n"
      "}\n");
  ASSERT_FALSE(r.end);
  EXPECT_EQ(r.config.colors.TextColor, 0x1A);       // background 1 kept
  EXPECT_EQ(r.config.colors.ErrorColor, 0xCD);      // top bit set
  EXPECT_EQ(r.config.colors.StatusColor, 0x30);     // 59 = 0x3B -> fg 0
  EXPECT_EQ(r.config.colors.CursorMarkedTextColor, 0x1F);  // 74 = 0x4A
  // Two words: the scan gives "ok", which is no colour: 15.
  EXPECT_EQ(r.config.colors.WindowBorderColor, 0x3F);  // 50 = 0x32
  // The misspelt key alone names the foreground; the regular spelling is
  // no key (it left the attribute at 0x1F above).
}

TEST(ConfigBlocks, Months) {
  ReadResult r = Read(
      "MONTHS\n{\n"
      "1 \"jan\"\n"
      "5 \"mai may\"\n"
      "  12 \"dez dec\"\n"
      "0 \"null\"\n"
      "13 \"dreizehn\"\n"
      "x \"no\"\n"
      "}\n");
  ASSERT_FALSE(r.end);
  EXPECT_EQ(r.config.months[1], "JAN");
  EXPECT_EQ(r.config.months[5], "MAI MAY");
  EXPECT_EQ(r.config.months[12], "DEZ DEC");
  EXPECT_EQ(r.config.months[0], "");
  for (int m : {2, 3, 4, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(r.config.months[m], "");
}

TEST(ConfigBlocks, HeaderLineRules) {
  struct Case {
    const char* text;
    bool colors_read;  // whether the COLORS line took effect
    bool key_read;     // whether the MYCALL line inside took effect
    const char* note;
  } cases[] = {
      {"COLORS\n{\nTEXTFOREGROUND = RED\nMYCALL \"QQ1ABC\"\n}\n", true, false, "plain block"},
      {"COLORS\n# a comment\n{\nTEXTFOREGROUND = RED\n}\n", true, false,
       "comment between keyword and {"},
      {"COLORS\n\n{\nTEXTFOREGROUND = RED\nMYCALL \"QQ1ABC\"\n}\n", false, true,
       "empty line before {: key lines"},
      {"COLORS\n   \n{\nTEXTFOREGROUND = RED\nMYCALL \"QQ1ABC\"\n}\n", false, false,
       "blank line before {: a block of no name"},
      {"colors extra words\n{\nTEXTFOREGROUND = RED\n}\n", true, false, "keyword in any case"},
      {"COLORS\n { \nTEXTFOREGROUND = RED\nMYCALL \"QQ1ABC\"\n", false, true,
       "brace with blanks is an ordinary line"},
      {"COLORS\n{\nTEXTFOREGROUND = RED\n}\nMYCALL \"QQ1ABC\"\n", true, true, "key after the block"},
      {"COLORS\n{\nTEXTFOREGROUND = RED\nMYCALL \"QQ1ABC\"\n", true, false, "missing }"},
      {"FOO\n{\nMYCALL \"QQ1ABC\"\nTEXTFOREGROUND = RED\n}\n", false, false, "unknown block"},
      {"{\nMYCALL \"QQ1ABC\"\n}\n", false, true, "{ as the first line opens nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    ReadResult r = Read(c.text);
    ASSERT_FALSE(r.end);
    EXPECT_EQ(r.config.colors.TextColor == 0x14, c.colors_read);
    EXPECT_EQ(r.config.settings.MyCall == "QQ1ABC", c.key_read);
  }
}

TEST(ConfigBlocks, CommentIsNotPreviousLine) {
  // The comment right before "{" does not become the block header.
  ReadResult r = Read("MONTHS\n#c\n#d\n{\n3 \"mar\"\n}\n");
  EXPECT_EQ(r.config.months[3], "MAR");
}

// ---- definitions -------------------------------------------------------------

TEST(ConfigDefinitions, Prompts) {
  ReadResult r = Read(
      "PROMPTS\n{\n"
      "P00\"de %M>\"\n"
      "p01 \"(%s) >\"\n"
      " P00 \"indented\"\n"
      "X00 \"other\"\n"
      "P-1 \"negative\"\n"
      "P\n"
      "}\n");
  ASSERT_FALSE(r.end);
  const auto& t = r.config.definitions.PromptTable;
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].Mode, 0);
  EXPECT_EQ(t[0].Pattern, "de %M>");
  EXPECT_EQ(t[1].Mode, 1);
  EXPECT_EQ(t[1].Pattern, "(%s) >");
  EXPECT_EQ(t[2].Mode, 0);  // negative mode counts as 0
  EXPECT_EQ(t[2].Pattern, "negative");
  EXPECT_EQ(t[3].Pattern, "");
}

TEST(ConfigDefinitions, Header) {
  ReadResult r = Read(
      "HEADER NordBBS system\n{\n"
      "Q00 \"From: %s\"\n"
      "h01 \"To: %s\"\n"
      "H02 \"Subj\"\n"
      "P01 \"=>\"\n"
      "L03\n"
      "N02 \"Subject: %[^~]\"\n"
      "B 1 \"To: %s\"\n"
      "D04 \"Date: %s\"\n"
      "T01\n"
      "Q1 \"Id\"\n"
      "Z99 \"ignored\"\n"
      "}\n"
      "HEADER\n{\nS05 \"fm %s\"\n}\n"
      "HEADER  Two\n{\n}\n");
  ASSERT_FALSE(r.end);
  const auto& t = r.config.definitions.HeaderTable;
  ASSERT_EQ(t.size(), 3u);
  const HeaderDefinition& h = t[0];
  EXPECT_EQ(h.Name, "NordBBS system");
  EXPECT_EQ(h.IdLine, 0);  // "1 " is no number: 0
  EXPECT_EQ(h.IdPattern, "Id");
  ASSERT_EQ(h.MatchCount(), 2);
  EXPECT_EQ(h.MatchLines[0].Line, 1);
  EXPECT_EQ(h.MatchLines[0].Pattern, "To: %s");
  EXPECT_EQ(h.MatchLines[1].Line, 2);
  ASSERT_EQ(h.PromptCount(), 1);
  EXPECT_EQ(h.Prompts[0].Mode, 1);
  EXPECT_EQ(h.Prompts[0].Pattern, "=>");
  EXPECT_EQ(h.ShowLines, 3);
  EXPECT_EQ(h.TitleLine, 2);
  EXPECT_EQ(h.TitlePattern, "Subject: %[^~]");
  EXPECT_EQ(h.BoardLine, 1);
  EXPECT_EQ(h.DateLine, 4);
  EXPECT_EQ(h.DateForm, 1);
  EXPECT_EQ(h.SenderLine, 0);
  EXPECT_EQ(h.SenderPattern, "");
  EXPECT_EQ(t[1].Name, "");
  EXPECT_EQ(t[1].SenderLine, 5);
  EXPECT_EQ(t[1].SenderPattern, "fm %s");
  EXPECT_EQ(t[2].Name, " Two");
}

TEST(ConfigDefinitions, NumberField) {
  struct Case {
    const char* line;
    int expected;
  } cases[] = {
      {"Q01 \"x\"", 1}, {"Q 1 \"x\"", 1}, {"Q1 \"x\"", 0}, {"Q1", 1},  {"Q", 0},
      {"Q12 \"x\"", 12}, {"Q-1 \"x\"", -1}, {"Q99", 99}, {"Qab", 0}, {"Q$F \"x\"", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ReadResult r = Read(std::string("HEADER X\n{\n") + c.line + "\n}\n");
    ASSERT_EQ(r.config.definitions.HeaderTable.size(), 1u);
    EXPECT_EQ(r.config.definitions.HeaderTable[0].IdLine, c.expected);
  }
}

TEST(ConfigDefinitions, PatternCutTo80AndKeepsQuotes) {
  std::string pat(100, 'p');
  ReadResult r = Read("HEADER X\n{\nQ00 \"" + pat + "\"\nN00 \"a \"quoted\" b\"\n}\n");
  const HeaderDefinition& h = r.config.definitions.HeaderTable.at(0);
  EXPECT_EQ(h.IdPattern.str(), std::string(80, 'p'));
  EXPECT_EQ(h.TitlePattern, "a \"quoted\" b");
}

TEST(ConfigDefinitions, Code) {
  ReadResult r = Read(
      "CODE 7PLUS\n{\n"
      "Q00 \" go_7+. %s\"\n"
      "F01 \"f1\"\n"
      "f02 \"f2\"\n"
      "L02\n"
      "I01\n"
      "T01\n"
      "N00 \"name %s\"\n"
      "P00 \"part %d\"\n"
      "O00 \"of %d\"\n"
      "1 \"%s.7PL\"\n"
      "2 \"%s.P%2X\"\n"
      "E00 \" stop_7+.\"\n"
      "}\n");
  ASSERT_FALSE(r.end);
  const CodeDefinition& c = r.config.definitions.CodeTable.at(0);
  EXPECT_EQ(c.Name, "7PLUS");
  EXPECT_EQ(c.IdPattern, " go_7+. %s");
  ASSERT_EQ(c.MatchCount(), 2);
  EXPECT_EQ(c.MatchLines[1].Line, 2);
  EXPECT_EQ(c.ShowLines, 2);
  EXPECT_EQ(c.Increment, 1);
  EXPECT_EQ(c.EndMode, 1);
  EXPECT_EQ(c.NamePattern, "name %s");
  EXPECT_EQ(c.PartPattern, "part %d");
  EXPECT_EQ(c.TotalPattern, "of %d");
  EXPECT_EQ(c.SingleTemplate, "%s.7PL");
  EXPECT_EQ(c.MultiTemplate, "%s.P%2X");
  EXPECT_EQ(c.EndPattern, " stop_7+.");
}

// ---- limits ------------------------------------------------------------------

TEST(ConfigLimits, ExactMessages) {
  struct Case {
    std::string text;
    std::string message;
    const char* note;
  } cases[] = {
      {"PROMPTS\n{\n" + Repeat("P00 \"x\"\n", 51) + "}\n", "zu viele Prompts!  50 maximal!",
       "51st prompt"},
      {Repeat("HEADER H\n{\n}\n", 51), "zu viele BBS-Header!  50 maximal!", "51st header"},
      {"HEADER H\n{\n" + Repeat("H00 \"x\"\n", 11) + "}\n",
       "zu viele Header-Definitionen!  10 maximal!", "11th H line"},
      {"HEADER H\n{\n" + Repeat("P00 \"x\"\n", 11) + "}\n",
       "zu viele Prompt-Definitionen!  10 maximal!", "11th P line of a header"},
      {Repeat("CODE C\n{\n}\n", 26), "zu viele Code-Definitionen  maximal 25", "26th CODE"},
      {"CODE C\n{\n" + Repeat("F00 \"x\"\n", 5) + "}\n",
       "zu viele Code-Header-Definitionen!  4 maximal!", "5th F line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(FatalText(Read(c.text)), c.message);
  }
}

TEST(ConfigLimits, AtTheLimitIsAccepted) {
  ReadResult r = Read("PROMPTS\n{\n" + Repeat("P00 \"x\"\n", 50) + "}\n" +
                      Repeat("HEADER H\n{\n" + Repeat("H00 \"x\"\n", 10) +
                                 Repeat("P00 \"x\"\n", 10) + "}\n",
                             50) +
                      Repeat("CODE C\n{\n" + Repeat("F00 \"x\"\n", 4) + "}\n", 25));
  ASSERT_FALSE(r.end);
  EXPECT_EQ(r.config.definitions.PromptTable.size(), 50u);
  EXPECT_EQ(r.config.definitions.HeaderTable.size(), 50u);
  EXPECT_EQ(r.config.definitions.CodeTable.size(), 25u);
  EXPECT_EQ(r.config.definitions.HeaderTable[49].MatchCount(), 10);
  EXPECT_EQ(r.config.definitions.CodeTable[24].MatchCount(), 4);
}

TEST(ConfigLimits, FatalCallbackThatReturnsStillEnds) {
  // The reader never goes on after a fatal message.
  ReadResult r = Read(Repeat("CODE C\n{\n}\n", 27));
  ASSERT_TRUE(r.end);
  EXPECT_EQ(r.fatal_texts.size(), 1u);
  EXPECT_EQ(r.config.definitions.CodeTable.size(), 25u);
}

// ---- robustness ------------------------------------------------------------

TEST(ConfigRobustness, BinaryNulAndLongLines) {
  std::string junk;
  for (int i = 0; i < 4096; ++i) {
    char c = static_cast<char>((i * 7919) & 0xFF);
    if (c != 26) junk.push_back(c);  // Ctrl-Z would end the file
  }
  std::string nul_line = std::string("MYCALL \"QQ\0" "1\"", 13);
  std::string text = nul_line + "\n" + "HEADER\n{\n" + std::string(1000, '"') + "\nQ" +
                     std::string(5000, 'z') + "\n" + junk;
  ReadResult r = Read(text);
  // Nothing crashes; the NUL is an ordinary byte of the value.
  EXPECT_FALSE(r.end);
  EXPECT_EQ(r.config.settings.MyCall.view(), std::string_view("QQ\0" "1", 4));
  ASSERT_FALSE(r.config.definitions.HeaderTable.empty());
}

TEST(ConfigRobustness, EveryPrefixOfAFile) {
  const std::string text =
      "MYCALL \"QQ1ABC\"\r\nCOLORS\r\n{\r\nTEXTFOREGROUND = RED\r\n}\r\n"
      "HEADER B\r\n{\r\nQ00 \"x\"\r\nH01 \"y\"\r\n}\r\nCODE C\r\n{\r\nF00 \"z\"\r\n}\r\n";
  for (size_t n = 0; n <= text.size(); ++n) {
    ReadResult r = Read(text.substr(0, n));
    EXPECT_FALSE(r.end);
  }
}

TEST(ConfigRobustness, ReadInSmallBlocksReadsTheSame) {
  // A file comes in blocks; a line (or a CR LF) may be cut between them.
  const std::string text =
      "MYCALL \"QQ1ABC\"\r\nMONTHS\r\n{\r\n1 \"JAN\"\r\n\r\n2 \"FEB\"\n}\rHEADER B\r\n{\r\n"
      "Q00 \"x\"\r\nH01 \"" + std::string(300, 'y') + "\"\r\n}\r\nBEEP \"OFF\"";
  ReadResult whole = Read(text);
  for (size_t block : {260u, 261u, 262u, 300u, 517u}) {
    SCOPED_TRACE(block);
    Configuration config;
    Scanner scanner;
    ConfigReaderContext ctx;
    ctx.scanner = &scanner;
    ConfigReader reader(config, ctx);
    MemorySource source(text);
    LineReader lines(source, 0, block);
    reader.ReadLines(lines);
    EXPECT_EQ(config.settings.MyCall, whole.config.settings.MyCall);
    EXPECT_EQ(config.settings.BeepOn, whole.config.settings.BeepOn);
    EXPECT_EQ(config.months[1], "JAN");
    EXPECT_EQ(config.months[2], "FEB");
    ASSERT_EQ(config.definitions.HeaderTable.size(), 1u);
    ASSERT_EQ(config.definitions.HeaderTable[0].MatchCount(), 1);
    // The H line is cut to 255 characters: its closing quote is gone.
    EXPECT_EQ(config.definitions.HeaderTable[0].MatchLines[0].Pattern, "");
  }
  EXPECT_FALSE(whole.config.settings.BeepOn);
}

// ---- memory ------------------------------------------------------------------

TEST(ConfigMemory, Messages) {
  struct Case {
    std::string text;
    std::string message;
    int64_t heap_bytes;  // total less the reserve is one byte short of two screens
  } cases[] = {
      {"PROMPTS\n{\nP00 \"x\"\n}\n", "zu wenig Speicherplatz f\x81r so viele Prompts", 8199},
      {"HEADER H\n{\n}\n", "zu wenig Speicherplatz f\x81r 1 Header", 8199},
      {"CODE C\n{\n}\n", "kein Speicherplatz f\x81r so viele Code-Definitionen", 8003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    HeapAccount heap(c.heap_bytes);
    EXPECT_EQ(FatalText(Read(c.text, &heap, 4000)), c.message);
  }
}

TEST(ConfigMemory, HeaderNumberInMessage) {
  // Room for the first header (and its bytes), not for the second.
  HeapAccount heap(8000 + 200 + kHeaderDefinitionBytes - 1);
  ReadResult r = Read("HEADER A\n{\n}\nHEADER B\n{\n}\n", &heap, 4000);
  EXPECT_EQ(FatalText(r), "zu wenig Speicherplatz f\x81r 2 Header");
  EXPECT_EQ(r.config.definitions.HeaderTable.size(), 1u);
}

TEST(ConfigMemory, LargestBlockMessages) {
  struct Case {
    std::string lines;
    std::string message;
  } cases[] = {
      {"HEADER H\n{\nH00 \"x\"\n}\n", "nicht gen\x81gend Speicherplatz f\x81r Header-Definitionen"},
      {"HEADER H\n{\nP00 \"x\"\n}\n",
       "nicht gen\x81gend Speicherplatz f\x81r Prompts beim Box-Header"},
      {"CODE C\n{\nF00 \"x\"\n}\n", "nicht gen\x81gend Speicherplatz f\x81r Code-Header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The definition itself fits (total - 200 >= 2 screens); after it, the
    // largest block less 4 is short of two screens.
    HeapAccount heap(8200);
    EXPECT_EQ(FatalText(Read(c.lines, &heap, 4000)), c.message);
  }
}

TEST(ConfigMemory, EnoughMemoryAndTablesCounted) {
  HeapAccount heap(1 << 20);
  int64_t before = heap.FreeBytes();
  ReadResult r = Read("PROMPTS\n{\nP00 \"x\"\n}\nHEADER H\n{\nH00 \"x\"\n}\n", &heap, 4000);
  ASSERT_FALSE(r.end);
  EXPECT_EQ(before - heap.FreeBytes(),
            kPromptDefinitionBytes + kHeaderDefinitionBytes + kLinePatternBytes);
}

// ---- files -------------------------------------------------------------------

class ConfigFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tree_.path().empty()); }
  // Makes a directory (and its parents) below the tree; gives its path.
  std::string Dir(const std::string& rel) {
    tree_.Dir(rel);
    return tree_.At(rel);
  }
  void Write(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
  }
  velk::testing::TempTree tree_;
};

TEST_F(ConfigFiles, SearchDirectories) {
  struct Case {
    Environment env;
    std::vector<std::string> dirs;
    const char* note;
  } cases[] = {
      {{}, {"/opt/velk", "."}, "nothing set"},
      {{{"VELK_HOME", "/h"}, {"HOME", "/home/u"}}, {"/h", "/home/u/.config/velk", "."},
       "VELK_HOME in place of the executable's directory"},
      {{{"VELK_HOME", ""}, {"HOME", "/home/u"}}, {"/opt/velk", "/home/u/.config/velk", "."},
       "empty VELK_HOME counts as unset"},
      {{{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/home/u"}}, {"/opt/velk", "/x/velk", "."},
       "XDG_CONFIG_HOME"},
      {{{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/home/u"}},
       {"/opt/velk", "/home/u/.config/velk", "."}, "relative XDG_CONFIG_HOME ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(ConfigSearchDirectories(c.env, "/opt/velk"), c.dirs);
  }
}

TEST_F(ConfigFiles, FindsInOrderAndWithoutCase) {
  std::string home = Dir("velkhome");
  std::string exe = Dir("exe");
  std::string xdg = Dir("xdg/velk");
  Environment env{{"XDG_CONFIG_HOME", tree_.At("xdg")}, {"HOME", tree_.At("nohome")}};

  Write(xdg + "/velk.cfg", "x");
  EXPECT_EQ(FindConfigFile(env, exe), xdg + "/velk.cfg");
  Write(exe + "/Velk.Cfg", "x");
  EXPECT_EQ(FindConfigFile(env, exe), exe + "/Velk.Cfg");
  env["VELK_HOME"] = home;
  EXPECT_EQ(FindConfigFile(env, exe), xdg + "/velk.cfg");  // VELK_HOME replaces exe dir
  Write(home + "/VELK.CFG", "x");
  Write(home + "/velk.cfg", "x");
  EXPECT_EQ(FindConfigFile(env, exe), home + "/VELK.CFG");  // the exact name wins
  // A directory of that name is no configuration file.
  std::string d = Dir("dironly");
  Dir("dironly/VELK.CFG");
  EXPECT_EQ(FindFileNoCase(d, "VELK.CFG"), std::nullopt);
}

TEST_F(ConfigFiles, ExecutableDirectory) {
  // The test program's own directory, which holds the test program.
  std::string dir = ExecutableDirectory("ignored");
  EXPECT_TRUE(FindFileNoCase(dir, "app_tests") || FindFileNoCase(dir, "velk_tests"));
}

TEST_F(ConfigFiles, ReadsAFile) {
  std::string dir = Dir("cfg");
  Write(dir + "/velk.cfg", "MYCALL \"qq1abc\"\r\nMOUSE \"OFF\"\r\n");
  Configuration config;
  Scanner scanner;
  ConfigReaderContext ctx;
  ctx.scanner = &scanner;
  const std::optional<std::string> path = FindConfigFile(Environment{{"VELK_HOME", dir}}, "/nonexistent");
  ASSERT_EQ(path, dir + "/velk.cfg");
  ReadConfiguration(*path, config, ctx);
  EXPECT_EQ(config.settings.MyCall, "QQ1ABC");
  EXPECT_FALSE(config.settings.UseMouse);
}

TEST_F(ConfigFiles, MissingFileIsRunTimeError2) {
  Configuration config;
  try {
    ReadConfiguration(tree_.At("VELK.CFG"), config, {});
    FAIL() << "no end";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.kind, EndKind::kRunTimeError);
    EXPECT_EQ(e.error_number, 2);
    EXPECT_EQ(e.exit_code, kExitRunTimeError);
  }
}

TEST_F(ConfigFiles, DirectoryIsRunTimeError) {
  // A directory in the file's place cannot be read as one.
  std::string dir = Dir("isdir/VELK.CFG");
  Configuration config;
  try {
    ReadConfiguration(dir, config, {});
    FAIL() << "no end";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.kind, EndKind::kRunTimeError);
    EXPECT_NE(e.error_number, 0);
  }
}

TEST_F(ConfigFiles, UnreadableFileIsRunTimeError) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  std::string dir = Dir("locked");
  Write(dir + "/VELK.CFG", "x");
  chmod((dir + "/VELK.CFG").c_str(), 0);
  Configuration config;
  try {
    ReadConfiguration(dir + "/VELK.CFG", config, {});
    FAIL() << "no end";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.kind, EndKind::kRunTimeError);
    EXPECT_EQ(e.error_number, 5);
  }
}

}  // namespace
}  // namespace velk
