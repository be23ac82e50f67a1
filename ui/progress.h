// Progress indicators of the long batch runs: a rotating activity
// character redrawn every N-th call, and a bar of '#' and '.' redrawn only
// when it changes.  Both write straight into the cells at 0-based absolute
// positions; they neither move the cursor nor use the text window, and
// cost one counter step or one comparison when they do not draw.
//
// The spinner turns while VELK works, so its drawing is also when the
// window it sits on reaches the terminal: each drawing asks the console
// for a frame (Console::PresentWhileWorking, at most 20 a second).
//
// The state is shared by every caller and reset only by ResetProgress
// (the module's start).
#pragma once

#include <cstdint>
#include <string_view>

#include "terminal/console.h"
#include "terminal/screen.h"

namespace velk {

class Progress {
 public:
  explicit Progress(Console& console) : console_(console), screen_(console.screen()) {}

  /// Spinner phase 0, count 0; last percent and last fill -1.
  void ResetProgress();
  /// Writes the characters of text into cells (column, row), (column + 1,
  /// row) ...; attributes stay.  Cells off the screen are skipped.
  void PutText(int column, int row, std::string_view text);
  /// Counts one call; on every every-th (every <= 1: every) call draws the
  /// next of 179 / - \ at (column, row) in the attribute and asks for a
  /// work frame.
  /// The count is kept here, inline: the callers count every line of a
  /// large file, and only every every-th call needs the drawing.
  void Spinner(int32_t every, int column, int row, uint8_t attribute) {
    ++count_;
    if (count_ >= every) Spin(column, row, attribute);
  }
  /// A bar of width cells for percent (clamped to 0..100): percent * width
  /// / 100 '#' then '.'; drawn only when the percentage and the number of
  /// '#' both differ from the last drawn.
  void ProgressBar(int32_t percent, int width, int column, int row);

  int SpinnerPhase() const { return phase_; }
  int32_t SpinnerCount() const { return count_; }
  int16_t LastPercent() const { return last_percent_; }
  int16_t LastFill() const { return last_fill_; }

 private:
  // Spinner's drawing: the next glyph, the count back to 0, a work frame.
  void Spin(int column, int row, uint8_t attribute);

  Console& console_;
  Screen& screen_;
  uint8_t phase_ = 0;
  int32_t count_ = 0;
  int16_t last_percent_ = -1;
  int16_t last_fill_ = -1;
};

}  // namespace velk
