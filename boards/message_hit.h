// A place in a board where a searched term was found: the message (its
// board, index record fields and file) and the line of the hit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pstring.h"

namespace velk {

struct MessageHit {
  PString board;
  PString file_name;  // the message file's name in the board (ALLE.001)
  PString path;       // GenPath + board + "\" + file name
  PString call;
  PString date;
  PString subject;
  /// The line of the hit (CP437, without its line end; at most 255
  /// characters: the piece of a longer line that holds the hit).  For a
  /// hit in the subject alone, the subject.
  std::string line;
  /// Where the term begins in line, and its length.
  size_t column = 0;
  size_t length = 0;
  /// Byte position of the hit in the message file (0 for a hit in the
  /// subject alone): the lister opens at the line that holds it.
  int64_t offset = 0;
  /// The term was found in the index record's subject and nowhere in the
  /// message file.
  bool in_subject = false;
};

}  // namespace velk
