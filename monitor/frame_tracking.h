// Frame sequence tracking: puts the text of a QSO's information frames into
// its QSO file in sequence order.
//
// The I frames of a connection carry a sequence number modulo 8, and their
// texts form one stream.  A monitor capture may lack frames (not heard) and
// may hold frames twice or out of order (repeated after a timeout).  Each
// QSO therefore keeps a reorder buffer of eight slots indexed by sequence
// number.  A frame's text lines are collected in its slot until the next
// monitor header ends the frame; up to three ended frames may wait after
// the slot written last, and when a frame four or more steps ahead ends,
// the oldest waiting slots are written, each with its text or, when no text
// was seen for it, as the marker line "#####Fehlendes Frame#####".
//
// Consecutive frames run on in one line; a line break is put before a frame
// only when its first line would carry the current line past column 80.
// The line breaks inside a frame are written as captured.
//
// The QSO file's bytes go through a QsoOutput in file order; the splitter
// decides when they reach the disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "monitor/long_string.h"
#include "platform/pstring.h"

namespace velk {

inline constexpr size_t kCallCapacity = 9;
inline constexpr int kSlotCount = 8;
/// A frame's first line is put on a new line when it would pass this column.
inline constexpr int32_t kRunOnColumns = 80;
/// Width of the rule line of the trailer (and of the QSO file header).
inline constexpr int kRuleWidth = 80;
inline constexpr std::string_view kMissingFrameMarker = "#####Fehlendes Frame#####";
inline constexpr std::string_view kMissingFramesSuffix = " fehlende Frames";

/// One QSO: one direction of one connection.
struct QsoRecord {
  PString from_call;        // at most 9 characters
  PString to_call;          // at most 9 characters
  int32_t missing = 0;      // missing-frame markers written so far
  std::string file_name;    // path of the QSO file (DOS form)
  int16_t last = 7;         // sequence number of the slot written last
  LongString slots[kSlotCount];  // frame text, lines joined by CR LF
  bool filled[kSlotCount] = {};  // at least one text line was stored
  bool closed[kSlotCount] = {};  // the frame has ended: more lines are dropped
  int32_t column = 0;       // characters on the file's last, unfinished line
  std::string pending;      // file bytes not yet on the disk (the splitter's)
};

/// A record for a QSO whose first I frame has sequence number s (0..7):
/// the calls cut to 9 characters, nothing missing, column 0, all slots
/// empty, last := (s + 7) mod 8 so that the first frame is the next one.
QsoRecord NewQsoRecord(std::string_view from_call, std::string_view to_call,
                       std::string_view file_name, int s);

/// Where the bytes of a QSO file's body and trailer go, in file order.
class QsoOutput {
 public:
  virtual ~QsoOutput() = default;
  virtual void Write(QsoRecord& record, std::string_view bytes) = 0;
  /// Told when the missing-frame marker for sequence number seq is about to
  /// be written.
  virtual void FrameMissing(QsoRecord& /*record*/, int /*seq*/) {}
};

/// Steps from a to b by adding 1 modulo 8: (b - a) mod 8, in 0..7.
int SeqDistance(int a, int b);

/// Stores one text line of the frame with sequence number s in its slot
/// (after a CR LF when the slot holds text already); nothing when the
/// frame has ended.  The slot stops growing at 300 characters.
void AddFrameLine(QsoRecord& record, int s, std::string_view line);

/// Ends the frame s (a monitor header followed it) and writes the slots
/// that can no longer be completed: while s lies more than three steps
/// ahead of last, the slot after last is written.
void CloseFrame(QsoRecord& record, int s, QsoOutput& out);

/// Writes slot t (its text, or the missing-frame marker) and empties it.
void FlushSlot(QsoRecord& record, int t, QsoOutput& out);

/// The end of the capture: writes the three slots after last, whether or
/// not frames came for them, then the trailer: an empty line, 80 '=' and
/// the number of missing frames followed by " fehlende Frames", each ending
/// with CR LF.
void FinishQso(QsoRecord& record, QsoOutput& out);

}  // namespace velk
