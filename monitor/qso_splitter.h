// The QSO splitter: frame records in, QSO file bytes out.
//
// Every monitor source gives the same frame records (monitor_frame.h);
// this one core turns them into QSOs, one per ordered pair of from call
// and to call of I frames, each cut to 9 characters, and puts each QSO's
// text in sequence order through frame tracking (frame_tracking.h).  It
// knows nothing of files, screens or where the records come from: a
// QsoSink makes the QSO files, shows what it likes and takes the bytes.
//
// Per frame, as a TNC's monitor text is read:
//   - a frame with a digipeater path is no header for the splitter (a
//     TNC's "fm ... via ... ctl ..." line does not have the header form):
//     its header line and its text are text lines of the current frame;
//   - any other frame ends the current frame, whatever frame and QSO it
//     belongs to;
//   - only an I frame starts a frame with text, with its N(S) as sequence
//     number; other frames start nothing, so text after them is dropped.
//     An I frame with a sequence number outside 0..7, one of a connection
//     opened with SABME (counted), or one from or to a call that MyCall
//     matches as a pattern (with ExcludeMyCall; an empty MyCall leaves
//     nothing out) starts nothing either.
//
// A run ends with Finish: the current frame ends, then every QSO gets its
// last slots and trailer, in number order.
//
// Live runs (rules.live) last for weeks, so a QSO does not wait for the
// end: when its connection ends (DISC answered by UA, or DM, between its
// two calls) or no frame between its calls came for rules.idle_ms, both
// directions of the pair are finished and their records freed; a later
// connection of the pair starts the next QSO.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "monitor/frame_tracking.h"
#include "monitor/monitor_frame.h"
#include "platform/pstring.h"

namespace velk {

/// What became of a frame the splitter took.
enum class FrameFate {
  kQso,            // an I frame: its text goes into a QSO
  kText,           // a frame with a path: text of the current frame
  kNoInformation,  // no I frame: it ends the current frame, starts nothing
  kExcluded,       // an I frame from or to MyCall, left out
  kModulo128,      // an I frame of a connection opened with SABME
  kNoSequence,     // an I frame whose N(S) has no slot
};

/// What the splitter needs from the one who runs it.
class QsoSink : public QsoOutput {
 public:
  /// Told of every frame taken, once it is taken: record (the QSO) and
  /// seq (its N(S)) for kQso, nullptr otherwise.
  virtual void FrameTaken(const MonitorFrame& /*frame*/, FrameFate /*fate*/, const QsoRecord* /*record*/,
                          int /*seq*/) {}
  /// QSO `number` (1.. in the order QSOs appear) begins, with `open` QSOs
  /// open counting it: names the record's file (record.file_name) and
  /// makes it with the header lines.  May end the program (too many QSOs,
  /// no memory).
  virtual void BeginQso(int number, int open, QsoRecord& record) = 0;
  /// The QSO's trailer is written; its record is freed right after.
  virtual void EndQso(QsoRecord& record) = 0;
};

/// How frames are split.
struct SplitRules {
  PString my_call;
  bool exclude_my_call = false;
  bool live = false;
  /// Live runs: a pair's QSOs end after this long without a frame
  /// between its calls; 0: never.
  int64_t idle_ms = 0;
};

/// What a run saw.
struct SplitCounts {
  int64_t frames = 0;      // frame records taken
  int64_t info_frames = 0;  // I frames put into QSOs
  int64_t modulo128 = 0;   // frames of connections opened with SABME, not split
  int qsos = 0;            // QSOs begun
  int ended_live = 0;      // QSOs finished before the end (connection end or idle)
};

/// The QSOs open in a run, numbered in the order they first appear.  Find
/// looks a pair of calls up through a hash index of the places, so a frame
/// costs the same whether 2 or 200 QSOs are open.
class QsoTable {
 public:
  int count() const { return static_cast<int>(entries_.size()); }
  /// Open QSO i, 1-based in the order they were added.
  QsoRecord& at(int i) { return *entries_[static_cast<size_t>(i - 1)].record; }
  /// Place (1-based) of the QSO with these calls, searched from the last
  /// one back; 0 when there is none.
  int Find(std::string_view from_call, std::string_view to_call) const;
  /// Appends a QSO; returns its place.
  int Add(QsoRecord record, int64_t now_ms);
  /// Removes the QSO at place i; the ones after it move up.
  void Remove(int i);
  void Clear() {
    entries_.clear();
    slots_.clear();
  }
  /// The last time a frame between the QSO's calls came.
  int64_t LastHeard(int i) const { return entries_[static_cast<size_t>(i - 1)].last_heard_ms; }
  void Heard(int i, int64_t now_ms) { entries_[static_cast<size_t>(i - 1)].last_heard_ms = now_ms; }

 private:
  // A pair of calls as the index holds it, so a search compares words in
  // the index and never reads the records: the bytes of both calls in
  // four words (zeros after each call's bytes) and their lengths, when
  // each call has at most 16 bytes (as every call has); longer calls are
  // compared as texts.
  struct Calls {
    uint64_t words[4] = {};
    uint32_t lengths = 0;
    bool packed = false;
    friend bool operator==(const Calls&, const Calls&) = default;
  };
  static Calls CallsOf(std::string_view from_call, std::string_view to_call);
  static uint64_t Key(const Calls& calls, std::string_view from_call, std::string_view to_call);
  struct Entry {
    std::unique_ptr<QsoRecord> record;
    Calls calls;   // the record's calls
    uint64_t key;  // Key of the record's calls, to skip most comparisons
    int64_t last_heard_ms;
  };
  // Whether the entry holds these calls (calls and key made from them).
  static bool Holds(const Entry& e, const Calls& calls, uint64_t key, std::string_view from_call,
                    std::string_view to_call);
  // Puts place i into the index (a place of the same calls before it is
  // replaced: the later one is found, as a search from the last back finds
  // it).
  void Index(int i);
  // Builds the index anew for count() places, with room to grow.
  void Reindex();
  std::vector<Entry> entries_;
  // Open addressing over the keys: each slot 0 (empty) or a place.  Its size
  // is a power of two, at least twice the count.
  std::vector<int> slots_;
};

class QsoSplitter : public FrameSink {
 public:
  QsoSplitter(QsoSink& sink, SplitRules rules) : sink_(sink), rules_(std::move(rules)) {}

  /// Takes a frame; now_ms is the time it came (live runs).
  void Take(const MonitorFrame& frame, int64_t now_ms);
  /// One more text line of the current frame.
  void Text(std::string_view line);
  /// Live runs: finishes the QSOs of pairs idle since before now_ms -
  /// idle_ms.
  void ExpireIdle(int64_t now_ms);
  /// The end of the input: the current frame ends, then every open QSO is
  /// finished in number order.
  void Finish();

  // FrameSink, for readers that hand their frames straight on.
  void Frame(const MonitorFrame& frame) override { Take(frame, 0); }
  void MoreText(std::string_view line) override { Text(line); }

  const SplitCounts& counts() const { return counts_; }
  QsoTable& table() { return table_; }

 private:
  bool Excluded(std::string_view from, std::string_view to) const;
  // False when the frame is left out (Excluded).
  bool StartFrame(const MonitorFrame& frame, int64_t now_ms);
  void NoteConnectionEnd(const MonitorFrame& frame);
  void HeardPair(const MonitorFrame& frame, int64_t now_ms);
  // Finishes the QSOs of both directions of a pair.
  void FinishPair(std::string_view a, std::string_view b);
  // Finishes the QSO at place i and frees it.
  void FinishAt(int i);

  QsoSink& sink_;
  const SplitRules rules_;
  QsoTable table_;
  SplitCounts counts_;
  bool has_frame_ = false;  // there is a current frame
  int frame_qso_ = 0;       // its QSO's place in the table
  int frame_seq_ = 0;       // its sequence number
  // Live runs: pairs whose DISC waits for its UA ("from to" of the DISC).
  std::vector<std::pair<PString, PString>> disc_sent_;
};

}  // namespace velk
