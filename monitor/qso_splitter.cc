// The QSO splitter: the QSO table, the current frame, and the ends of
// live QSOs.
#include "monitor/qso_splitter.h"

#include <algorithm>
#include <cstring>

#include "monitor/qso_file.h"
#include "text/scanner.h"

namespace velk {

namespace {

uint64_t Load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

uint64_t Load4(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Whether the two texts are the same.  Calls are a few bytes, so those of
// 4 to 16 are compared as two words that may overlap (the first and the
// last four or eight bytes), without a call.
bool SameText(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n >= 8 && n <= 16) return Load8(p) == Load8(q) && Load8(p + n - 8) == Load8(q + n - 8);
  if (n >= 4 && n < 8) return Load4(p) == Load4(q) && Load4(p + n - 4) == Load4(q + n - 4);
  return a == b;
}

}  // namespace

uint64_t QsoTable::Key(std::string_view from_call, std::string_view to_call) {
  // A word at a time, each multiplied in (calls are a few bytes: one or
  // two words each); the lengths tell "AB"+"C" from "A"+"BC".  The last
  // bytes of a text are read as words that may overlap the ones before, so
  // no read goes past the text and none needs a loop of its own.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (from_call.size() << 8 | to_call.size());
  auto mix = [&h](uint64_t w) {
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  };
  auto mix_text = [&mix](std::string_view s) {
    const char* p = s.data();
    size_t n = s.size();
    for (; n > 8; p += 8, n -= 8) mix(Load8(p));
    if (n >= 4) {
      mix(Load4(p) | Load4(p + n - 4) << 32);
    } else if (n > 0) {
      const auto byte = [p](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])); };
      mix(byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16);
    }
  };
  mix_text(from_call);
  mix_text(to_call);
  return h;
}

int QsoTable::Find(std::string_view from_call, std::string_view to_call) const {
  if (slots_.empty()) return 0;
  const uint64_t key = Key(from_call, to_call);
  const size_t mask = slots_.size() - 1;
  for (size_t h = static_cast<size_t>(key) & mask;; h = (h + 1) & mask) {
    const int i = slots_[h];
    if (i == 0) return 0;
    const Entry& e = entries_[static_cast<size_t>(i - 1)];
    if (e.key == key && SameText(e.record->from_call, from_call) && SameText(e.record->to_call, to_call)) return i;
  }
}

int QsoTable::Add(QsoRecord record, int64_t now_ms) {
  const uint64_t key = Key(record.from_call, record.to_call);
  entries_.push_back(Entry{std::make_unique<QsoRecord>(std::move(record)), key, now_ms});
  if (2 * entries_.size() > slots_.size()) {
    Reindex();
  } else {
    Index(count());
  }
  return count();
}

void QsoTable::Remove(int i) {
  entries_.erase(entries_.begin() + (i - 1));
  Reindex();  // the places after i have moved up
}

void QsoTable::Index(int i) {
  const Entry& added = entries_[static_cast<size_t>(i - 1)];
  const size_t mask = slots_.size() - 1;
  for (size_t h = static_cast<size_t>(added.key) & mask;; h = (h + 1) & mask) {
    int& slot = slots_[h];
    if (slot != 0) {
      const Entry& e = entries_[static_cast<size_t>(slot - 1)];
      if (e.key != added.key || e.record->from_call != added.record->from_call ||
          e.record->to_call != added.record->to_call) {
        continue;
      }
    }
    slot = i;
    return;
  }
}

void QsoTable::Reindex() {
  size_t size = 16;
  while (size < 4 * entries_.size()) size *= 2;
  slots_.assign(size, 0);
  for (int i = 1; i <= count(); ++i) Index(i);
}

namespace {

// A call as the QSO table holds it: its first kCallCapacity characters.
std::string_view CallOf(std::string_view call) { return call.substr(0, std::min(call.size(), kCallCapacity)); }

bool IsConnectionEnd(FrameType t) { return t == FrameType::kDISC || t == FrameType::kUA || t == FrameType::kDM; }

}  // namespace

void QsoSplitter::Take(const MonitorFrame& frame, int64_t now_ms) {
  ++counts_.frames;
  if (frame.modulo128) ++counts_.modulo128;
  if (rules_.live) HeardPair(frame, now_ms);
  FrameFate fate = FrameFate::kText;
  if (!frame.via.empty()) {
    // As a TNC's "via" line: no header, text of the current frame.
    Text(frame.header_line);
    for (const std::string& line : frame.lines) Text(line);
  } else {
    if (has_frame_) CloseFrame(table_.at(frame_qso_), frame_seq_, sink_);
    if (frame.type == FrameType::kI && !frame.modulo128 && frame.ns >= 0 && frame.ns < kSlotCount) {
      fate = StartFrame(frame, now_ms) ? FrameFate::kQso : FrameFate::kExcluded;
    } else {
      fate = frame.type != FrameType::kI ? FrameFate::kNoInformation
             : frame.modulo128           ? FrameFate::kModulo128
                                         : FrameFate::kNoSequence;
    }
  }
  sink_.FrameTaken(frame, fate, fate == FrameFate::kQso ? &table_.at(frame_qso_) : nullptr, frame_seq_);
  if (rules_.live && IsConnectionEnd(frame.type)) NoteConnectionEnd(frame);
}

void QsoSplitter::Text(std::string_view line) {
  if (has_frame_) AddFrameLine(table_.at(frame_qso_), frame_seq_, line);
}

bool QsoSplitter::Excluded(std::string_view from, std::string_view to) const {
  // An empty MyCall names no call; as a pattern it would match every call
  // and leave every frame out (and DeleteM would then delete the capture
  // with nothing written from it), so it excludes nothing.
  if (!rules_.exclude_my_call || rules_.my_call.empty()) return false;
  return Matched(ScanPattern(from, rules_.my_call, rules_.my_call)) ||
         Matched(ScanPattern(to, rules_.my_call, rules_.my_call));
}

bool QsoSplitter::StartFrame(const MonitorFrame& frame, int64_t now_ms) {
  const std::string_view from = CallOf(frame.from);
  const std::string_view to = CallOf(frame.to);
  if (Excluded(from, to)) return false;
  const int s = frame.ns;
  has_frame_ = true;
  frame_seq_ = s;
  int k = table_.Find(from, to);
  if (k == 0) {
    QsoRecord record = NewQsoRecord(from, to, "", s);
    record.pending.reserve(kQsoBufferBytes + 2 * kLongCapacity);
    sink_.BeginQso(counts_.qsos + 1, table_.count() + 1, record);
    ++counts_.qsos;
    k = table_.Add(std::move(record), now_ms);
  }
  frame_qso_ = k;
  ++counts_.info_frames;
  QsoRecord& r = table_.at(k);
  for (const std::string& line : frame.lines) AddFrameLine(r, s, line);
  return true;
}

void QsoSplitter::HeardPair(const MonitorFrame& frame, int64_t now_ms) {
  const PString from(frame.from, kCallCapacity);
  const PString to(frame.to, kCallCapacity);
  if (int i = table_.Find(from, to)) table_.Heard(i, now_ms);
  if (int j = table_.Find(to, from)) table_.Heard(j, now_ms);
}

void QsoSplitter::NoteConnectionEnd(const MonitorFrame& frame) {
  const PString from(frame.from, kCallCapacity);
  const PString to(frame.to, kCallCapacity);
  auto waiting = [&](const PString& a, const PString& b) {
    return std::find(disc_sent_.begin(), disc_sent_.end(), std::make_pair(a, b));
  };
  if (frame.type == FrameType::kDISC) {
    if (waiting(from, to) == disc_sent_.end()) disc_sent_.emplace_back(from, to);
    return;
  }
  if (frame.type == FrameType::kUA) {
    auto it = waiting(to, from);  // the UA answers the other side's DISC
    if (it == disc_sent_.end()) return;
    disc_sent_.erase(it);
  } else {  // DM
    for (auto it = waiting(from, to); it != disc_sent_.end(); it = waiting(from, to)) disc_sent_.erase(it);
    for (auto it = waiting(to, from); it != disc_sent_.end(); it = waiting(to, from)) disc_sent_.erase(it);
  }
  FinishPair(from, to);
}

void QsoSplitter::FinishPair(std::string_view a, std::string_view b) {
  // The direction that began first is finished first, as at the end.
  const int i = table_.Find(a, b);
  const int j = table_.Find(b, a);
  const int first = (i != 0 && (j == 0 || i < j)) ? i : j;
  if (first == 0) return;
  FinishAt(first);
  if (int other = first == i ? table_.Find(b, a) : table_.Find(a, b)) FinishAt(other);
}

void QsoSplitter::ExpireIdle(int64_t now_ms) {
  if (!rules_.live || rules_.idle_ms <= 0) return;
  for (int i = 1; i <= table_.count();) {
    if (now_ms - table_.LastHeard(i) >= rules_.idle_ms) {
      FinishAt(i);
    } else {
      ++i;
    }
  }
}

void QsoSplitter::FinishAt(int i) {
  QsoRecord& r = table_.at(i);
  if (has_frame_ && frame_qso_ == i) {
    // The QSO's frame ends as at the end of the input.
    CloseFrame(r, frame_seq_, sink_);
    has_frame_ = false;
  }
  FinishQso(r, sink_);
  sink_.EndQso(r);
  table_.Remove(i);
  if (has_frame_ && frame_qso_ > i) --frame_qso_;
  if (rules_.live) ++counts_.ended_live;
}

void QsoSplitter::Finish() {
  if (has_frame_) CloseFrame(table_.at(frame_qso_), frame_seq_, sink_);
  has_frame_ = false;
  for (int k = 1; k <= table_.count(); ++k) {
    QsoRecord& r = table_.at(k);
    FinishQso(r, sink_);
    sink_.EndQso(r);
  }
  table_.Clear();
}

}  // namespace velk
