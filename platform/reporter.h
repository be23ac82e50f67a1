// Where a model without a screen of its own (the board store) reports
// what the user must read: a notice after which the work goes on, and the
// fatal end.  The screen kit implements it with its message boxes; tests
// record what was reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velk {

/// Longest notice shown (a message box's text); longer ones are cut.
inline constexpr size_t kMessageCapacity = 77;

class Reporter {
 public:
  virtual ~Reporter() = default;
  /// A notice the user reads; the work goes on after it.
  virtual void ShowMessage(std::string_view text) = 0;
  /// Shows text and ends the program (FatalEnd).
  [[noreturn]] virtual void FatalMessage(std::string_view text) = 0;
  /// Bytes of one saved copy of the whole screen (the window a report
  /// opens needs them): memory a model leaves free when it takes more.
  virtual int64_t ScreenBytes() const = 0;
};

}  // namespace velk
