// Key codes, defined once.  Characters arrive as their CP437 code 1..255;
// keys without a character as 256 + PC scan code.
#pragma once

namespace velk::key {

constexpr int kCtrlA = 1;
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kCtrlZ = 26;
constexpr int kEsc = 27;

constexpr int kExtended = 256;
constexpr int kF1 = 256 + 59;   // 315
constexpr int kF2 = 256 + 60;
constexpr int kF3 = 256 + 61;
constexpr int kF4 = 256 + 62;
constexpr int kF5 = 256 + 63;
constexpr int kF6 = 256 + 64;
constexpr int kF7 = 256 + 65;
constexpr int kF8 = 256 + 66;
constexpr int kF9 = 256 + 67;
constexpr int kF10 = 256 + 68;  // 324
constexpr int kHome = 256 + 71;    // 327
constexpr int kUp = 256 + 72;      // 328
constexpr int kPgUp = 256 + 73;    // 329
constexpr int kLeft = 256 + 75;    // 331
constexpr int kRight = 256 + 77;   // 333
constexpr int kEnd = 256 + 79;     // 335
constexpr int kDown = 256 + 80;    // 336
constexpr int kPgDn = 256 + 81;    // 337
constexpr int kInsert = 256 + 82;  // 338
constexpr int kDelete = 256 + 83;  // 339
constexpr int kShiftTab = 256 + 15;

/// The key code of a keystroke given as (scan code, character code), as a
/// DOS key read reports it: a character code of 0 or 224 means "no
/// character", giving 256 + scan code.
constexpr int FromScanAndChar(int scan, int ch) {
  return (ch == 0 || ch == 224) ? kExtended + scan : ch;
}

}  // namespace velk::key
