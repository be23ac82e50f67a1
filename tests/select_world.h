// Test fixture of the file selection and the main menu: drive C a
// temporary tree with a directory SUB (a subdirectory, two files, a hidden
// one) as the current directory, and a screen kit over scripted keys.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "terminal/console.h"
#include "tests/temp_tree.h"
#include "ui/ui_kit.h"

namespace velk::testing {

class SelectWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Dir("SUB/ZDIR");
    tree_.File("SUB/b.txt", std::string(10, 'x'));
    tree_.File("SUB/A.TXT", std::string(5, 'x'));
    tree_.File("SUB/.hidden", "x");
    fs_ = std::make_unique<FileSystem>(tree_.Env());
    ASSERT_EQ(fs_->ChangeDirectory("\\SUB"), 0);
  }
  /// A fresh console and screen kit that read `keys`.
  void Start(std::vector<int> keys) {
    console_ = std::make_unique<Console>(std::make_unique<ScriptedBackend>(std::move(keys)));
    ui_ = std::make_unique<UiKit>(*console_, settings_, colors_, heap_);
  }

  TempTree tree_;
  std::unique_ptr<FileSystem> fs_;
  Settings settings_;
  ColorScheme colors_;
  HeapAccount heap_{1 << 26};
  std::unique_ptr<Console> console_;
  std::unique_ptr<UiKit> ui_;
};

}  // namespace velk::testing
