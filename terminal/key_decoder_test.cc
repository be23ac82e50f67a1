#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/keys.h"

namespace velk {
namespace {

using namespace velk::key;

// Bytes that arrive together, at a time in milliseconds.
struct Chunk {
  int64_t at_ms;
  std::string bytes;
};

// Feeds the chunks, then lets plenty of time pass without input.
std::vector<int> Decode(KeyDecoder& d, const std::vector<Chunk>& chunks) {
  std::vector<int> keys;
  int64_t last = 0;
  for (const Chunk& c : chunks) {
    d.Feed(c.bytes, c.at_ms);
    last = c.at_ms;
    for (int k = d.NextKey(); k >= 0; k = d.NextKey()) keys.push_back(k);
  }
  d.Tick(last + 10000);
  for (int k = d.NextKey(); k >= 0; k = d.NextKey()) keys.push_back(k);
  return keys;
}

std::vector<int> Decode(const std::vector<Chunk>& chunks, KeyDecoderOptions options = {}) {
  KeyDecoder d(options);
  return Decode(d, chunks);
}

struct Row {
  const char* note;
  std::vector<Chunk> input;
  std::vector<int> keys;
};

void RunTable(const std::vector<Row>& rows, KeyDecoderOptions options = {}) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.note);
    EXPECT_EQ(Decode(row.input, options), row.keys);
  }
}

TEST(KeyDecoder, Characters) {
  RunTable({
      {"letters", {{0, "aZ "}}, {'a', 'Z', ' '}},
      {"carriage return is Enter", {{0, "\r"}}, {kEnter}},
      {"line feed is Enter", {{0, "\n"}}, {kEnter}},
      {"CR LF counts once", {{0, "a\r\nb"}}, {'a', kEnter, 'b'}},
      {"CR LF split over reads counts once", {{0, "\r"}, {5, "\n"}}, {kEnter}},
      {"two line feeds are two Enters", {{0, "\n\n"}}, {kEnter, kEnter}},
      {"CR CR are two Enters", {{0, "\r\r"}}, {kEnter, kEnter}},
      {"DEL is Backspace", {{0, "\x7f"}}, {kBackspace}},
      {"Ctrl-H is Backspace", {{0, "\b"}}, {kBackspace}},
      {"Tab", {{0, "\t"}}, {kTab}},
      {"Ctrl-A", {{0, "\x01"}}, {kCtrlA}},
      {"Ctrl-C, Ctrl-\\ and Ctrl-Z are plain codes", {{0, "\x03\x1c\x1a"}}, {3, 28, 26}},
      {"NUL is no key", {{0, std::string("a\0b", 3)}}, {'a', 'b'}},
      {"umlaut a", {{0, "\xC3\xA4"}}, {0x84}},
      {"sharp s and capital O umlaut", {{0, "\xC3\x9F\xC3\x96"}}, {0xE1, 0x99}},
      {"box drawing", {{0, "\xE2\x94\x80"}}, {0xC4}},
      {"euro sign is not in CP437", {{0, "a\xE2\x82\xAC" "b"}}, {'a', 'b'}},
      {"smiley glyph is not a Ctrl-A", {{0, "\xE2\x98\xBA"}}, {}},
      {"UTF-8 split over reads", {{0, "\xC3"}, {1, "\xA4"}}, {0x84}},
      {"four-byte character CP437 lacks", {{0, "\xF0\x9F\x98\x80x"}}, {'x'}},
      {"invalid byte dropped", {{0, "\xFFx"}}, {'x'}},
      {"stray continuation byte dropped", {{0, "\x80x"}}, {'x'}},
      {"broken sequence keeps the next character", {{0, "\xC3("}}, {'('}},
      {"cut character at the end of input dropped", {{0, "x\xC3"}}, {'x'}},
  });
}

TEST(KeyDecoder, CharactersWithoutUtf8AreCp437Bytes) {
  KeyDecoderOptions cp437;
  cp437.utf8 = false;
  RunTable({
      {"umlaut a as one byte", {{0, "\x84"}}, {0x84}},
      {"bytes that would start UTF-8", {{0, "\xC3\xA4"}}, {0xC3, 0xA4}},
      {"DEL still Backspace", {{0, "\x7f"}}, {kBackspace}},
  },
           cp437);
}

TEST(KeyDecoder, Sequences) {
  RunTable({
      {"CSI arrows", {{0, "\x1b[A\x1b[B\x1b[C\x1b[D"}}, {kUp, kDown, kRight, kLeft}},
      {"SS3 arrows", {{0, "\x1bOA\x1bOB\x1bOC\x1bOD"}}, {kUp, kDown, kRight, kLeft}},
      {"Home and End, CSI", {{0, "\x1b[H\x1b[F"}}, {kHome, kEnd}},
      {"Home and End, SS3", {{0, "\x1bOH\x1bOF"}}, {kHome, kEnd}},
      {"Home and End, VT220", {{0, "\x1b[1~\x1b[4~"}}, {kHome, kEnd}},
      {"editing block", {{0, "\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}}, {kInsert, kDelete, kPgUp, kPgDn}},
      {"F1-F4 SS3", {{0, "\x1bOP\x1bOQ\x1bOR\x1bOS"}}, {kF1, kF2, kF3, kF4}},
      {"F1-F4 VT220", {{0, "\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}}, {kF1, kF2, kF3, kF4}},
      {"F5-F10", {{0, "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}}, {kF5, kF6, kF7, kF8, kF9, kF10}},
      {"Linux console F1-F5", {{0, "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}}, {kF1, kF2, kF3, kF4, kF5}},
      {"Esc and digits", {{0, "\x1b" "1\x1b" "5\x1b" "9\x1b" "0"}}, {kF1, kF5, kF9, kF10}},
      {"Shift-Tab", {{0, "\x1b[Z"}}, {kShiftTab}},
      {"keys and characters mixed in one read", {{0, "a\x1b[Ab\x1bOPc"}}, {'a', kUp, 'b', kF1, 'c'}},
      {"sequence split into single bytes", {{0, "\x1b"}, {1, "["}, {2, "1"}, {3, "5"}, {4, "~"}}, {kF5}},
      {"sequence split after Esc [", {{0, "\x1b["}, {10, "6~"}}, {kPgDn}},
      {"unknown CSI swallowed whole", {{0, "\x1b[1;5Ax"}}, {'x'}},
      {"unknown function key swallowed", {{0, "\x1b[99~y"}}, {'y'}},
      {"unknown SS3 swallowed", {{0, "\x1bOxz"}}, {'z'}},
      {"SS3 with a modifier swallowed whole", {{0, "\x1bO2Pz"}}, {'z'}},
      {"SS3 cut by a control byte", {{0, "\x1bO\r"}}, {kEnter}},
      {"unknown console key swallowed", {{0, "\x1b[[Zq"}}, {'q'}},
      {"Alt and a letter swallowed", {{0, "\x1bxa"}}, {'a'}},
      {"Alt and an umlaut swallowed", {{0, "\x1b\xC3\xA4" "a"}}, {'a'}},
      {"control byte ends a broken sequence", {{0, "\x1b[1\r"}}, {kEnter}},
      {"endless parameters swallowed", {{0, "\x1b[" + std::string(100, '1') + "~k"}}, {'k'}},
      {"cut sequence whose time is up swallowed", {{0, "\x1b["}, {100, "A"}}, {'A'}},
      {"cut sequence at end of input swallowed", {{0, "x\x1b[1"}}, {'x'}},
  });
}

TEST(KeyDecoder, LoneEscAfterTheDelay) {
  RunTable({
      {"Esc alone at the end", {{0, "\x1b"}}, {kEsc}},
      {"Esc then arrow 49 ms later is one key", {{0, "\x1b"}, {49, "[A"}}, {kUp}},
      {"Esc then arrow 51 ms later is three keys", {{0, "\x1b"}, {51, "[A"}}, {kEsc, '[', 'A'}},
      {"Esc then digit 49 ms later is F1", {{0, "\x1b"}, {49, "1"}}, {kF1}},
      {"Esc then digit 51 ms later is Esc and the digit", {{0, "\x1b"}, {51, "1"}}, {kEsc, '1'}},
      {"Esc twice in one read", {{0, "\x1b\x1b"}}, {kEsc, kEsc}},
      {"Esc twice and an arrow", {{0, "\x1b\x1b[B"}}, {kEsc, kDown}},
      {"delay measured from the last byte", {{0, "\x1b"}, {40, "["}, {80, "A"}}, {kUp}},
  });
  KeyDecoderOptions slow;
  slow.esc_delay_ms = 200;
  RunTable({
      {"ESCDELAY 200: 150 ms still a sequence", {{0, "\x1b"}, {150, "OP"}}, {kF1}},
      {"ESCDELAY 200: 201 ms is Esc", {{0, "\x1b"}, {201, "x"}}, {kEsc, 'x'}},
  },
           slow);
}

TEST(KeyDecoder, PendingTimeoutTellsHowLongToWait) {
  KeyDecoder d;
  EXPECT_EQ(d.PendingTimeout(0), -1);
  d.Feed("\x1b", 1000);
  EXPECT_FALSE(d.HasKey());
  EXPECT_EQ(d.PendingTimeout(1010), 40);
  EXPECT_EQ(d.PendingTimeout(1060), 0);
  d.Tick(1049);
  EXPECT_FALSE(d.HasKey());
  d.Tick(1050);
  EXPECT_EQ(d.NextKey(), kEsc);
  EXPECT_EQ(d.PendingTimeout(1060), -1);
  d.Feed("\x1b[", 2000);
  d.Finish();
  EXPECT_EQ(d.NextKey(), -1);  // a cut sequence at the end of input is no key
}

TEST(KeyDecoder, BracketedPasteGivesCharactersOnly) {
  RunTable({
      {"plain paste", {{0, "\x1b[200~ab\x1b[201~c"}}, {'a', 'b', 'c'}},
      {"line ends and tabs in a paste are dropped", {{0, "\x1b[200~a\r\nb\tc\x1b[201~"}}, {'a', 'b', 'c'}},
      {"sequences in a paste are no commands", {{0, "\x1b[200~\x1b[A\x1bOP\x1b[201~"}}, {'[', 'A', 'O', 'P'}},
      {"umlaut in a paste", {{0, "\x1b[200~\xC3\xA4\x1b[201~"}}, {0x84}},
      {"end marker split over reads", {{0, "\x1b[200~x\x1b[2"}, {1, "01~"}, {2, "\x1b[A"}}, {'x', kUp}},
      {"DEL in a paste dropped", {{0, "\x1b[200~\x7f" "d\x1b[201~"}}, {'d'}},
      {"keys after the paste act again", {{0, "\x1b[200~q\x1b[201~\r"}}, {'q', kEnter}},
  });
  KeyDecoder d;
  d.Feed("\x1b[200~abc", 0);
  EXPECT_TRUE(d.InPaste());
  d.Feed("\x1b[201~", 1);
  EXPECT_FALSE(d.InPaste());
}

TEST(KeyDecoder, AddedSequences) {
  KeyDecoder d;
  EXPECT_TRUE(d.AddSequence("\x1b[25~", kF10));
  EXPECT_FALSE(d.AddSequence("\x1b[A", kDown)) << "a built-in sequence keeps its key";
  EXPECT_FALSE(d.AddSequence("\x7f", kBackspace)) << "only Esc sequences";
  EXPECT_FALSE(d.AddSequence("\x1b", kEsc));
  EXPECT_EQ(Decode(d, {{0, "\x1b[25~\x1b[A"}}), (std::vector<int>{kF10, kUp}));
}

TEST(KeyDecoder, AddedSequenceLongerThanAKnownOne) {
  // A terminal key string that extends a built-in one waits for its end.
  KeyDecoder d;
  ASSERT_TRUE(d.AddSequence("\x1bOPx", kF9));
  EXPECT_EQ(Decode(d, {{0, "\x1bOPx"}}), (std::vector<int>{kF9}));
  EXPECT_EQ(Decode(d, {{0, "\x1bOP"}, {100, "y"}}), (std::vector<int>{kF1, 'y'}));
}

TEST(EscDelayFromEnvironment, Values) {
  struct {
    const char* value;
    int expected;
  } rows[] = {
      {nullptr, 50}, {"", 50}, {"0", 0}, {"25", 25}, {"1000", 1000},
      {"-5", 50}, {"abc", 50}, {"12x", 50}, {"99999999", 50},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value ? r.value : "(unset)");
    EXPECT_EQ(EscDelayFromEnvironment(r.value), r.expected);
  }
}

// SGR mouse reports: ESC [ < button ; column ; row M (press, motion) or m.
std::string Mouse(int b, int col, int row, bool release = false) {
  return "\x1b[<" + std::to_string(b) + ";" + std::to_string(col) + ";" + std::to_string(row) +
         (release ? "m" : "M");
}

std::string MotionRight(int from, int to, int row) {
  std::string s;
  for (int c = from; c <= to; ++c) s += Mouse(35, c, row);
  return s;
}

TEST(KeyDecoder, MouseStream) {
  RunTable({
      {"left click is one Enter", {{0, Mouse(0, 10, 5) + Mouse(0, 10, 5, true)}}, {kEnter}},
      {"right click is one Esc", {{0, Mouse(2, 10, 5) + Mouse(2, 10, 5, true)}}, {kEsc}},
      {"middle click is one Tab", {{0, Mouse(1, 10, 5) + Mouse(1, 10, 5, true)}}, {kTab}},
      {"holding a button repeats nothing",
       {{0, Mouse(2, 10, 5) + Mouse(34, 10, 5) + Mouse(34, 11, 5) + Mouse(2, 11, 5, true)}},
       {kEsc}},
      {"two clicks are two keys",
       {{0, Mouse(0, 3, 3) + Mouse(0, 3, 3, true) + Mouse(0, 3, 3) + Mouse(0, 3, 3, true)}},
       {kEnter, kEnter}},
      {"steady move right: one Right per 7 columns, never Left", {{0, MotionRight(1, 15, 1)}}, {kRight, kRight}},
      {"six columns sideways give nothing", {{0, MotionRight(1, 7, 1)}}, {}},
      {"one row down is Down", {{0, Mouse(35, 5, 5) + Mouse(35, 5, 6)}}, {kDown}},
      {"one row up is Up", {{0, Mouse(35, 5, 5) + Mouse(35, 5, 4)}}, {kUp}},
      {"diagonal move gives both keys", {{0, Mouse(35, 1, 1) + Mouse(35, 8, 2)}}, {kRight, kDown}},
      {"press with a move counts only while still held later",
       {{0, Mouse(35, 1, 1) + Mouse(0, 1, 3) + Mouse(32, 1, 3) + Mouse(0, 1, 3, true)}},
       {kDown, kEnter}},
      {"press with a move released at once gives no Enter",
       {{0, Mouse(35, 1, 1) + Mouse(0, 1, 3) + Mouse(0, 1, 3, true)}},
       {kDown}},
      {"wheel up and down", {{0, Mouse(64, 4, 4) + Mouse(65, 4, 4)}}, {kUp, kDown}},
      {"wheel key before a waiting press's key, after movement keys",
       {{0, Mouse(35, 1, 1) + Mouse(0, 1, 3) + Mouse(64, 1, 3) + Mouse(65, 1, 4)}},
       {kDown, kUp, kEnter, kDown, kDown}},
      {"report split over reads", {{0, "\x1b[<0;1"}, {1, "0;5"}, {2, "M"}}, {kEnter}},
      {"malformed reports swallowed", {{0, "\x1b[<0;5Mx\x1b[<0;;1M\x1b[<0;1;2;3M"}}, {'x'}},
      {"keys between reports", {{0, Mouse(35, 1, 1) + "a" + Mouse(35, 1, 2) + "b"}}, {'a', kDown, 'b'}},
  });
}

TEST(MouseTranslator, ButtonsReleasedByAMotionReport) {
  // A motion report without a button tells that every button is up, even
  // when the release itself was lost.
  MouseTranslator m;
  std::vector<int> keys;
  m.Handle({0, 1, 1, false}, &keys);
  m.Handle({35, 1, 1, false}, &keys);
  m.Handle({0, 1, 1, false}, &keys);
  EXPECT_EQ(keys, (std::vector<int>{kEnter, kEnter}));
  m.Reset();
  keys.clear();
  m.Handle({35, 40, 10, false}, &keys);  // a new reference after Reset
  EXPECT_TRUE(keys.empty());
}

}  // namespace
}  // namespace velk
