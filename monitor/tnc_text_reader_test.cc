// Tests of the TNC-text reader: which lines are headers, what a header's
// record holds, and where the text lines go.
#include "monitor/tnc_text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/monitor_frames.h"
#include "text/scanner.h"

namespace velk {
namespace {

using testing::FrameCollector;

std::vector<MonitorFrame> Read(const std::vector<std::string>& lines, FrameCollector& c) {
  TncTextReader reader(c);
  for (const std::string& l : lines) reader.Line(l);
  return c.frames;
}

TEST(TncTextReader, HeaderRecords) {
  struct Case {
    std::string line;
    std::string from, to;
    std::vector<ViaCall> via;
    FrameType type;
    FrameRole role;
    int nr, ns, pid;
  };
  const Case cases[] = {
      {"fm QQ1ABC to QQ2XYZ ctl I23 pid F0", "QQ1ABC", "QQ2XYZ", {}, FrameType::kI,
       FrameRole::kUnknown, 2, 3, 0xF0},
      {"fm QQ1ABC-3 to QQ2XYZ ctl I00^ pid=F0(Text) len 5", "QQ1ABC-3", "QQ2XYZ", {},
       FrameType::kI, FrameRole::kCommand, 0, 0, 0xF0},
      {"fm QQ2XYZ to QQ1ABC ctl RR1v", "QQ2XYZ", "QQ1ABC", {}, FrameType::kRR,
       FrameRole::kResponse, 1, 0, -1},
      {"fm QQ1ABC to QQ2XYZ ctl SABM+", "QQ1ABC", "QQ2XYZ", {}, FrameType::kSABM,
       FrameRole::kCommand, 0, 0, -1},
      {"fm QQ1ABC to QQCQ ctl UI^ pid CF", "QQ1ABC", "QQCQ", {}, FrameType::kUI,
       FrameRole::kCommand, 0, 0, 0xCF},
      {"fm QQ1ABC to QQ2XYZ via QQ3DIG* QQ4DIG ctl I01^ pid F0", "QQ1ABC", "QQ2XYZ",
       {{"QQ3DIG", true}, {"QQ4DIG", false}}, FrameType::kI, FrameRole::kCommand, 0, 1, 0xF0},
      {"fm QQ1ABC to QQ2XYZ via QQ3DIG*,QQ4DIG* ctl DISC+", "QQ1ABC", "QQ2XYZ",
       {{"QQ3DIG", true}, {"QQ4DIG", true}}, FrameType::kDISC, FrameRole::kCommand, 0, 0, -1},
      {"fm QQ1ABC to QQ2XYZ ctl I0x pid F0", "QQ1ABC", "QQ2XYZ", {}, FrameType::kI,
       FrameRole::kUnknown, 0, 0, 0xF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FrameCollector col;
    const std::vector<MonitorFrame> frames = Read({c.line}, col);
    ASSERT_EQ(frames.size(), 1u);
    const MonitorFrame& f = frames[0];
    EXPECT_EQ(f.from, c.from);
    EXPECT_EQ(f.to, c.to);
    EXPECT_EQ(f.via, c.via);
    EXPECT_EQ(f.type, c.type);
    EXPECT_EQ(f.role, c.role);
    EXPECT_EQ(f.nr, c.nr);
    EXPECT_EQ(f.ns, c.ns);
    EXPECT_EQ(f.pid, c.pid);
    EXPECT_EQ(f.header_line, c.line);  // as it stood
  }
}

TEST(TncTextReader, LinesThatAreNoHeaders) {
  for (const std::string line : {"fm F6BVP-0   @2080,175520", " fm QQ1ABC to QQ2XYZ ctl I00",
                                 "d710: fm QQ1ABC to QQ2XYZ ctl I00^", "fm QQ1ABC to QQ2XYZ",
                                 "fm QQ1ABC to QQ2XYZ via ctl I00", "fm QQ1ABC to QQ2XYZ via QQ3DIG",
                                 "fm QQ1ABC  to QQ2XYZ ctl I00", "FM QQ1ABC TO QQ2XYZ CTL I00", ""}) {
    SCOPED_TRACE(line);
    FrameCollector col;
    const std::vector<MonitorFrame> frames =
        Read({"fm QQ1ABC to QQ2XYZ ctl I00 pid F0", line}, col);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].lines, std::vector<std::string>{line});
  }
}

TEST(TncTextReader, TextFollowsItsHeaderAndNothingComesBeforeTheFirst) {
  FrameCollector col;
  const std::vector<MonitorFrame> frames =
      Read({"Mailheader: no frame", "fm QQ1ABC to QQ2XYZ ctl I00 pid F0", "Hallo", "",
            "fm QQ2XYZ to QQ1ABC ctl RR1", "fm QQ2XYZ to QQ1ABC ctl I00 pid F0", "Guten Tag"},
           col);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].lines, (std::vector<std::string>{"Hallo", ""}));
  EXPECT_TRUE(frames[1].lines.empty());
  EXPECT_EQ(frames[2].lines, std::vector<std::string>{"Guten Tag"});
  EXPECT_TRUE(col.orphan_lines.empty());
}

TEST(TncTextReader, FramesOfASabmeConnectionAreMarked) {
  FrameCollector col;
  const std::vector<MonitorFrame> frames =
      Read({"fm QQ1ABC to QQ2XYZ ctl SABME+", "fm QQ2XYZ to QQ1ABC ctl UA-",
            "fm QQ1ABC to QQ2XYZ ctl I00^ pid F0", "fm QQ5AAA to QQ6BBB ctl I00^ pid F0",
            "fm QQ1ABC to QQ2XYZ ctl DISC+", "fm QQ2XYZ to QQ1ABC ctl UA-"},
           col);
  ASSERT_EQ(frames.size(), 6u);
  std::vector<bool> marked;
  for (const MonitorFrame& f : frames) marked.push_back(f.modulo128);
  EXPECT_EQ(marked, (std::vector<bool>{true, true, true, false, true, false}));
}

// The header form as the scanner reads it, "ok" told apart from a capture
// "ok" (both are a match; only the capture's letters matter to the reader).
std::string Form(std::string_view result) {
  if (result.empty()) return "<none>";
  return result.data() == kScanOk.data() ? "<ok>" : "[" + std::string(result) + "]";
}

constexpr std::string_view kHeaderPattern = "fm %s to %s ctl %3s";

TEST(TncHeaderControl, ReadsTheHeaderFormAsTheScannerDoes) {
  struct Case {
    std::string line;
    std::string control;
  };
  const std::string long_call(300, 'Q');
  const Case cases[] = {
      {"fm QQ1ABC to QQ2XYZ ctl I23 pid F0", "[I23]"},
      {"fm QQ1ABC to QQ2XYZ ctl I2 pid F0", "[I2 ]"},  // three characters, the blank too
      {"fm QQ1ABC to QQ2XYZ ctl RR1", "[RR1]"},
      {"fm QQ1ABC to QQ2XYZ ctl UA", "[UA]"},  // fewer at the end
      {"fm QQ1ABC to QQ2XYZ ctl ", "<ok>"},
      {"fm QQ1ABC to QQ2XYZ ctl    I00", "[I00]"},  // blanks before the field are skipped
      {"fm QQ1ABC to QQ2XYZ ctl     ", "<ok>"},  // the blank left in the last place is no token
      {"fm  QQ1ABC to QQ2XYZ ctl I00", "[I00]"},
      {"fm QQ1ABC  to QQ2XYZ ctl I00", "<none>"},
      {"fm  to QQ2XYZ ctl I00", "<none>"},
      {"fm QQ1ABC to  ctl I00", "<none>"},
      {"fm QQ1ABC to QQ2XYZ ctlI00", "<none>"},
      {"fm QQ1ABC to QQ2XYZ", "<none>"},
      {"fm QQ1ABC to QQ2XYZ via QQ3DIG ctl I00", "<none>"},
      {"fm ", "<none>"},
      {"fm", "<none>"},
      {"FM QQ1ABC TO QQ2XYZ CTL I00", "<none>"},
      {"", "<none>"},
      // Only the first 255 characters count.
      {"fm " + std::string(240, 'Q') + " to QQ2XYZ ctl I00", "<none>"},
      {"fm " + std::string(239, 'Q') + " to A ctl I00", "[I00]"},
      {"fm " + std::string(240, 'Q') + " to A ctl I00", "[I0]"},
      {"fm " + std::string(242, 'Q') + " to A ctl I00", "<ok>"},
      {"fm " + long_call + " to A ctl I00", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Form(TncHeaderControl(c.line)), c.control);
    EXPECT_EQ(Form(ScanPatternView(c.line, kHeaderPattern)), c.control);
  }
}

TEST(TncHeaderControl, AgreesWithTheScannerOnRandomLines) {
  // Lines built from the header's own pieces, blanks and near misses, some
  // past 255 characters, each read both ways.
  static const char* const kPieces[] = {"fm", "fm ", " ", "  ", "to", " to ", "ctl", " ctl ", "I23",
                                        "I0", "RR1v", "QQ1ABC", "QQ2XYZ-15", "via", "QQ3DIG*", "pid",
                                        "F0", "\t", "x", "f", "m", "t", "c", "o", "I", "%s", "~"};
  uint32_t s = 2026;
  auto below = [&s](uint32_t n) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s % n;
  };
  constexpr size_t kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);
  int headers = 0;
  for (int round = 0; round < 200000; ++round) {
    std::string line = below(4) != 0 ? "fm " : "";
    const uint32_t pieces = below(14);
    for (uint32_t k = 0; k < pieces; ++k) line += kPieces[below(kPieceCount)];
    if (below(50) == 0) line.insert(below(static_cast<uint32_t>(line.size()) + 1), std::string(230 + below(40), 'Q'));
    const std::string_view fast = TncHeaderControl(line), scanned = ScanPatternView(line, kHeaderPattern);
    if (!scanned.empty()) ++headers;
    ASSERT_EQ(Form(fast), Form(scanned)) << "line \"" << line << "\"";
  }
  EXPECT_GT(headers, 1000);  // the lines do reach every part of the form
}

}  // namespace
}  // namespace velk
