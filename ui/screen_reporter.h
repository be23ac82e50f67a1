// The Reporter of a program with a screen: notices and the fatal end in
// message boxes, the screen size from the window stack.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/reporter.h"
#include "ui/message_box.h"
#include "ui/window_stack.h"

namespace velk {

class ScreenReporter final : public Reporter {
 public:
  ScreenReporter(MessageBoxes& boxes, const WindowStack& windows) : boxes_(boxes), windows_(windows) {}
  void ShowMessage(std::string_view text) override { boxes_.ShowMessage(text); }
  [[noreturn]] void FatalMessage(std::string_view text) override { boxes_.FatalMessage(text); }
  int64_t ScreenBytes() const override { return windows_.ScreenBytes(); }

 private:
  MessageBoxes& boxes_;
  const WindowStack& windows_;
};

}  // namespace velk
