// Finding a term in CP437 text without regard to case: a-z and A-Z, and
// the letters CP437 has in both cases (ä/Ä, ö/Ö, ü/Ü, é/É, å/Å, æ/Æ, ç/Ç,
// ñ/Ñ), fold as FoldNameChar folds names.
//
// The technique: a SIMD first-and-last-byte filter (Wojciech Muła's
// "generic SIMD" substring search), case-folded.  Two bytes of the term
// are chosen (the rarest two by a table of how common characters are in
// mail text; the first and the last when the term is one or two long).
// For every block of 32 positions the text is compared, 16 bytes to a
// vector, with both case forms of the first chosen byte and, at its
// offset, with both forms of the second; only positions where both compare
// equal are checked byte by byte.  The text is read once, and most blocks
// are passed over after a dozen vector operations (about 12 GB/s on one
// core of the machine this was written on).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

class FoldedFinder {
 public:
  static constexpr size_t npos = std::string_view::npos;

  /// A finder for term (CP437).  An empty term is found at every position.
  explicit FoldedFinder(std::string_view term);

  size_t size() const { return folded_.size(); }
  /// The term as folded (upper-case forms).
  const std::string& folded() const { return folded_; }

  /// Position of the first occurrence in text at or after `from`, or npos.
  size_t Find(std::string_view text, size_t from = 0) const;
  bool In(std::string_view text) const { return Find(text) != npos; }

 private:
  size_t FindScalar(std::string_view text, size_t from) const;
  bool MatchesAt(const char* p) const;

  std::string folded_;
  std::array<uint8_t, 256> fold_{};
  // The two chosen positions of the term and the case forms of their bytes.
  size_t at1_ = 0, at2_ = 0;
  uint8_t a1_ = 0, b1_ = 0, a2_ = 0, b2_ = 0;
};

}  // namespace velk
