// EXPORT read back by independent mail readers: Python's mailbox module
// (mbox and Maildir: headers, subjects and bodies as filed, umlauts) and
// neomutt in a real pseudo-terminal (the index screen's count and
// subjects); a second export adds nothing, an export after a new X just
// the new mails.  FIND over several boards with its exit codes.
#include <unistd.h>

#include <cstdlib>

#include "tests/testing.h"
#include "platform/process.h"

namespace velk::testing {
namespace {

// Two mails of the example installation's first mailbox (CP437): one to
// ALLE with umlauts in subject and text and a line beginning with "From ",
// one to TECHNIK.
const std::string kCapture =
    "QQ1ABC de QQ0BOX> r 41-42\r\n"
    "QQ2XYZ > ALLE     12.03.94 18:22 4 Zeilen\r\n"
    "Titel: Gr\x81\xE1" "e aus M\x81nchen\r\n"
    "Hallo zusammen,\r\n"
    "From now on: \x8E" "rger mit dem Relais.\r\n"
    "73 de Ulla\r\n"
    "QQ3DEF > TECHNIK  13.03.94 19:05 2 Zeilen\r\n"
    "Titel: Neue Relaisfrequenzen\r\n"
    "Ab dem 1. April auf 438.650.\r\n"
    "QQ1ABC de QQ0BOX>\r\n";

// One more mail to ALLE, from a later session.
const std::string kLaterCapture =
    "QQ1ABC de QQ0BOX> r 43\r\n"
    "QQ5JKL > ALLE     14.03.94 20:40 1 Zeilen\r\n"
    "Titel: Fuchsjagd\r\n"
    "Start am Wasserturm.\r\n"
    "QQ1ABC de QQ0BOX>\r\n";

// The host path of an installed program: the Debian package's first (what
// scripts/setup.sh installs), then along PATH.
std::string Program(const char* name) {
  const char* path = std::getenv("PATH");
  return ResolveProgram(name, std::string("/usr/bin:/bin:") + (path != nullptr ? path : "")).value_or("");
}

// What Python's mailbox module reads from a folder: per message the
// headers (encoded words decoded), the read flag and the body.
const char* const kMailboxDump = R"PY(
import email.header, email.utils, mailbox, re, sys
kind, path = sys.argv[1], sys.argv[2]
box = mailbox.mbox(path) if kind == "mbox" else mailbox.Maildir(path, factory=None)
msgs = sorted(box, key=lambda m: m["X-VELK-File"])
ids = set()
print(len(msgs))
for m in msgs:
    for h in ("From", "To", "Subject", "X-VELK-Board", "X-VELK-File", "MIME-Version",
              "Content-Type", "Content-Transfer-Encoding"):
        print(h + ": " + str(email.header.make_header(email.header.decode_header(m[h]))))
    print("Date: " + email.utils.parsedate_to_datetime(m["Date"]).strftime("%Y-%m-%d"))
    mid = m["Message-ID"]
    ids.add(mid)
    print("Message-ID: " + ("ok" if re.fullmatch(r"<[0-9a-f]{16}@velk\.invalid>", mid) else mid))
    flags = m.get_flags()
    print("read: " + ("yes" if ("R" in flags or "S" in flags) else "no"))
    body = m.get_payload(decode=True).decode("utf-8")
    for line in body.split("\n")[:-1]:
        print("| " + line)
print("distinct ids: " + str(len(ids)))
)PY";

struct Readers {
  std::string python = Program("python3");
  std::string neomutt = Program("neomutt");
};

class ExportEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    inst_.UseExampleConfig();
    inst_.WriteC("CAPTURES/OWN.TXT", kCapture);
  }

  HeadlessResult Velk(std::vector<std::string> args) { return RunHeadless(inst_.Headless(std::move(args))); }

  // The Python dump of a folder ("mbox" or "maildir").
  std::string Dump(const std::string& kind, const std::string& host_path) {
    inst_.WriteC("dump.py", kMailboxDump);
    HeadlessOptions o;
    o.program = readers_.python;
    o.args = {inst_.C("dump.py"), kind, host_path};
    o.env = {{"LANG", "C.UTF-8"}, {"HOME", inst_.At("home")}};
    const HeadlessResult r = RunHeadless(o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }

  Installation inst_;
  Readers readers_;
};

// The Python dump of the ALLE mail; in an mbox its "From " line is quoted
// (mboxrd), which the mailbox module leaves as it is.
std::string AlleDump(bool mbox) {
  return std::string(
             "From: QQ2XYZ <QQ2XYZ@packet.invalid>\n"
             "To: ALLE <ALLE@packet.invalid>\n"
             "Subject: Gr\u00fc\u00dfe aus M\u00fcnchen\n"
             "X-VELK-Board: ALLE\n"
             "X-VELK-File: ALLE.001\n"
             "MIME-Version: 1.0\n"
             "Content-Type: text/plain; charset=utf-8\n"
             "Content-Transfer-Encoding: 8bit\n"
             "Date: 1994-03-12\n"
             "Message-ID: ok\n"
             "read: no\n"
             "| QQ2XYZ > ALLE     12.03.94 18:22 4 Zeilen\n"
             "| Titel: Gr\u00fc\u00dfe aus M\u00fcnchen\n"
             "| Hallo zusammen,\n| ") +
         (mbox ? ">" : "") +
         "From now on: \u00c4rger mit dem Relais.\n"
         "| 73 de Ulla\n";
}

TEST_F(ExportEndToEnd, PythonsMailboxReadsTheMboxAndTheMaildirAsFiled) {
  VELK_E2E_NEED_BINARY();
  ASSERT_FALSE(readers_.python.empty()) << "python3 is installed by scripts/setup.sh";
  HeadlessResult r = Velk({"X", "C:\\CAPTURES\\OWN.TXT", "/QUIT"});
  ASSERT_EQ(r.exit_code, 0) << r.err;

  r = Velk({"EXPORT", "*", "MBOX", "~/Mail/packet"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "velk EXPORT: 2 Rubriken, 2 Mails exportiert, 0 schon vorhanden\n");
  EXPECT_EQ(r.out, "");
  const std::string mbox = inst_.At("home/Mail/packet/ALLE.mbox");
  EXPECT_EQ(Dump("mbox", mbox), "1\n" + AlleDump(true) + "distinct ids: 1\n");

  r = Velk({"export", "alle,tech*", "maildir", "C:\\Post\\Packet"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "velk EXPORT: 2 Rubriken, 2 Mails exportiert, 0 schon vorhanden\n");
  EXPECT_EQ(Dump("maildir", inst_.C("Post/Packet/ALLE")), "1\n" + AlleDump(false) + "distinct ids: 1\n");
  const std::string technik = Dump("maildir", inst_.C("Post/Packet/TECHNIK"));
  EXPECT_NE(technik.find("Subject: Neue Relaisfrequenzen\n"), std::string::npos) << technik;
  EXPECT_NE(technik.find("Date: 1994-03-13\n"), std::string::npos) << technik;

  // Again: nothing added.
  const std::string before = ReadHostFile(mbox);
  r = Velk({"EXPORT", "*", "MBOX", "~/Mail/packet"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "velk EXPORT: 2 Rubriken, 0 Mails exportiert, 2 schon vorhanden\n");
  EXPECT_EQ(ReadHostFile(mbox), before);

  // After a new X: just the new mail, after the ones there.
  inst_.WriteC("CAPTURES/LATER.TXT", kLaterCapture);
  r = Velk({"X", "C:\\CAPTURES\\LATER.TXT", "/QUIT"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = Velk({"EXPORT", "*", "MBOX", "~/Mail/packet"});
  EXPECT_EQ(r.err, "velk EXPORT: 2 Rubriken, 1 Mail exportiert, 2 schon vorhanden\n");
  const std::string after = ReadHostFile(mbox);
  EXPECT_EQ(after.substr(0, before.size()), before);
  const std::string dump = Dump("mbox", mbox);
  EXPECT_EQ(dump.substr(0, 2 + AlleDump(true).size()), "2\n" + AlleDump(true));
  EXPECT_NE(dump.find("Subject: Fuchsjagd\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("distinct ids: 2\n"), std::string::npos) << dump;
  r = Velk({"EXPORT", "*", "MAILDIR", "C:\\POST\\PACKET"});
  EXPECT_EQ(r.err, "velk EXPORT: 2 Rubriken, 1 Mail exportiert, 2 schon vorhanden\n");
}

TEST_F(ExportEndToEnd, NeomuttListsTheExportedMbox) {
  VELK_E2E_NEED_BINARY();
  ASSERT_FALSE(readers_.neomutt.empty()) << "neomutt is installed by scripts/setup.sh";
  inst_.WriteC("CAPTURES/LATER.TXT", kLaterCapture);
  ASSERT_EQ(Velk({"X", "C:\\CAPTURES\\*.TXT", "/QUIT"}).exit_code, 0);
  ASSERT_EQ(Velk({"EXPORT", "ALLE", "MBOX", "C:\\OUT"}).exit_code, 0);

  fs::create_directories(inst_.At("home/Mail"));  // neomutt's folder, or it asks to make it
  PtyOptions o;
  o.program = readers_.neomutt;
  o.args = {"-n", "-F", "/dev/null", "-R", "-f", inst_.C("OUT/ALLE.mbox")};
  o.env = {{"HOME", inst_.At("home")}, {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"},
           {"TZ", "UTC"}, {"MAIL", inst_.C("OUT/ALLE.mbox")}};
  o.cwd = inst_.C();
  PtySession p(o);
  ASSERT_TRUE(p.Started()) << p.error();
  ASSERT_TRUE(p.WaitText("Fuchsjagd")) << p.ScreenText();
  ASSERT_TRUE(p.WaitText("Msgs:")) << p.ScreenText();
  // The index: one line per mail in filing order, new (the marks), from
  // the calls, with the subjects as filed; the status line counts two.
  const std::string first = p.RowText(1), second = p.RowText(2);
  EXPECT_EQ(first.substr(0, 8), "   1 N  ") << first;
  EXPECT_NE(first.find("QQ2XYZ"), std::string::npos) << first;
  EXPECT_NE(first.find(") Gr\u00fc\u00dfe aus M\u00fcnchen"), std::string::npos) << first;
  EXPECT_EQ(second.substr(0, 8), "   2 N  ") << second;
  EXPECT_NE(second.find("QQ5JKL"), std::string::npos) << second;
  EXPECT_NE(second.find(") Fuchsjagd"), std::string::npos) << second;
  EXPECT_EQ(p.RowText(3).find_first_not_of(' '), std::string::npos) << "no third mail";
  EXPECT_NE(p.ScreenText().find("[Msgs:2 New:2"), std::string::npos) << p.ScreenText();
  p.Type("q");
  EXPECT_TRUE(p.WaitExit());
}

TEST(FindEndToEnd, HitsInSubjectsAndBodiesAcrossBoardsWithGrepsExitCodes) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.WriteC("CAPTURES/OWN.TXT", kCapture + kLaterCapture);
  ASSERT_EQ(RunHeadless(inst.Headless({"X", "C:\\CAPTURES\\OWN.TXT", "/QUIT"})).exit_code, 0);

  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  } cases[] = {
      {{"FIND", "relais"}, 0,
       "ALLE\tALLE.001\tQQ2XYZ\t12.03.94\tGr\u00fc\u00dfe aus M\u00fcnchen\tFrom now on: \u00c4rger mit dem Relais.\n"
       "TECHNIK\tTECHNIK.001\tQQ3DEF\t13.03.94\tNeue Relaisfrequenzen\tTitel: Neue Relaisfrequenzen\n",
       ""},
      // Umlauts in either case, the board list narrowed.
      {{"find", "\u00e4RGER", "ALLE"}, 0,
       "ALLE\tALLE.001\tQQ2XYZ\t12.03.94\tGr\u00fc\u00dfe aus M\u00fcnchen\tFrom now on: \u00c4rger mit dem Relais.\n", ""},
      {{"FIND", "wasserturm", "TECH*,ALLE"}, 0,
       "ALLE\tALLE.002\tQQ5JKL\t14.03.94\tFuchsjagd\tStart am Wasserturm.\n", ""},
      {{"FIND", "wasserturm", "TECHNIK"}, 1, "", ""},
      {{"FIND", "nirgends"}, 1, "", ""},
      {{"FIND", "relais", "NOPE"}, 2, "", "velk FIND: keine Rubrik passt zu \"NOPE\"\n"},
      {{"FIND"}, 2, "", "velk: Befehl FIND ohne Suchbegriff (velk ? zeigt die Aufrufm\u00f6glichkeiten)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
    const HeadlessResult r = RunHeadless(inst.Headless(c.args));
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // A message file gone: the other hits, the file named, exit code 2.
  fs::remove(inst.C("MAIL/TECHNIK/TECHNIK.001"));
  const HeadlessResult r = RunHeadless(inst.Headless({"FIND", "relais"}));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "ALLE\tALLE.001\tQQ2XYZ\t12.03.94\tGr\u00fc\u00dfe aus M\u00fcnchen\tFrom now on: \u00c4rger mit dem Relais.\n");
  EXPECT_EQ(r.err, "velk FIND: C:\\MAIL\\TECHNIK\\TECHNIK.001: Datei nicht gefunden\n");
}

// The board menu's "/": the term, the hits of every board in a list, Enter
// opens the message in the lister at the line of the hit; Esc goes back to
// the list, and from it to the menu with the cursor on the hit's board.
TEST(BoardSearchEndToEnd, SlashListsTheHitsAndOpensTheMessageAtTheHit) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  std::string capture = kCapture + "QQ1ABC de QQ0BOX> r 44\r\nQQ5JKL > SAT      14.03.94 20:40 93 Zeilen\r\n"
                                   "Titel: Peilung\r\n";
  for (int i = 0; i < 50; ++i) capture += "Zeile " + std::to_string(i) + " der Anleitung\r\n";
  capture += "Start am Wasserturm, dort steht das RELAIS.\r\n";
  for (int i = 50; i < 90; ++i) capture += "Zeile " + std::to_string(i) + " der Anleitung\r\n";
  capture += "QQ1ABC de QQ0BOX>\r\n";
  inst.WriteC("CAPTURES/OWN.TXT", capture);
  ASSERT_EQ(RunHeadless(inst.Headless({"X", "C:\\CAPTURES\\OWN.TXT", "/QUIT"})).exit_code, 0);

  PtySession p(inst.Options());
  ASSERT_TRUE(Idle(p)) << p.ScreenText();
  EXPECT_NE(p.RowText(24).find("/ Suche"), std::string::npos) << p.RowText(24);
  Keys(p, {"/"});
  EXPECT_TRUE(p.terminal().Contains("Suchbegriff (alle Rubriken)")) << p.ScreenText();
  p.Type("relais");
  Keys(p, {"Enter"});
  EXPECT_NE(p.RowText(0).find(" Suche \"relais\": 3 Treffer "), std::string::npos) << p.ScreenText();
  const std::string alle = "\u2551ALLE     ALLE.001     QQ2XYZ Gr\u00fc\u00dfe";
  EXPECT_EQ(CellsAs(p, 0, 1, alle), alle);
  EXPECT_NE(p.RowText(1).find("mit dem Relais."), std::string::npos) << p.RowText(1);
  const std::string sat = "\u2551SAT      SAT.001      QQ5JKL Peilung";
  EXPECT_EQ(CellsAs(p, 0, 2, sat), sat);
  EXPECT_NE(p.RowText(2).find("steht das RELAIS."), std::string::npos) << p.RowText(2);
  const std::string technik = "\u2551TECHNIK  TECHNIK.001  QQ3DEF ";
  EXPECT_EQ(CellsAs(p, 0, 3, technik), technik);

  Keys(p, {"Down", "Enter"});
  // The lister at the hit: its line first, the term highlighted.
  EXPECT_EQ(p.RowText(0).substr(0, 50), " VELK V 1.50   53       liste: C:\\MAIL\\SAT\\SAT.001");
  EXPECT_EQ(p.RowText(1).substr(0, 45), " Start am Wasserturm, dort steht das RELAIS. ");
  EXPECT_EQ(p.terminal().AttrAt(37, 1), kColors.MarkedTextColor);
  EXPECT_EQ(p.terminal().AttrAt(35, 1), kColors.TextColor);
  Keys(p, {"Esc"});
  EXPECT_NE(p.RowText(0).find(" Suche \"relais\""), std::string::npos) << "back in the list";
  EXPECT_EQ(p.terminal().AttrAt(1, 2), kColors.CursorTextColor) << "the cursor on the hit shown";
  Keys(p, {"Esc"});
  // The board menu, its cursor on SAT (board 2 of ALLE, SAT, TECHNIK).
  EXPECT_EQ(p.RowText(2).substr(0, 27), "    ALLE           SAT     ");
  EXPECT_EQ(p.terminal().AttrAt(19, 2), kColors.CursorMarkedTextColor);
  p.TypeKey("Esc");
  ASSERT_ENDED_CLEANLY(p);
}

}  // namespace
}  // namespace velk::testing
