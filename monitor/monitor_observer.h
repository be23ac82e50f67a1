// What a run of the monitor command tells whoever watches it ("velk M
// /EXPLAIN" prints it; see app/explain.h): every frame and where it goes,
// every QSO file begun and finished, every frame marked missing.  The run
// calls these as it works, the same in a real run and in a dry one.
#pragma once

#include <cstdint>

#include "monitor/frame_tracking.h"
#include "monitor/monitor_frame.h"
#include "monitor/qso_splitter.h"
#include "platform/pstring.h"

namespace velk {

class MonitorObserver {
 public:
  virtual ~MonitorObserver() = default;

  /// One capture begins / has ended.
  virtual void CaptureBegins(const PString& /*capture_file*/) {}
  virtual void CaptureEnds() {}
  /// A frame was taken; line: the capture line it ended on (0 for a pcap
  /// file, whose frames have no lines).  record and seq as the splitter
  /// tells them (QsoSink::FrameTaken).
  virtual void FrameTaken(int64_t /*line*/, const MonitorFrame& /*frame*/, FrameFate /*fate*/,
                          const QsoRecord* /*record*/, int /*seq*/) {}
  /// QSO `number` begins; its file is named (record.file_name).
  virtual void QsoBegins(int /*number*/, const QsoRecord& /*record*/) {}
  /// The QSO's frame with sequence number seq was not heard: its file
  /// gets the missing-frame marker.
  virtual void FrameMissing(const QsoRecord& /*record*/, int /*seq*/) {}
  /// The QSO's file is complete (record.missing markers in it).
  virtual void QsoEnds(const QsoRecord& /*record*/) {}
};

}  // namespace velk
