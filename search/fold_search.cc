// The case-folded first-and-last-byte filter.
#include "search/fold_search.h"

#include <bit>
#include <cstring>

#include "platform/files.h"

namespace velk {
namespace {

constexpr size_t kLane = 16;
constexpr size_t kBlock = 2 * kLane;

// Characters of mail text from the most common on (folded forms; CR and
// LF and the digits near the end).  Anything not listed counts as rarer
// than all of them.
constexpr std::string_view kCommonFirst = " ENISRATDHULCGMOBWFKZPV\r\n.,-:0123456789\x9A\x8E\x99YJXQ";

int Commonness(uint8_t folded) {
  const size_t at = kCommonFirst.find(static_cast<char>(folded));
  return at == std::string_view::npos ? -1 : static_cast<int>(kCommonFirst.size() - at);
}

}  // namespace

FoldedFinder::FoldedFinder(std::string_view term) {
  for (int c = 0; c < 256; ++c) fold_[static_cast<size_t>(c)] = static_cast<uint8_t>(FoldNameChar(static_cast<char>(c)));
  folded_.reserve(term.size());
  for (char c : term) folded_.push_back(static_cast<char>(fold_[static_cast<uint8_t>(c)]));
  const size_t n = folded_.size();
  if (n == 0) return;

  // The two rarest positions (the first one of equals), in text order.
  at1_ = 0;
  at2_ = n - 1;
  if (n > 2) {
    auto rank = [&](size_t i) { return Commonness(static_cast<uint8_t>(folded_[i])); };
    size_t best = 0;
    for (size_t i = 1; i < n; ++i) {
      if (rank(i) < rank(best)) best = i;
    }
    size_t second = best == 0 ? 1 : 0;
    for (size_t i = 0; i < n; ++i) {
      if (i != best && rank(i) < rank(second)) second = i;
    }
    at1_ = std::min(best, second);
    at2_ = std::max(best, second);
  }

  // Both case forms of a chosen byte: the folded form and the one other
  // byte that folds to it (or the folded form again).
  auto forms = [&](size_t at, uint8_t& a, uint8_t& b) {
    a = static_cast<uint8_t>(folded_[at]);
    b = a;
    for (int c = 0; c < 256; ++c) {
      if (fold_[static_cast<size_t>(c)] == a && c != a) b = static_cast<uint8_t>(c);
    }
  };
  forms(at1_, a1_, b1_);
  forms(at2_, a2_, b2_);
}

bool FoldedFinder::MatchesAt(const char* p) const {
  const size_t n = folded_.size();
  for (size_t j = 0; j < n; ++j) {
    if (fold_[static_cast<uint8_t>(p[j])] != static_cast<uint8_t>(folded_[j])) return false;
  }
  return true;
}

size_t FoldedFinder::FindScalar(std::string_view text, size_t from) const {
  const size_t n = folded_.size();
  const char* s = text.data();
  for (size_t i = from; i + n <= text.size(); ++i) {
    const auto c1 = static_cast<uint8_t>(s[i + at1_]);
    if (c1 != a1_ && c1 != b1_) continue;
    if (MatchesAt(s + i)) return i;
  }
  return npos;
}

size_t FoldedFinder::Find(std::string_view text, size_t from) const {
  const size_t n = folded_.size();
  if (n == 0) return from <= text.size() ? from : npos;
  if (text.size() < n || from > text.size() - n) return npos;

  // 16-byte vectors are what every x86-64 and ARM64 machine computes
  // directly; a block is two of them.
  using Bytes = uint8_t __attribute__((vector_size(kLane)));
  Bytes f1a, f1b, f2a, f2b;
  for (size_t k = 0; k < kLane; ++k) {
    f1a[k] = a1_;
    f1b[k] = b1_;
    f2a[k] = a2_;
    f2b[k] = b2_;
  }
  const char* s = text.data();
  size_t i = from;
  // Every start i .. i + 31 of a block lies at or before the last start.
  for (; i + kBlock - 1 + n <= text.size(); i += kBlock) {
    Bytes x1, x2, y1, y2;
    std::memcpy(&x1, s + i + at1_, kLane);
    std::memcpy(&x2, s + i + at2_, kLane);
    std::memcpy(&y1, s + i + kLane + at1_, kLane);
    std::memcpy(&y2, s + i + kLane + at2_, kLane);
    const auto lo = ((x1 == f1a) | (x1 == f1b)) & ((x2 == f2a) | (x2 == f2b));
    const auto hi = ((y1 == f1a) | (y1 == f1b)) & ((y2 == f2a) | (y2 == f2b));
    uint64_t lanes[kBlock / 8];
    std::memcpy(lanes, &lo, kLane);
    std::memcpy(lanes + 2, &hi, kLane);
    if ((lanes[0] | lanes[1] | lanes[2] | lanes[3]) == 0) continue;
    for (size_t k = 0; k < kBlock / 8; ++k) {
      if constexpr (std::endian::native == std::endian::little) {
        // One bit per candidate byte, lowest position first.
        uint64_t lane = lanes[k] & 0x8080808080808080ULL;
        while (lane != 0) {
          const size_t pos = i + k * 8 + static_cast<size_t>(std::countr_zero(lane)) / 8;
          if (MatchesAt(s + pos)) return pos;
          lane &= lane - 1;
        }
      } else {
        for (size_t j = 0; j < 8; ++j) {
          const size_t pos = i + k * 8 + j;
          if (((lanes[k] >> (8 * (7 - j))) & 0xFF) != 0 && MatchesAt(s + pos)) return pos;
        }
      }
    }
  }
  return FindScalar(text, i);
}

}  // namespace velk
