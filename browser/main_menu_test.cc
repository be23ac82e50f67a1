// The main menu and the about box, headless.
#include "browser/main_menu.h"

#include <gtest/gtest.h>

#include "terminal/keys.h"
#include "tests/testing.h"

namespace velk {
namespace {

using MainMenuTest = testing::SelectWorld;

TEST_F(MainMenuTest, MainMenuHotKeysRunTheirEntryInEitherCase) {
  for (int k : {'m', 'M'}) {
    SCOPED_TRACE(static_cast<char>(k));
    Start({k, key::kEsc});
    PString split_on = "unset";
    MainMenuActions a;
    a.SelectFile = [] { return PString("CAP.MON"); };
    a.SplitMonitorFiles = [&](const PString& n) { split_on = n; };
    MainMenu(*ui_, *fs_, a);
    EXPECT_EQ(split_on, "CAP.MON");
  }
}

TEST_F(MainMenuTest, MainMenuCancelledSelection) {
  // Entry 3 runs even with the empty name; entries 1, 2 and 5 do not.
  Start({'a', 'x', 'l', 'c', key::kEsc});
  int runs = 0;
  PString with_call = "unset";
  MainMenuActions a;
  a.SelectFile = [] { return PString(); };
  a.AddSingleMessage = [&](const PString&) { ++runs; };
  a.ExtractCapture = [&](const PString&) { ++runs; };
  a.RunLister = [&](const PString&) { ++runs; };
  a.FileCapturesWithCall = [&](const PString& n) { with_call = n; };
  MainMenu(*ui_, *fs_, a);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(with_call, "");
}

TEST_F(MainMenuTest, AboutBoxShowsTheTitle) {
  struct Peek : ScriptedBackend {
    using ScriptedBackend::ScriptedBackend;
    void Present(const Screen& s) override {
      if (title.empty()) title = DumpText(s, 28, 9, 38, 9);
    }
    std::string title;
  };
  auto backend = std::make_unique<Peek>(std::vector<int>{'x'});
  Peek* peek = backend.get();
  console_ = std::make_unique<Console>(std::move(backend));
  ui_ = std::make_unique<UiKit>(*console_, settings_, colors_, heap_);
  const std::string before = DumpText(console_->screen(), 0, 0, 79, 24);
  AboutBox(*ui_);
  EXPECT_EQ(peek->title, "VELK V 1.50");
  EXPECT_EQ(DumpText(console_->screen(), 0, 0, 79, 24), before);
}

}  // namespace
}  // namespace velk
