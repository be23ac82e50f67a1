// The walk over the files a command-line name stands for: a plain name, or
// a path whose last component holds the DOS wildcards * and ?.
//
// Matches are the plain files of the pattern's directory (no directories,
// no hidden or system files; read-only files count) whose names fit the
// last component under the DOS 8.3 rules, in listing order.  The listing
// is taken when a search starts, so files deleted or created while the
// matches are worked through do not disturb the walk.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/files.h"
#include "platform/pstring.h"

namespace velk {

class WildcardIterator {
 public:
  explicit WildcardIterator(const FileSystem& fs) : fs_(fs) {}

  /// Clears the search (the module's start): no pattern, no match.
  void Reset();
  /// With a pattern other than the stored one, starts a new search for it;
  /// otherwise moves to the next match.  False when there is none (any
  /// more); the stored pattern is then cleared, so the same pattern starts
  /// afresh next time.  The empty pattern has no matches.
  bool NextMatch(const PString& pattern);
  /// The pattern's directory part (up to and including its last separator
  /// or drive colon) followed by the current match's name.
  PString MatchPath() const;
  /// The current match's name, upper-cased.
  PString MatchName() const;
  /// The pattern of the search under way (empty when none).
  const PString& pattern() const { return pattern_; }

 private:
  const FileSystem& fs_;
  PString pattern_;
  PString directory_;
  std::vector<DirEntry> matches_;
  size_t next_ = 0;     // index of the match after the current one
  bool have_ = false;   // a current match exists
};

}  // namespace velk
