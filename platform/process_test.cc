#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/temp_tree.h"

namespace velk {
namespace {

using velk::testing::TempTree;

TEST(SplitCommandLine, Blanks) {
  using Words = std::vector<std::string>;
  struct Row {
    const char* line;
    Words words;
    const char* note;
  } rows[] = {
      {"lpr -P lp1 C:\\AFU\\MAIL\\ALLE\\ALLE.001", {"lpr", "-P", "lp1", "C:\\AFU\\MAIL\\ALLE\\ALLE.001"},
       "print program with options and path"},
      {"  vi   -R\tfile  ", {"vi", "-R", "file"}, "runs of blanks and tabs"},
      {"\"a b\"", {"\"a", "b\""}, "no quoting"},
      {"$HOME *", {"$HOME", "*"}, "no expansion"},
      {"", {}, "empty"},
      {"   ", {}, "blanks only"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(SplitCommandLine(r.line), r.words);
  }
}

TEST(FallbackEditor, VisualThenEditorThenVi) {
  struct Row {
    Environment env;
    const char* editor;
  } rows[] = {
      {{{"VISUAL", "code -w"}, {"EDITOR", "nano"}}, "code -w"},
      {{{"VISUAL", "  "}, {"EDITOR", "nano"}}, "nano"},
      {{{"EDITOR", "Nano -R"}}, "Nano -R"},
      {{{"EDITOR", ""}}, "vi"},
      {{}, "vi"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.editor);
    EXPECT_EQ(FallbackEditor(r.env), r.editor);
  }
}

TEST(HostTextFromCp437, ComesBackFromItsCp437Form) {
  for (const char* host : {"/usr/bin/nano", "-o Landscape", "/home/j\u00fcrgen/edit", "caf\xe9/a%41",
                           "/x/\u20ac", "relative/Name"}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(HostTextFromCp437(Cp437PathFromHost(host)), host);
  }
}

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    Script("bin/MyTool", "#!/bin/sh\nexit 7\n");
    Script("bin/tool", "#!/bin/sh\nexit 1\n");
    Script("bin/TOOL", "#!/bin/sh\nexit 2\n");
    tree_.File("bin/notexec", "#!/bin/sh\nexit 0\n");
    Script("bin/args", "#!/bin/sh\nout=\"$1\"; shift; printf '%s|' \"$@\" > \"$out\"\n");
    Script("bin/where", "#!/bin/sh\npwd > \"$1\"\n");
    Script("bin/noshebang", "echo plain > \"$1\"\n");
    tree_.Dir("work");
  }
  void Script(const std::string& rel, const std::string& text) {
    tree_.File(rel, text);
    chmod(tree_.At(rel).c_str(), 0755);
  }
  TempTree tree_;
};

TEST_F(Programs, Resolve) {
  const std::string path = "/nonexistent:" + tree_.At("bin");
  struct Row {
    const char* name;
    std::optional<std::string> found;
    const char* note;
  } rows[] = {
      {"MyTool", tree_.At("bin/MyTool"), "exact name along PATH"},
      {"MYTOOL", tree_.At("bin/MyTool"), "upper-cased name still found"},
      {"tool", tree_.At("bin/tool"), "exact match wins (lower)"},
      {"TOOL", tree_.At("bin/TOOL"), "exact match wins (upper)"},
      {"Tool", tree_.At("bin/TOOL"), "folded: first in byte order"},
      {"notexec", std::nullopt, "not executable"},
      {"missing", std::nullopt, "missing"},
      {"", std::nullopt, "empty name"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(ResolveProgram(r.name, path), r.found);
  }
  EXPECT_EQ(ResolveProgram(tree_.path() + "/BIN/MYTOOL", ""), tree_.At("bin/MyTool"))
      << "host path with directory, case folded";
  EXPECT_EQ(ResolveProgram("sh", "/usr/bin:/bin").has_value(), true);
}

TEST_F(Programs, ExitStatusAndErrors) {
  EXPECT_EQ(RunProgram("sh", {"-c", "exit 3"}), 3);
  EXPECT_EQ(RunProgram("true", {}), 0);
  EXPECT_EQ(RunProgram("sh", {"-c", "kill -9 $$"}), 128 + 9);
  EXPECT_EQ(RunProgram("velk-no-such-program", {}), kProgramNotFound);
  EXPECT_EQ(RunProgram(tree_.At("bin/MyTool"), {}), 7);
  EXPECT_EQ(RunProgram(tree_.At("bin/notexec"), {}), kProgramNotExecutable);
  EXPECT_EQ(RunProgram(tree_.At("bin/missing"), {}), kProgramNotFound);
}

TEST_F(Programs, ArgumentsPassedWithoutShell) {
  const std::string out = tree_.At("out.txt");
  EXPECT_EQ(RunProgram(tree_.At("bin/args"), {out, "a b", "*", "$HOME", ""}), 0);
  EXPECT_EQ(tree_.Read("out.txt"), "a b|*|$HOME||");
}

TEST_F(Programs, DosNamesAndWorkingDirectory) {
  FileSystem fs(tree_.Env(), "/");
  ASSERT_EQ(fs.ChangeDirectory("\\WORK"), 0);
  const std::string out = tree_.At("where.txt");
  EXPECT_EQ(RunProgram(fs, "C:\\BIN\\WHERE", {out}), 0);
  EXPECT_EQ(tree_.Read("where.txt"), tree_.At("work") + "\n") << "runs in the current directory";
  EXPECT_EQ(RunProgram(fs, "..\\bin\\mytool", {}), 7) << "relative DOS path";
  EXPECT_EQ(RunProgram(fs, "C:\\BIN\\NOTEXEC", {}), kProgramNotExecutable);
  EXPECT_EQ(RunProgram(fs, "C:\\BIN\\NONE", {}), kProgramNotFound);
  EXPECT_EQ(RunProgram(fs, "Q:\\X", {}), kProgramNotFound);
  EXPECT_EQ(RunProgram(fs, "sh", {"-c", "exit 4"}), 4) << "plain names along PATH";
}

TEST_F(Programs, TextFileWithoutInterpreterLine) {
  const std::string out = tree_.At("plain.txt");
  EXPECT_EQ(RunProgram(tree_.At("bin/noshebang"), {out}), 0);
  EXPECT_EQ(tree_.Read("plain.txt"), "plain\n");
}

}  // namespace
}  // namespace velk
