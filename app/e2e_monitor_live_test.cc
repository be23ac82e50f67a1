// velk M with real packet-radio parts: direwolf decodes the audio of known
// frames and serves them on its KISS port, where a headless
// velk M KISS:127.0.0.1:<port> /PCAP splits them until SIGTERM; the QSO
// files are those the same frames give as a TNC's text, tshark reads the
// recording and finds the frames sent, and velk M on the recording, on
// direwolf's printout and on a pcapng file editcap made gives the same QSO
// files again.  Also: SIGINT headless and Esc in a terminal end a live run
// with its open QSOs written.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <csignal>
#include <map>

#include "tests/testing.h"

namespace velk::testing {
namespace {

using namespace velk::testing;
using velk::testing::ChildProcess;

// A TCP port on 127.0.0.1 that nothing uses at the moment, below the
// ephemeral ports (direwolf takes no KISS port above 32767).
int FreePort() {
  static unsigned seed = static_cast<unsigned>(::getpid());
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int port = 20000 + static_cast<int>(rand_r(&seed) % 12000);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    if (free) return port;
  }
  return 0;
}

std::vector<std::pair<std::string, std::string>> Env(const Installation& inst) {
  std::vector<std::pair<std::string, std::string>> env;
  for (const auto& [k, v] : inst.Options().env) {
    if (k != "TERM") env.emplace_back(k, v);
  }
  return env;
}

// The QSO files of drive C's QSO directory, without lines 3 and 4 (when
// and from what they were made), and the directory emptied for the next.
std::map<std::string, std::string> TakeQsoFiles(const Installation& inst) {
  std::map<std::string, std::string> files;
  for (const std::string& name : inst.ListC("QSO")) {
    std::string text = inst.ReadC("QSO/" + name);
    const size_t line3 = text.find("\r\n", text.find("\r\n") + 2) + 2;
    const size_t line5 = text.find("\r\n", text.find("\r\n", line3) + 2) + 2;
    text.erase(line3, line5 - line3);
    files[name] = text;
    fs::remove(inst.C("QSO/" + name));
  }
  return files;
}

// velk M on a file of drive C, headless.
std::map<std::string, std::string> SplitFile(const Installation& inst, const std::string& name,
                                             const std::string& bytes) {
  inst.WriteC(name, bytes);
  velk::testing::HeadlessOptions o;
  o.args = {"M", "C:\\" + name};
  o.env = Env(inst);
  o.cwd = inst.C();
  const velk::testing::HeadlessResult r = velk::testing::RunHeadless(o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return TakeQsoFiles(inst);
}

// The calls of an address field as tshark prints it ("a2:a2:62:82:84:86:60").
std::string CallOfHex(const std::string& hex) {
  std::string call;
  int ssid = 0;
  for (size_t i = 0; i + 1 < hex.size() + 1 && i / 3 < 7; i += 3) {
    const int b = std::stoi(hex.substr(i, 2), nullptr, 16);
    if (i / 3 < 6) {
      if ((b >> 1) != ' ') call += static_cast<char>(b >> 1);
    } else {
      ssid = (b >> 1) & 15;
    }
  }
  return ssid == 0 ? call : call + "-" + std::to_string(ssid);
}

std::string HexOf(std::string_view bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    out += kDigits[static_cast<uint8_t>(c) >> 4];
    out += kDigits[static_cast<uint8_t>(c) & 15];
  }
  return out;
}

TEST(MonitorRealParts, DirewolfsKissPortRecordedAndSplitLive) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  const std::vector<SentFrame> frames = ExampleQsoFrames();
  const std::map<std::string, std::string> expected = SplitFile(inst, "TNC.MON", AsTncText(frames));
  ASSERT_EQ(expected.size(), 4u);

  // The receiving modem: audio on its standard input, frames on its port.
  const int port = FreePort();
  inst.WriteC("dw.conf", "ADEVICE stdin null\nCHANNEL 0\nMYCALL QQ9ZZZ\nMODEM 1200\nKISSPORT " +
                             std::to_string(port) + "\nAGWPORT 0\n");
  // Its output is a pipe: line-buffered, so each line is there at once.
  ChildProcess dw({"stdbuf", "-oL", "-eL", "direwolf", "-c", inst.C("dw.conf"), "-t", "0", "-r", "44100", "-b", "16", "-n", "1", "-"}, {},
                  inst.C());
  ASSERT_TRUE(dw.Started());
  ASSERT_TRUE(dw.WaitOutput("Ready to accept KISS TCP client application 0 on port " + std::to_string(port)))
      << dw.out() << dw.err();

  const std::string source = "KISS:127.0.0.1:" + std::to_string(port);
  const std::string recording = inst.C("heute.pcap");
  ChildProcess velk({velk::testing::PtySession::VelkBinary(), "M", source, "/PCAP", recording}, Env(inst), inst.C());
  ASSERT_TRUE(dw.WaitOutput("Attached to KISS TCP client application 0")) << velk.err();

  AfskAudio audio;
  for (const SentFrame& f : frames) audio.Frame(EncodeAx25(f.frame, f.info));
  audio.Silence(100000);
  ASSERT_TRUE(dw.Write(audio.samples()));
  // The last frame, the UA, ends the connection QQ1ABC - QQ2BBS-3: velk
  // names the QSOs then, with every frame counted.
  const std::string all_in = source + ": Frames: " + std::to_string(frames.size()) + "  QSOs: 4 (2 offen)";
  ASSERT_TRUE(velk.WaitUntil([&] { return velk.err().find(all_in) != std::string::npos; }, 60000))
      << velk.err() << dw.out();
  velk.Signal(SIGTERM);
  ASSERT_TRUE(velk.WaitExit());
  EXPECT_EQ(velk.ExitCode(), 0) << velk.err();
  EXPECT_NE(velk.err().find(source + ": 18 Frames, 4 QSO-Dateien\n"), std::string::npos) << velk.err();
  EXPECT_EQ(TakeQsoFiles(inst), expected);

  // direwolf's own printout of the same frames.
  dw.CloseInput();
  ASSERT_TRUE(dw.WaitExit());
  EXPECT_EQ(SplitFile(inst, "DW.TXT", dw.out()), expected);

  // tshark finds the frames sent in the recording.
  ChildProcess tshark({"tshark", "-r", recording, "-T", "fields", "-E", "separator=|", "-e", "ax25.src", "-e",
                       "ax25.dst", "-e", "ax25.ctl", "-e", "ax25.pid", "-e", "data.data"},
                      {}, inst.C());
  ASSERT_TRUE(tshark.WaitExit(60000));
  EXPECT_EQ(tshark.ExitCode(), 0) << tshark.err();
  std::vector<std::string> seen, sent;
  std::istringstream lines(tshark.out());
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '|');) f.push_back(field);
    f.resize(5);
    seen.push_back(CallOfHex(f[0]) + ">" + CallOfHex(f[1]) + " " + f[2] + " " + f[3] + " " +
                   (f[4].empty() ? "" : f[4]));
  }
  for (const SentFrame& s : frames) {
    const std::string bytes = EncodeAx25(s.frame, s.info);
    const size_t control = 14 + 7 * s.frame.via.size();
    const std::string ctl = "0x" + HexOf(bytes.substr(control, 1));
    const bool pid = s.frame.pid >= 0;
    sent.push_back(s.frame.from + ">" + s.frame.to + " " + ctl + " " + (pid ? "0x" + HexOf(bytes.substr(control + 1, 1)) : "") +
                   " " + (pid ? HexOf(s.info) : ""));
  }
  EXPECT_EQ(seen, sent) << tshark.out();

  // velk M on the recording, and on a pcapng copy editcap writes.
  const std::string pcap = ReadHostFile(recording);
  EXPECT_EQ(SplitFile(inst, "HEUTE.PCP", pcap), expected);
  ChildProcess editcap({"editcap", "-F", "pcapng", recording, inst.C("heute.pcapng")}, {}, inst.C());
  ASSERT_TRUE(editcap.WaitExit(60000));
  ASSERT_EQ(editcap.ExitCode(), 0) << editcap.err();
  EXPECT_EQ(ReadHostFile(inst.C("heute.pcapng")).substr(0, 4), "\x0a\x0d\x0d\x0a");
  EXPECT_EQ(SplitFile(inst, "HEUTENG.PCP", ReadHostFile(inst.C("heute.pcapng"))), expected);
}

TEST(MonitorLiveEndToEnd, SigintHeadlessAndEscInATerminalEndTheRun) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  const std::vector<SentFrame> frames = {IFrame("QQ5AAA", "QQ6BBB", 0, 0, "noch offen\r")};
  {
    KissTestServer port;
    port.Serve({AsKissStream(frames)}, 7, /*keep_last_open=*/true);
    ChildProcess velk({velk::testing::PtySession::VelkBinary(), "M", port.Source()}, Env(inst), inst.C());
    ASSERT_TRUE(velk.WaitOutput(port.Source() + ": Frames: 1  QSOs: 1 (1 offen)")) << velk.err();
    velk.Signal(SIGINT);
    ASSERT_TRUE(velk.WaitExit());
    EXPECT_EQ(velk.ExitCode(), 0);
    EXPECT_NE(velk.err().find(port.Source() + ": 1 Frames, 1 QSO-Dateien"), std::string::npos) << velk.err();
    EXPECT_NE(inst.ReadC("QSO/QQ6BBB.1").find("noch offen\r\n#####Fehlendes Frame#####"), std::string::npos);
  }
  {
    KissTestServer port;
    port.Serve({AsKissStream(frames)}, 7, /*keep_last_open=*/true);
    PtySession p(inst.Options({"M", port.Source(), "/QUIT"}));
    ASSERT_TRUE(p.WaitText("Frames: 1  QSOs: 1 (1 offen)")) << p.ScreenText();
    EXPECT_TRUE(p.terminal().Contains("sortiere: " + port.Source()));
    EXPECT_TRUE(p.terminal().Contains("Dateiname:C:\\QSO\\QQ6BBB.2"));
    p.TypeKey("Esc");
    ASSERT_ENDED_CLEANLY(p);
    EXPECT_NE(inst.ReadC("QSO/QQ6BBB.2").find("noch offen\r\n#####Fehlendes Frame#####"), std::string::npos);
  }
}

}  // namespace
}  // namespace velk::testing
