// The QSO splitter: the QSO table, the current frame, and the ends of
// live QSOs.
#include "monitor/qso_splitter.h"

#include <algorithm>
#include <bit>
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

// The n (0..8) bytes at p as a word, in memory order, zeros above them.
// Little-endian machines read them as a word or two (overlapping words
// carry the same bytes in the same places); others byte by byte.
uint64_t WordOf(const char* p, size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 4) return Load4(p) | Load4(p + n - 4) << (8 * (n - 4));
    if (n == 0) return 0;
    const auto byte = [p](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i); };
    return byte(0) | byte(n / 2) | byte(n - 1);
  } else {
    uint64_t w = 0;
    for (size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return w;
  }
}

// The two words of a text of up to 16 bytes.
void PutWords(std::string_view s, uint64_t* words) {
  const size_t n = s.size();
  if (n > 8) {
    words[0] = Load8(s.data());
    words[1] = WordOf(s.data() + 8, n - 8);
  } else {
    words[0] = WordOf(s.data(), n);
    words[1] = 0;
  }
}

}  // namespace

QsoTable::Calls QsoTable::CallsOf(std::string_view from_call, std::string_view to_call) {
  Calls c;
  c.lengths = static_cast<uint32_t>(from_call.size() << 16 | (to_call.size() & 0xFFFF));
  c.packed = from_call.size() <= 16 && to_call.size() <= 16;
  if (c.packed) {
    PutWords(from_call, c.words);
    PutWords(to_call, c.words + 2);
  }
  return c;
}

uint64_t QsoTable::Key(const Calls& calls, std::string_view from_call, std::string_view to_call) {
  // Each word multiplied in; the lengths tell "AB"+"C" from "A"+"BC".
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (from_call.size() << 8 | to_call.size());
  auto mix = [&h](uint64_t w) {
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  };
  if (calls.packed) {
    for (uint64_t w : calls.words) mix(w);
    return h;
  }
  // Long calls, eight bytes at a time.
  for (std::string_view s : {from_call, to_call}) {
    for (; !s.empty(); s.remove_prefix(std::min<size_t>(s.size(), 8))) {
      mix(WordOf(s.data(), std::min<size_t>(s.size(), 8)));
    }
  }
  return h;
}

bool QsoTable::Holds(const Entry& e, const Calls& calls, uint64_t key, std::string_view from_call,
                     std::string_view to_call) {
  if (e.key != key || e.calls.packed != calls.packed) return false;
  if (calls.packed) return e.calls == calls;
  return e.record->from_call == from_call && e.record->to_call == to_call;
}

int QsoTable::Find(std::string_view from_call, std::string_view to_call) const {
  if (slots_.empty()) return 0;
  const Calls calls = CallsOf(from_call, to_call);
  const uint64_t key = Key(calls, from_call, to_call);
  const size_t mask = slots_.size() - 1;
  for (size_t h = static_cast<size_t>(key) & mask;; h = (h + 1) & mask) {
    const int i = slots_[h];
    if (i == 0) return 0;
    if (Holds(entries_[static_cast<size_t>(i - 1)], calls, key, from_call, to_call)) return i;
  }
}

int QsoTable::Add(QsoRecord record, int64_t now_ms) {
  const Calls calls = CallsOf(record.from_call, record.to_call);
  const uint64_t key = Key(calls, record.from_call, record.to_call);
  entries_.push_back(Entry{std::make_unique<QsoRecord>(std::move(record)), calls, key, now_ms});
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
    if (slot != 0 && !Holds(entries_[static_cast<size_t>(slot - 1)], added.calls, added.key,
                            added.record->from_call, added.record->to_call)) {
      continue;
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
