// Test fixtures of the monitor tests: the QSO file's body pieces as bytes
// (the missing-frame marker line, the trailer) and an output that keeps
// what a QSO writes in memory.
#pragma once

#include <string>
#include <string_view>

#include "monitor/frame_tracking.h"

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

}  // namespace velk::testing_monitor
