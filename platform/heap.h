// VELK's own heap accounting.
//
// The memory checks before every table entry, window copy and lister line
// are made against a heap of fixed size that VELK keeps the books of: the
// owners Take what they hold and Give it back when they release it.  Free
// heap and largest free block are both what is left.  The size is what the
// host has available for the process, or $VELK_HEAP_BYTES, so every
// memory-short path can be run with a small heap.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files.h"  // Environment

namespace velk {

class HeapAccount {
 public:
  /// A heap of `size` bytes, all free (a negative size counts as 0).
  explicit HeapAccount(int64_t size);

  int64_t Size() const { return size_; }
  int64_t FreeBytes() const { return size_ - used_; }
  /// The largest block that could be taken; the same as FreeBytes here.
  int64_t LargestBlock() const { return FreeBytes(); }
  /// Takes n bytes; false (nothing taken) when fewer are free or n < 0.
  bool Take(int64_t n);
  /// Gives n bytes back (never more than are taken).
  void Give(int64_t n);

 private:
  int64_t size_;
  int64_t used_ = 0;
};

/// Heap size from the figures: $VELK_HEAP_BYTES when it is a decimal
/// number, otherwise MemAvailable of the /proc/meminfo text, capped by the
/// address-space limit (a negative limit means none).  When meminfo has no
/// MemAvailable line, `fallback` is used (capped the same way).
int64_t HeapSizeFrom(const Environment& env, std::string_view meminfo, int64_t as_limit,
                     int64_t fallback);

/// The heap size for this host: HeapSizeFrom with /proc/meminfo, the soft
/// RLIMIT_AS and the system's available physical pages.
int64_t HostHeapSize(const Environment& env);

}  // namespace velk
