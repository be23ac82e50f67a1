// Frame sequence tracking: the eight-slot reorder buffer of one QSO.
#include "monitor/frame_tracking.h"

#include "text/strings.h"

namespace velk {

namespace {
constexpr std::string_view kCrLf = "\r\n";
}  // namespace

QsoRecord NewQsoRecord(std::string_view from_call, std::string_view to_call,
                       std::string_view file_name, int s) {
  QsoRecord r;
  r.from_call = PString(from_call, kCallCapacity);
  r.to_call = PString(to_call, kCallCapacity);
  r.file_name = file_name;
  r.last = static_cast<int16_t>((s + 7) % kSlotCount);
  return r;
}

// The slot count is a power of two: the low bits of the difference are
// its remainder, negative differences included.
static_assert((kSlotCount & (kSlotCount - 1)) == 0);
int SeqDistance(int a, int b) { return (b - a) & (kSlotCount - 1); }

void AddFrameLine(QsoRecord& record, int s, std::string_view line) {
  if (record.closed[s]) return;
  LongString& slot = record.slots[s];
  if (slot.length != 0) {
    if (slot.length + kCrLf.size() <= kLongCapacity) {
      // The line break as two stores (most frames have room for it).
      slot.characters[slot.length] = '\r';
      slot.characters[slot.length + 1] = '\n';
      slot.length = static_cast<uint16_t>(slot.length + kCrLf.size());
    } else {
      LongAppend(slot, kCrLf);
    }
  }
  LongAppend(slot, line);
  record.filled[s] = true;
}

void CloseFrame(QsoRecord& record, int s, QsoOutput& out) {
  record.closed[s] = true;
  while (SeqDistance(record.last, s) > 3) {
    const int t = (record.last + 1) % kSlotCount;
    FlushSlot(record, t, out);
    record.last = static_cast<int16_t>(t);
  }
}

void FlushSlot(QsoRecord& record, int t, QsoOutput& out) {
  LongString& slot = record.slots[t];
  if (record.filled[t]) {
    const uint16_t first_cr = LongPos('\r', slot);
    const int32_t first = first_cr != 0 ? first_cr - 1 : slot.length;
    if (record.column + first > kRunOnColumns) {
      out.Write(record, kCrLf);
      record.column = 0;
    }
    const uint16_t last_cr = LongPosLast('\r', slot);
    if (last_cr != 0) {
      // The text after the last CR LF.  A slot cut off right after a CR
      // (no room for the LF) ends a line too: column 0, never below.
      const int32_t after = slot.length - (last_cr + 1);
      record.column = after > 0 ? after : 0;
    } else {
      record.column += slot.length;
    }
    out.Write(record, slot.view());
  } else {
    out.FrameMissing(record, t);
    out.Write(record, kCrLf);
    out.Write(record, kMissingFrameMarker);
    out.Write(record, kCrLf);
    record.column = 0;
    ++record.missing;
  }
  record.filled[t] = false;
  record.closed[t] = false;
  slot.clear();
}

void FinishQso(QsoRecord& record, QsoOutput& out) {
  for (int i = 0; i < 3; ++i) {
    const int t = (record.last + 1) % kSlotCount;
    FlushSlot(record, t, out);
    record.last = static_cast<int16_t>(t);
  }
  out.Write(record, kCrLf);
  out.Write(record, std::string(kRuleWidth, '='));
  out.Write(record, kCrLf);
  out.Write(record, FormatNumber(record.missing).view());
  out.Write(record, kMissingFramesSuffix);
  out.Write(record, kCrLf);
}

}  // namespace velk
