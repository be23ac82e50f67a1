// The board index record and the index file <board>.Dir.
//
// A board's index file lives in IndexPath and is named after the board with
// the extension ".Dir".  It is a plain sequence of 119-byte records with no
// header; the number of records is the file size divided by 119.  Each
// record describes one message file of the board:
//
//   offset size  field
//        0    7  call       length byte (0..6), then 6 characters
//        7   81  subject    length byte (0..80), then 80 characters
//       88    9  date       length byte (0..8), then 8 characters, DD.MM.YY
//       97    4  file time  packed DOS date-time of the message file,
//                           little-endian: low 16 bits hours*2048 +
//                           minutes*32 + seconds/2, high 16 bits
//                           (year-1980)*512 + month*32 + day
//      101   13  file name  length byte (0..12), then 12 characters,
//                           the name without directory (ALLE.001)
//      114    4  size       the message file's size in bytes, signed,
//                           little-endian
//      118    1  mark       1 = marked, 0 = not marked
//
// Texts are CP437.  The bytes after a text's length are written as zero.
//
// Reading is tolerant: a length byte beyond its field's capacity is taken as
// the capacity, a mark other than 1 reads as "not marked", and a trailing
// part of fewer than 119 bytes is not a record.
#pragma once

#include <cstddef>
#include <iterator>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pstring.h"

namespace velk {

inline constexpr size_t kIndexRecordSize = 119;

// Field offsets and capacities of a stored record.
inline constexpr size_t kIndexCallOffset = 0;
inline constexpr size_t kIndexCallCapacity = 6;
inline constexpr size_t kIndexSubjectOffset = 7;
inline constexpr size_t kIndexSubjectCapacity = 80;
inline constexpr size_t kIndexDateOffset = 88;
inline constexpr size_t kIndexDateCapacity = 8;
inline constexpr size_t kIndexFileTimeOffset = 97;
inline constexpr size_t kIndexFileNameOffset = 101;
inline constexpr size_t kIndexFileNameCapacity = 12;
inline constexpr size_t kIndexSizeOffset = 114;
inline constexpr size_t kIndexMarkOffset = 118;

static_assert(kIndexMarkOffset + 1 == kIndexRecordSize, "index record is 119 bytes");
static_assert(kIndexSubjectOffset == kIndexCallOffset + 1 + kIndexCallCapacity);
static_assert(kIndexDateOffset == kIndexSubjectOffset + 1 + kIndexSubjectCapacity);
static_assert(kIndexFileTimeOffset == kIndexDateOffset + 1 + kIndexDateCapacity);
static_assert(kIndexFileNameOffset == kIndexFileTimeOffset + 4);
static_assert(kIndexSizeOffset == kIndexFileNameOffset + 1 + kIndexFileNameCapacity);
static_assert(kIndexMarkOffset == kIndexSizeOffset + 4);

/// One message of a board as the message list shows it.  The texts are
/// kept within their field capacities by whoever sets them (Encode cuts
/// them anyway).
struct IndexRecord {
  PString call;           // 6: sender's callsign
  PString subject;        // 80
  PString date;           // 8: DD.MM.YY as a rule
  uint32_t file_time = 0; // packed DOS date-time
  PString file_name;      // 12: name without directory
  int32_t size = 0;       // bytes
  uint8_t mark = 0;       // 1 marked, 0 not

  friend bool operator==(const IndexRecord&, const IndexRecord&) = default;
};

/// Writes the record's 119 bytes into out, field by field, little-endian,
/// texts cut to their capacity and zero after their length.
void EncodeIndexRecord(const IndexRecord& record, uint8_t* out);
/// The record stored in the 119 bytes at in (tolerant, see above).
IndexRecord DecodeIndexRecord(const uint8_t* in);

/// The records of an index table in the index file's own form: one block of
/// 119-byte records, each field decoded when it is asked for.  A record read
/// from a file is kept as DecodeIndexRecord reads it, encoded again (its
/// file name made safe, its texts within their lengths), so the block is
/// what writing the table back gives.
///
/// The block remembers what it held when it was marked as loaded, and
/// tells whether it still holds that; it keeps a copy for the comparison
/// only from its first change on.
class IndexRecords {
 public:
  class const_iterator {
   public:
    using value_type = IndexRecord;
    using difference_type = std::ptrdiff_t;
    const_iterator() = default;
    const_iterator(const IndexRecords* records, size_t i) : records_(records), i_(i) {}
    IndexRecord operator*() const { return (*records_)[i_]; }
    const_iterator& operator++() { ++i_; return *this; }
    const_iterator operator++(int) { const_iterator old = *this; ++i_; return old; }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }

   private:
    const IndexRecords* records_ = nullptr;
    size_t i_ = 0;
  };

  size_t size() const { return bytes_.size() / kIndexRecordSize; }
  bool empty() const { return bytes_.empty(); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  /// Record i, decoded.
  IndexRecord operator[](size_t i) const;
  /// Single fields of record i, without decoding the others.
  uint8_t mark(size_t i) const { return Stored(i)[kIndexMarkOffset]; }
  int32_t file_size(size_t i) const;
  PString file_name(size_t i) const;
  PString subject(size_t i) const;
  /// Every record, decoded.
  std::vector<IndexRecord> Decoded() const;
  /// The records as an index file stores them.
  std::string_view bytes() const { return bytes_; }

  /// Replaces record i (texts cut to their fields).
  void Set(size_t i, const IndexRecord& record);
  void SetMark(size_t i, uint8_t mark);
  void push_back(const IndexRecord& record);
  /// Appends the record stored in the 119 bytes at in, as
  /// DecodeIndexRecord reads it.
  void AppendStored(const uint8_t* in);
  void Erase(size_t i);
  /// Empties the block and gives its memory back; forgets what was loaded.
  void Release();
  void Reserve(size_t records) { bytes_.reserve(records * kIndexRecordSize); }

  /// What the block holds now is what was loaded.
  void MarkLoaded();
  /// Whether the block holds what it held at MarkLoaded (false when that
  /// was never called since the last Release).
  bool SameAsLoaded() const { return loaded_ && (!changed_ || bytes_ == original_); }

 private:
  const uint8_t* Stored(size_t i) const { return reinterpret_cast<const uint8_t*>(bytes_.data()) + i * kIndexRecordSize; }
  uint8_t* Stored(size_t i) { return reinterpret_cast<uint8_t*>(bytes_.data()) + i * kIndexRecordSize; }
  // Called before every change: the loaded block is kept for SameAsLoaded.
  void WillChange();

  std::string bytes_;
  bool loaded_ = false;
  bool changed_ = false;
  std::string original_;  // the block at MarkLoaded, once changed
};

/// The bytes of an index file holding the records in order.
std::string EncodeIndexFile(std::span<const IndexRecord> records);
/// The whole records stored in bytes, at most max_records of them.
std::vector<IndexRecord> DecodeIndexFile(std::string_view bytes, size_t max_records);

}  // namespace velk
