// The spinner and the progress bar.
#include "ui/progress.h"

#include <algorithm>

namespace velk {

namespace {
constexpr uint8_t kSpinnerGlyphs[4] = {179, '/', '-', '\\'};
}

void Progress::ResetProgress() {
  phase_ = 0;
  count_ = 0;
  last_percent_ = -1;
  last_fill_ = -1;
}

void Progress::PutText(int column, int row, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int col = column + static_cast<int>(i);
    if (screen_.InBounds(col, row)) screen_.At(col, row).ch = static_cast<uint8_t>(text[i]);
  }
}

void Progress::Spin(int column, int row, uint8_t attribute) {
  if (screen_.InBounds(column, row)) {
    Cell& c = screen_.At(column, row);
    c.attr = attribute;
    c.ch = kSpinnerGlyphs[phase_];
  }
  phase_ = static_cast<uint8_t>((phase_ + 1) % 4);
  count_ = 0;
  console_.PresentWhileWorking();
}

void Progress::ProgressBar(int32_t percent, int width, int column, int row) {
  // Out of 0..100 is a caller's error; clamped, so that the '.' count never
  // goes negative.
  percent = std::clamp<int32_t>(percent, 0, 100);
  if (percent == last_percent_) return;
  width = std::clamp(width, 0, 255);
  const int32_t product = percent * width;
  const int fill = static_cast<int>(static_cast<double>(product) / 100.0);
  if (fill == last_fill_) return;
  // Written cell by cell, the text of fill '#' and width - fill '.'.
  for (int i = 0; i < width; ++i) {
    const int col = column + i;
    if (screen_.InBounds(col, row)) screen_.At(col, row).ch = i < fill ? '#' : '.';
  }
  last_fill_ = static_cast<int16_t>(fill);
  last_percent_ = static_cast<int16_t>(percent);
}

}  // namespace velk
