// PString: the length-prefixed text of at most 255 single-byte CP437
// characters that every part of VELK passes around.
//
// It lives in a fixed 256-byte block (no heap), so copying one or keeping
// one per line of a capture costs no allocation.  Anything assigned or
// appended beyond the capacity is cut off silently; a field declared with a
// smaller capacity cuts with Cut(n) or the capacity constructor.  Indexing
// in C++ is 0-based; comparisons are byte-wise.
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velk {

class PString {
 public:
  static constexpr size_t kCapacity = 255;

  PString() {}  // NOLINT: user-provided, so a const PString needs no initialiser
  PString(std::string_view s) { Assign(s); }                  // NOLINT: implicit by design
  PString(const char* s) { Assign(std::string_view(s)); }     // NOLINT
  PString(const std::string& s) { Assign(std::string_view(s)); }  // NOLINT
  /// A text cut to `capacity` characters (for fields of 6, 8, 40, 67 ...).
  PString(std::string_view s, size_t capacity) {
    Assign(s.substr(0, std::min(s.size(), capacity)));
  }

  void Assign(std::string_view s) {
    len_ = static_cast<uint8_t>(std::min(s.size(), kCapacity));
    if (len_ != 0) std::memcpy(data_, s.data(), len_);
  }
  PString& operator=(std::string_view s) { Assign(s); return *this; }
  PString& operator=(const char* s) { Assign(std::string_view(s)); return *this; }
  PString& operator=(const std::string& s) { Assign(std::string_view(s)); return *this; }

  size_t size() const { return len_; }
  size_t length() const { return len_; }
  bool empty() const { return len_ == 0; }
  const char* data() const { return data_; }
  char* data() { return data_; }
  /// 0-based character access; no bounds check beyond the 255-byte block.
  char operator[](size_t i) const { return data_[i]; }
  char& operator[](size_t i) { return data_[i]; }
  /// Unsigned byte at 0-based position i.
  uint8_t Byte(size_t i) const { return static_cast<uint8_t>(data_[i]); }

  std::string_view view() const { return std::string_view(data_, len_); }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(data_, len_); }

  /// Sets the length directly (0..255); used when filling data() in place.
  void SetLength(size_t n) { len_ = static_cast<uint8_t>(std::min(n, kCapacity)); }
  /// Cuts the text to at most n characters.
  void Cut(size_t n) { if (n < len_) len_ = static_cast<uint8_t>(n); }
  void clear() { len_ = 0; }

  void Append(std::string_view s) {
    size_t n = std::min(s.size(), kCapacity - len_);
    if (n != 0) std::memcpy(data_ + len_, s.data(), n);
    len_ = static_cast<uint8_t>(len_ + n);
  }
  void Append(char c) {
    if (len_ < kCapacity) data_[len_++] = c;
  }
  PString& operator+=(std::string_view s) { Append(s); return *this; }
  PString& operator+=(char c) { Append(c); return *this; }

  friend PString operator+(PString a, std::string_view b) { a.Append(b); return a; }
  friend bool operator==(const PString& a, const PString& b) { return a.view() == b.view(); }
  friend bool operator==(const PString& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const PString& a, const char* b) { return a.view() == std::string_view(b); }
  friend std::strong_ordering operator<=>(const PString& a, const PString& b) {
    // Byte-wise, as unsigned characters.
    size_t n = std::min(a.len_, b.len_);
    int c = n ? std::memcmp(a.data_, b.data_, n) : 0;
    if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.len_ <=> b.len_;
  }

 private:
  uint8_t len_ = 0;
  // Bytes beyond the length are never read, so they are left as they are:
  // making a PString costs no 255-byte fill.
  char data_[kCapacity];
};

}  // namespace velk
