// Tests of the live monitor against a KISS port served on 127.0.0.1 in a
// thread of the test: the same frames give the same QSO files as a
// capture; connections end QSOs; lost connections are tried again; the
// recording, the live line, the ends of a run.
#include "monitor/kiss_live.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "tests/testing.h"
#include "monitor/pcap_reader.h"
#include "terminal/keys.h"
#include "platform/program_end.h"

namespace velk {
namespace {

using namespace testing;

// The QSO files without line 4, which names the capture or the port.
std::map<std::string, std::string> WithoutSource(std::map<std::string, std::string> files) {
  for (auto& [name, text] : files) {
    const size_t line4 = text.find("            aus ");
    if (line4 != std::string::npos) text.erase(line4, text.find("\r\n", line4) + 2 - line4);
  }
  return files;
}

struct KissLiveTest : ::testing::Test {
  KissLiveTest() {
    run.ctx.live.retry_every_ms = 10;
    run.ctx.live.retry_for_ms = 100;
    run.ctx.live.wait_ms = 10;
  }
  // The live run on the server's port; the QSO files it wrote.
  std::map<std::string, std::string> Live() {
    std::filesystem::remove_all(run.tree.At("QSO"));
    run.tree.Dir("QSO");
    RunKissMonitor(run.ctx, server.Source());
    return run.QsoFiles();
  }
  bool Logged(const std::string& line) const {
    for (const std::string& l : run.ErrorLines()) {
      if (l == line) return true;
    }
    return false;
  }
  MonitorRun run;
  KissTestServer server;
};

TEST_F(KissLiveTest, TheSameFramesGiveTheQsoFilesOfACapture) {
  for (const auto& frames : {ExampleQsoFrames(), AnyBytesFrames()}) {
    SCOPED_TRACE(frames.size());
    KissTestServer port;
    const std::map<std::string, std::string> expected = WithoutSource(run.Split(AsTncText(frames)));
    port.Serve({AsKissStream(frames)});
    std::filesystem::remove_all(run.tree.At("QSO"));
    run.tree.Dir("QSO");
    RunKissMonitor(run.ctx, port.Source());
    EXPECT_EQ(WithoutSource(run.QsoFiles()), expected);
    EXPECT_NE(run.QsoFiles().begin()->second.find("\r\n            aus " + port.Source() + "\r\n"),
              std::string::npos);
    // The port closed after its frames: tried again, then the summary.
    EXPECT_TRUE(Logged(port.Source() + ": " + std::to_string(frames.size()) + " Frames, " +
                       std::to_string(expected.size()) + " QSO-Dateien"));
    EXPECT_TRUE(Logged("Verbindung zu " + port.Source() + " verloren: Connection refused"));
  }
}

TEST_F(KissLiveTest, AConnectionEndsItsQsosAndALaterOneGetsNewFiles) {
  const std::string a = "QQ1ABC", b = "QQ2XYZ";
  const std::vector<SentFrame> first = {
      OtherFrame(a, b, FrameType::kSABM, FrameRole::kCommand, true),
      IFrame(a, b, 0, 0, "eins\r"),
      OtherFrame(a, b, FrameType::kDISC, FrameRole::kCommand, true),
      OtherFrame(b, a, FrameType::kUA, FrameRole::kResponse, true),
  };
  const std::vector<SentFrame> second = {
      OtherFrame(a, b, FrameType::kSABM, FrameRole::kCommand, true),
      IFrame(a, b, 0, 0, "zwei\r"),
      OtherFrame(b, a, FrameType::kDM, FrameRole::kResponse, true),
      IFrame(a, b, 1, 0, "drei\r"),
  };
  // The second connection's frames come over a second TCP connection: the
  // port was lost after the first, one cut-off frame with it.
  server.Serve({AsKissStream(first) + KissEncode("cut").substr(0, 3), AsKissStream(second)});
  const std::map<std::string, std::string> files = Live();
  ASSERT_EQ(files.size(), 3u);
  const std::string trailer1 = "\r\n" + std::string(80, '=') + "\r\n2 fehlende Frames\r\n";
  EXPECT_NE(files.at("QQ2XYZ.1").find("\r\n\r\neins\r\n#####"), std::string::npos);
  EXPECT_NE(files.at("QQ2XYZ.2").find("\r\n\r\nzwei\r\n#####"), std::string::npos);
  EXPECT_NE(files.at("QQ2XYZ.3").find("\r\n\r\ndrei\r\n#####"), std::string::npos);
  EXPECT_EQ(server.accepted(), 2);
  const std::string src = server.Source();
  EXPECT_TRUE(Logged(src + ": 8 Frames, 3 QSO-Dateien"));
  EXPECT_TRUE(Logged("Verbindung zu " + src + " verloren: Connection refused"));
  // Headless, the live line tells of QSOs as they begin and end.
  EXPECT_TRUE(Logged(src + ": Frames: 4  QSOs: 1 (0 offen)"));
}

TEST_F(KissLiveTest, IdlePairsAreFinishedWhileTheRunGoesOn) {
  run.settings.MonitorIdleTime = 60;
  int64_t now = 0;
  int after_sent = 0;
  run.ctx.live.now_ms = [&now] { return now; };
  run.ctx.live.stop = [&] {
    // Once both frames are taken (their QSO files are there), time runs: a
    // minute per look.
    if (run.tree.Exists("QSO/QQ1ABC.1") && run.tree.Exists("QSO/QQ2XYZ.1") && ++after_sent > 1) now += 61000;
    return now > 300000;
  };
  server.Serve({AsKissStream({IFrame("QQ1ABC", "QQ2XYZ", 0, 0, "x"), IFrame("QQ2XYZ", "QQ1ABC", 0, 0, "y")})}, 7,
               /*keep_last_open=*/true);
  const std::map<std::string, std::string> files = Live();
  EXPECT_EQ(files.size(), 2u);
  const std::string src = server.Source();
  EXPECT_TRUE(Logged(src + ": Frames: 2  QSOs: 2 (0 offen)"));  // still connected
  EXPECT_TRUE(Logged(src + ": 2 Frames, 2 QSO-Dateien"));
}

TEST_F(KissLiveTest, TheRecordingHoldsEveryFrameReceived) {
  run.ctx.live.pcap_path = run.tree.At("rec.pcap");
  const std::vector<SentFrame> frames = ExampleQsoFrames();
  // A frame whose escape is cut off (no data frame), one that is no AX.25
  // frame (recorded, counted), a command frame (neither).
  std::string stream = AsKissStream(frames);
  stream += std::string("\xc0\x00" "abc\xdb\xc0", 7) + KissEncode("short") + std::string("\xc0\x01\x10\xc0", 4);
  server.Serve({stream});
  const std::map<std::string, std::string> live = Live();
  PcapReader reader;
  ASSERT_TRUE(reader.OpenFile(run.tree.At("rec.pcap")));
  FrameCollector col;
  reader.ReadAll(col);
  EXPECT_EQ(reader.counts().records, static_cast<int64_t>(frames.size()) + 1);
  EXPECT_EQ(reader.counts().malformed, 1);
  EXPECT_EQ(col.frames.size(), frames.size());
  EXPECT_TRUE(Logged("2 unlesbare Frames \x81" "bersprungen"));
  // velk M on the recording: the same QSO files (each pair connected once).
  EXPECT_EQ(WithoutSource(run.Split(run.tree.Read("rec.pcap"), "REC.PCAP")), WithoutSource(live));
}

TEST_F(KissLiveTest, NoConnectionAtAllEndsWithItsFatalBox) {
  std::string source;
  {
    KissTestServer gone;  // a port nobody listens on any more
    source = gone.Source();
  }
  try {
    RunKissMonitor(run.ctx, source);
    ADD_FAILURE() << "no end";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.kind, EndKind::kFatal);
    EXPECT_EQ(e.text, "keine Verbindung zu " + source + ": Connection refused");
  }
  EXPECT_TRUE(run.QsoFiles().empty());
}

TEST_F(KissLiveTest, EscOnATerminalAndSigtermEndTheRunWithOpenQsosWritten) {
  const std::vector<SentFrame> frames = {IFrame("QQ1ABC", "QQ2XYZ", 0, 0, "offen\r")};
  {
    // A terminal: the live line on the window's bottom frame line; Esc ends.
    testing::TestConsole term{{}, /*headless=*/false};
    UiKit kit{*term.console, run.settings, run.colors, run.heap};
    MonitorContext ctx{kit, run.files, FixedTime};
    ctx.live = run.ctx.live;
    bool queued = false;
    ctx.live.stop = [&] {
      if (run.tree.Exists("QSO/QQ2XYZ.1") && !queued) {  // the frame is taken
        term.backend->AddKeys({'x', key::kEsc});
        queued = true;
      }
      return false;
    };
    server.Serve({AsKissStream(frames)}, 7, /*keep_last_open=*/true);
    RunKissMonitor(ctx, server.Source());
    const std::map<std::string, std::string> files = run.QsoFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files.begin()->second.find("offen\r\n#####Fehlendes Frame#####"), std::string::npos);
    bool seen = false;
    for (const Screen& s : term.backend->frames) {
      seen = seen || DumpText(s, 12, 13, 61, 13) == " Frames: 1  QSOs: 1 (1 offen)" + std::string(21, ' ');
    }
    EXPECT_TRUE(seen);
  }
  {
    KissTestServer port;
    port.Serve({AsKissStream(frames)}, 7, /*keep_last_open=*/true);
    std::filesystem::remove_all(run.tree.At("QSO"));
    run.tree.Dir("QSO");
    run.ctx.live.stop = [this] {
      if (run.tree.Exists("QSO/QQ2XYZ.1")) std::raise(SIGTERM);  // only a flag while the run lives
      return false;
    };
    RunKissMonitor(run.ctx, port.Source());
    EXPECT_EQ(run.QsoFiles().size(), 1u);
    EXPECT_TRUE(Logged(port.Source() + ": 1 Frames, 1 QSO-Dateien"));
  }
}

TEST(ParseKissSource, HostAndPort) {
  struct Case {
    std::string name;
    bool ok;
    std::string host, port;
  };
  const Case cases[] = {
      {"KISS:127.0.0.1:8001", true, "127.0.0.1", "8001"},
      {"kiss:localhost:8001", true, "localhost", "8001"},
      {"KISS:[::1]:8001", true, "::1", "8001"},
      {"KISS:host", false, "", ""},
      {"KISS::8001", false, "", ""},
      {"KISS:host:", false, "", ""},
      {"KISS:host:70000", false, "", ""},
      {"KISS:host:80a", false, "", ""},
      {"C:\\MON\\KISS.MON", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string host, port;
    EXPECT_EQ(ParseKissSource(c.name, &host, &port), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
  }
}

}  // namespace
}  // namespace velk
