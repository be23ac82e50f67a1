// The live monitor on a KISS TCP port: connection, stream, live line, end.
#include "monitor/kiss_live.h"

#include <algorithm>
#include <climits>
#include <chrono>
#include <vector>

#include "monitor/ax25_frame.h"
#include "monitor/kiss_reader.h"
#include "monitor/pcap_writer.h"
#include "monitor/qso_file_sink.h"
#include "terminal/keys.h"
#include "platform/stop_signals.h"
#include "platform/tcp_client.h"

namespace velk {

bool ParseKissSource(std::string_view name, std::string* host, std::string* port) {
  if (name.size() < 5) return false;
  for (size_t i = 0; i < 4; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != "KISS"[i]) return false;
  }
  if (name[4] != ':') return false;
  std::string_view rest = name.substr(5);
  std::string_view h;
  if (!rest.empty() && rest[0] == '[') {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') return false;
    h = rest.substr(1, close - 1);
    rest.remove_prefix(close + 2);
  } else {
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return false;
    h = rest.substr(0, colon);
    rest.remove_prefix(colon + 1);
  }
  if (h.empty() || rest.empty() || rest.size() > 5) return false;
  for (char c : rest) {
    if (c < '0' || c > '9') return false;
  }
  if (std::stoi(std::string(rest)) > 65535) return false;
  if (host != nullptr) *host = h;
  if (port != nullptr) *port = rest;
  return true;
}

namespace {

constexpr int kIndicatorColumn = 12;     // spinner and live line, 0-based
constexpr int kSpinnerRow = 5;           // the title line
constexpr int kSpinnerEvery = 1;         // a turn per frame
constexpr int kLiveLineWidth = 50;
constexpr int kConnectTimeoutMs = 2000;
constexpr int64_t kHeadlessLineEveryMs = 10000;
constexpr int64_t kFrameEveryMs = 100;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t WallMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class LiveRun {
 public:
  LiveRun(const MonitorContext& ctx, std::string source, std::string host, std::string port)
      : ctx_(ctx),
        kit_(ctx.kit),
        source_(std::move(source)),
        host_(std::move(host)),
        port_(std::move(port)),
        sink_(ctx, source_, ctx.kit.settings.QsoPath.str()),
        splitter_(sink_, Rules(ctx.kit.settings)) {
    sink_.SetTable(&splitter_.table());
  }
  ~LiveRun() { CloseTcp(fd_); }
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  BatchTally Run() {
    const LiveOptions& o = ctx_.live;
    if (!o.pcap_path.empty() && !recording_.Create(o.pcap_path)) {
      kit_.FatalMessage("velk M: /PCAP " + recording_.error());
    }
    recording_on_ = !o.pcap_path.empty();
    sink_.OpenWindow();
    // The terminal is taken over now, so the signals below are ours until
    // the run ends (the terminal's own come back then).
    kit_.console.Present();
    try {
      StopSignals signals;
      gave_up_ = !Loop(signals);
      splitter_.Finish();
    } catch (...) {
      sink_.DrainAllQuietly();
      throw;
    }
    CloseTcp(fd_);
    fd_ = -1;
    if (recording_on_ && !recording_.Finish()) notes_.push_back("/PCAP " + recording_.error());
    kit_.CloseWorkWindow();
    if (gave_up_ && !ever_connected_) kit_.FatalMessage("keine Verbindung zu " + source_ + ": " + last_error_);
    kit_.ShowMessage(source_ + ": " + std::to_string(splitter_.counts().frames) + " Frames, " +
                     std::to_string(sink_.qso_files()) + " QSO-Dateien");
    ShowSplitNotes(kit_, notes_, malformed_ + kiss_.counts().malformed, splitter_.counts().modulo128);
    BatchTally tally;
    tally.inputs_read = 1;
    tally.made = sink_.qso_files();
    return tally;
  }

 private:
  SplitRules Rules(const Settings& settings) {
    SplitRules rules;
    rules.my_call = settings.MyCall;
    rules.exclude_my_call = settings.ExcludeMyCall;
    rules.live = true;
    rules.idle_ms = int64_t{settings.MonitorIdleTime} * 1000;
    return rules;
  }

  int64_t Now() const { return ctx_.live.now_ms ? ctx_.live.now_ms() : SteadyMs(); }

  bool StopRequested(const StopSignals& signals) {
    if (signals.Raised() || (ctx_.live.stop && ctx_.live.stop())) return true;
    // Esc on a terminal; headless, the input is no keyboard.
    Console& console = kit_.console;
    while (!console.Headless() && console.KeyPressed()) {
      if (console.ReadKeyCode() == key::kEsc) return true;
    }
    return false;
  }

  // Runs until a stop (true) or until no connection could be made for the
  // retry time (false).
  bool Loop(const StopSignals& signals) {
    const LiveOptions& o = ctx_.live;
    int64_t lost_since = Now();
    int64_t next_try = lost_since;
    std::vector<char> buf(64 * 1024);
    while (!StopRequested(signals)) {
      int64_t now = Now();
      if (fd_ < 0) {
        if (now >= next_try) {
          std::string error;
          fd_ = ConnectTcp(host_, port_, kConnectTimeoutMs, &error);
          now = Now();
          if (fd_ >= 0) {
            ever_connected_ = true;
            kiss_reset_ = true;
          } else {
            last_error_ = error;
            next_try = now + o.retry_every_ms;
          }
        }
        if (fd_ < 0) {
          if (now - lost_since >= o.retry_for_ms) {
            if (ever_connected_) notes_.push_back("Verbindung zu " + source_ + " verloren: " + last_error_);
            return false;
          }
          LiveLine(now);
          Show(now);
          WaitForStop(static_cast<int>(std::min<int64_t>(o.wait_ms, std::max<int64_t>(next_try - now, 1))));
          continue;
        }
      }
      std::string error;
      const int64_t n = ReadTcp(fd_, buf.data(), buf.size(), o.wait_ms, &error);
      now = Now();
      if (n < 0) {
        CloseTcp(fd_);
        fd_ = -1;
        last_error_ = error;
        lost_since = now;
        next_try = now + o.retry_every_ms;
      } else if (n > 0) {
        Received(std::string_view(buf.data(), static_cast<size_t>(n)), now);
      }
      splitter_.ExpireIdle(now);
      LiveLine(now);
      Show(now);
    }
    return true;
  }

  // Brings what changed on the screen to the terminal, at most every
  // kFrameEveryMs (a frame dropped by the console's own limit would leave
  // the last state unshown when nothing changes after it).
  void Show(int64_t now) {
    if (!dirty_ || kit_.console.Headless() || now - presented_at_ < kFrameEveryMs) return;
    kit_.console.Present();
    presented_at_ = now;
    dirty_ = false;
  }

  void Received(std::string_view bytes, int64_t now) {
    if (kiss_reset_) {
      // A new connection: a frame cut off by the old one is not continued.
      kiss_ = KissReader();
      kiss_reset_ = false;
    }
    kiss_.Feed(bytes, [this, now](std::string_view frame) {
      kit_.progress.Spinner(kSpinnerEvery, kIndicatorColumn, kSpinnerRow, kit_.colors.TextColor);
      if (recording_on_ && !recording_.Write(frame, WallMicroseconds())) {
        notes_.push_back("/PCAP " + ctx_.live.pcap_path + ": Schreibfehler, Mitschnitt endet");
        recording_on_ = false;
      }
      if (DecodeAx25(frame.substr(1), modes_, frame_) == Ax25Fault::kNone) {
        splitter_.Take(frame_, now);
      } else {
        ++malformed_;
      }
    });
    // The QSO files grow as the frames come in.
    sink_.DrainAll();
    dirty_ = true;  // spinner, QSO notes
  }

  // The live line: on the bottom frame line, or headless on standard error.
  void LiveLine(int64_t now) {
    const SplitCounts& c = splitter_.counts();
    std::string line = "Frames: " + std::to_string(c.frames) + "  QSOs: " + std::to_string(c.qsos) + " (" +
                       std::to_string(splitter_.table().count()) + " offen)";
    const int64_t unreadable = malformed_ + kiss_.counts().malformed;
    if (unreadable > 0) line += "  unlesbar: " + std::to_string(unreadable);
    if (fd_ < 0) line += "  ohne Verbindung";
    if (line == shown_line_) return;
    Console& console = kit_.console;
    if (console.Headless()) {
      const bool qsos_changed = c.qsos != shown_qsos_ || splitter_.table().count() != shown_open_ ||
                                (fd_ < 0) != shown_without_;
      if (!qsos_changed && now - shown_at_ < kHeadlessLineEveryMs) return;
      console.ErrorLine(source_ + ": " + line);
    } else {
      std::string cells = " " + line + " ";
      cells.resize(kLiveLineWidth, ' ');
      kit_.progress.PutText(kIndicatorColumn, sink_.bar_row(), cells);
      dirty_ = true;
    }
    shown_line_ = line;
    shown_at_ = now;
    shown_qsos_ = c.qsos;
    shown_open_ = splitter_.table().count();
    shown_without_ = fd_ < 0;
  }

  const MonitorContext& ctx_;
  UiKit& kit_;
  const std::string source_;
  const std::string host_;
  const std::string port_;
  QsoFileSink sink_;
  QsoSplitter splitter_;
  KissReader kiss_;
  ConnectionModes modes_;
  MonitorFrame frame_;
  PcapWriter recording_;
  bool recording_on_ = false;
  int fd_ = -1;
  bool ever_connected_ = false;
  bool gave_up_ = false;  // no connection could be made for the retry time
  bool kiss_reset_ = false;
  std::string last_error_;
  int64_t malformed_ = 0;  // KISS data frames that are no AX.25 frame
  std::vector<std::string> notes_;
  // What the live line showed last.
  std::string shown_line_;
  int64_t shown_at_ = 0;
  int shown_qsos_ = -1;
  int shown_open_ = -1;
  bool shown_without_ = false;
  bool dirty_ = false;  // the screen changed since it was last shown
  int64_t presented_at_ = INT64_MIN / 2;
};

}  // namespace

BatchTally RunKissMonitor(const MonitorContext& ctx, std::string_view source) {
  std::string host, port;
  if (!ParseKissSource(source, &host, &port)) return BatchTally();
  LiveRun run(ctx, std::string(source), host, port);
  return run.Run();
}

}  // namespace velk
