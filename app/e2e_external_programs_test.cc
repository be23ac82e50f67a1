// The editor (E) and the print program (P) of the message list, started
// for real: little scripts that write down the arguments they got.  The
// programs and their options arrive as written in VELK.CFG, case and all,
// each word one argument, the message path one argument of its own; an
// empty EDITORPROGRAM takes $VISUAL, then $EDITOR, then vi.
#include <cstdlib>

#include "tests/testing.h"

namespace velk::testing {
namespace {

// A script that writes its $0 and each argument on a line of <name>.ARGS
// in drive C's root.
std::string RecordingScript(const std::string& name) {
  return "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$VELK_DRIVE_C/" + name +
         ".ARGS\"\n";
}

void WriteScript(const Installation& inst, const std::string& rel, const std::string& text) {
  inst.WriteC(rel, text);
  fs::permissions(inst.C(rel), fs::perms::owner_all);
}

// The example captures' mails filed (board ALLE first in the menu).
void FileExampleMails(const Installation& inst) {
  inst.CopyExample("captures/BOX1203.TXT", "BOX1203.TXT");
  const HeadlessResult r = RunHeadless(inst.Headless({"X", "C:\\BOX1203.TXT", "/QUIT"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(inst.ExistsC("MAIL/ALLE/ALLE.001"));
}

// Opens ALLE's message list, edits and prints its first message, leaves.
void EditAndPrint(PtyOptions o) {
  PtySession p(std::move(o));
  ASSERT_TRUE(Idle(p)) << p.ScreenText();
  Keys(p, {"Enter"});
  ASSERT_TRUE(p.terminal().Contains("ALLE.001")) << p.ScreenText();
  Keys(p, {"e"});
  Keys(p, {"p"});
  ASSERT_TRUE(p.terminal().Contains("drucken?")) << p.ScreenText();
  Keys(p, {"j", "Esc"});
  p.TypeKey("Esc");
  ASSERT_ENDED_CLEANLY(p);
}

TEST(ExternalProgramsEndToEnd, ProgramsAndOptionsAsWritten) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig({{"EDITORPROGRAM \"vi\"", "EDITORPROGRAM \"C:\\Bin\\Edit.sh -n --Mode=Keep\""},
                         {"PRINTPROGRAM \"lpr\"", "PRINTPROGRAM \"C:\\Bin\\Print.sh\""},
                         {"PRINTPROGRAM-OPTIONS \"\"", "PRINTPROGRAM-OPTIONS \"-P Lp1  -o Landscape\""}});
  WriteScript(inst, "Bin/Edit.sh", RecordingScript("EDIT"));
  WriteScript(inst, "Bin/Print.sh", RecordingScript("PRINT"));
  FileExampleMails(inst);
  EditAndPrint(inst.Options());
  const std::string message = inst.C("MAIL/ALLE/ALLE.001");
  EXPECT_EQ(inst.ReadC("EDIT.ARGS"), inst.C("Bin/Edit.sh") + "\n-n\n--Mode=Keep\n" + message + "\n");
  EXPECT_EQ(inst.ReadC("PRINT.ARGS"), inst.C("Bin/Print.sh") + "\n" + message + "\n-P\nLp1\n-o\nLandscape\n");
}

TEST(ExternalProgramsEndToEnd, EmptyEditorProgramFallsBack) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig({{"EDITORPROGRAM \"vi\"", "EDITORPROGRAM \"\""}});
  WriteScript(inst, "Bin/Visual.sh", RecordingScript("EDIT"));
  WriteScript(inst, "Bin/Editor.sh", RecordingScript("EDIT"));
  WriteScript(inst, "Path/vi", RecordingScript("EDIT"));
  WriteScript(inst, "Path/lpr", "#!/bin/sh\n");
  FileExampleMails(inst);
  const std::string path = inst.C("Path") + ":" + std::getenv("PATH");
  const std::string message = inst.C("MAIL/ALLE/ALLE.001");
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    std::string args;
  } cases[] = {
      {{{"VISUAL", inst.C("Bin/Visual.sh") + " --Wait"}, {"EDITOR", inst.C("Bin/Editor.sh")}},
       inst.C("Bin/Visual.sh") + "\n--Wait\n" + message + "\n"},
      {{{"EDITOR", inst.C("Bin/Editor.sh")}}, inst.C("Bin/Editor.sh") + "\n" + message + "\n"},
      {{}, inst.C("Path/vi") + "\n" + message + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    fs::remove(inst.C("EDIT.ARGS"));
    PtyOptions o = inst.Options();
    o.env.emplace_back("PATH", path);
    o.env.insert(o.env.end(), c.env.begin(), c.env.end());
    EditAndPrint(o);
    EXPECT_EQ(inst.ReadC("EDIT.ARGS"), c.args);
  }
}

}  // namespace
}  // namespace velk::testing
