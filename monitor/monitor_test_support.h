// Test fixtures of the monitor tests: the QSO file's body pieces as bytes
// (the missing-frame marker line, the trailer), an output that keeps what
// a QSO writes in memory, a QSO sink that keeps whole QSOs in memory, and a
// frame sink that collects the records a reader gives.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/frame_tracking.h"
#include "monitor/monitor_frame.h"
#include "monitor/qso_splitter.h"

namespace velk::testing_monitor {

/// The marker line of a missing frame, with the line ends around it.
inline const std::string kMarker = "\r\n#####Fehlendes Frame#####\r\n";

/// A QSO file's trailer for this number of missing frames.
inline std::string Trailer(int missing) {
  return "\r\n" + std::string(80, '=') + "\r\n" + std::to_string(missing) + " fehlende Frames\r\n";
}

/// Collects what one QSO writes.
class StringOutput : public QsoOutput {
 public:
  void Write(QsoRecord&, std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

/// Keeps every QSO's body and trailer in memory, by QSO number, and the
/// order of the QSOs' ends.
class MemorySink : public QsoSink {
 public:
  void BeginQso(int number, int open, QsoRecord& record) override {
    record.file_name = std::to_string(number);
    begun.push_back(record.from_call.str() + ">" + record.to_call.str());
    most_open = open > most_open ? open : most_open;
    files[number];
  }
  void EndQso(QsoRecord& record) override { ended.push_back(std::stoi(record.file_name.str())); }
  void Write(QsoRecord& record, std::string_view bytes) override {
    files[std::stoi(record.file_name.str())].append(bytes);
  }
  std::map<int, std::string> files;  // body and trailer of QSO n
  std::vector<std::string> begun;    // "from>to" of each QSO begun
  std::vector<int> ended;            // numbers, in the order they ended
  int most_open = 0;
};

/// Collects a reader's frames; text handed on line by line joins the
/// frame given last.
class FrameCollector : public FrameSink {
 public:
  void Frame(const MonitorFrame& frame) override { frames.push_back(frame); }
  void MoreText(std::string_view line) override {
    if (frames.empty()) {
      orphan_lines.emplace_back(line);
    } else {
      frames.back().lines.emplace_back(line);
    }
  }
  std::vector<MonitorFrame> frames;
  std::vector<std::string> orphan_lines;  // text before any frame (none expected)
};

/// A frame record as the tests write one: "I" frames with N(S) and N(R),
/// other types by name; the header line is the TNC's.
inline MonitorFrame MakeFrame(const std::string& from, const std::string& to, FrameType type,
                              int ns = 0, std::vector<std::string> lines = {},
                              std::vector<ViaCall> via = {}) {
  MonitorFrame f;
  f.from = from;
  f.to = to;
  f.type = type;
  f.ns = ns;
  f.via = std::move(via);
  if (type == FrameType::kI || type == FrameType::kUI) f.pid = 0xF0;
  f.role = FrameRole::kCommand;
  f.lines = std::move(lines);
  f.header_line = TncHeaderLine(f);
  return f;
}

}  // namespace velk::testing_monitor
