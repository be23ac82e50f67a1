#include "export/mail_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/testing.h"

namespace velk {
namespace {

using testing::CentralEuropeanTime;
using testing::TempTree;

ExportMail Mail(const std::string& file, const std::string& text, bool unread) {
  IndexRecord r;
  r.call = "QQ2XYZ";
  r.subject = "Treffen";
  r.date = "12.03.94";
  r.file_time = PackDosDateTime({1994, 3, 12, 18, 22, 0});
  r.file_name = file;
  r.mark = unread ? 1 : 0;
  return MailOf("ALLE", r, text, 0);
}

std::vector<std::string> Names(const TempTree& t, const std::string& rel) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(t.At(rel))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(MboxEntry, SeparatorHeadersQuotedFromLinesAndTheEmptyLine) {
  CentralEuropeanTime cet;
  const ExportMail m = Mail("ALLE.001", "Hallo\r\nFrom here\r\n>From there\r\nFrom\r\n\r\n", false);
  const std::string entry = MboxEntry(m);
  const std::string head = "From QQ2XYZ@packet.invalid Sat Mar 12 18:22:00 1994\n";
  ASSERT_EQ(entry.substr(0, head.size()), head);
  EXPECT_EQ(entry.substr(head.size(), MailHeaders(m, true).size()), MailHeaders(m, true));
  EXPECT_NE(MailHeaders(m, true).find("Status: RO\n"), std::string::npos);
  EXPECT_EQ(entry.substr(head.size() + MailHeaders(m, true).size()),
            "Hallo\n>From here\n>>From there\nFrom\n\n\n");
}

TEST(MessageIds, FromMboxesMaildirFilesAndJsonLines) {
  CentralEuropeanTime cet;
  const ExportMail a = Mail("ALLE.001", "From me\r\nMessage-ID: <fake@x>\r\n", true);
  const ExportMail b = Mail("ALLE.002", "zwei\r\n", false);
  // A foreign mail with its Message-ID folded onto the next line.
  const std::string foreign = "From x@y Mon Jan  1 00:00:00 2001\nSubject: fremd\nMessage-Id:\n <fremd@host>\n\ntext\n\n";
  std::unordered_set<std::string> ids;
  MboxMessageIds(MboxEntry(a) + foreign + MboxEntry(b), ids);
  EXPECT_EQ(ids, (std::unordered_set<std::string>{a.message_id, b.message_id, "<fremd@host>"}))
      << "a Message-ID line in a body is no mail's";
  EXPECT_EQ(HeaderMessageId(MaildirFileText(a)), a.message_id);
  EXPECT_EQ(HeaderMessageId("Subject: x\n\nMessage-ID: <body@x>\n"), "");
  ids.clear();
  JsonMessageIds(JsonLine(a) + "{\"other\":1}\n" + "{\"message_id\": \"<hand@made>\"}\n" + JsonLine(b), ids);
  EXPECT_EQ(ids, (std::unordered_set<std::string>{a.message_id, b.message_id, "<hand@made>"}));
}

TEST(JsonLine, OneObjectPerLineEscaped) {
  CentralEuropeanTime cet;
  const ExportMail m = Mail("ALLE.001", "Gr\x81\xE1" "e \"alle\"\r\n\tc:\\x\r\n", true);
  EXPECT_EQ(JsonLine(m), "{\"message_id\":\"" + m.message_id +
                             "\",\"board\":\"ALLE\",\"file\":\"ALLE.001\",\"call\":\"QQ2XYZ\",\"subject\":\"Treffen\","
                             "\"date\":\"1994-03-12T18:22:00+01:00\",\"unread\":true,"
                             "\"body\":\"Gr\xC3\xBC\xC3\x9F" "e \\\"alle\\\"\\n\\tc:\\\\x\\n\"}\n");
}

TEST(MailFolder, AnMboxLearnsWhatItHoldsAndAppendsAfterAnEmptyLine) {
  CentralEuropeanTime cet;
  TempTree t;
  const ExportMail a = Mail("ALLE.001", "eins\r\n", true);
  const ExportMail b = Mail("ALLE.002", "zwei\r\n", false);
  {
    auto f = MakeMailFolder(ExportFormat::kMbox, t.path(), "ALLE", 0);
    std::string where;
    ASSERT_EQ(f->Open(&where), 0);
    EXPECT_FALSE(f->Holds(a.message_id));
    EXPECT_EQ(f->Add(a, &where), 0);
    EXPECT_TRUE(f->Holds(a.message_id));
    EXPECT_EQ(f->Close(&where), 0);
    EXPECT_EQ(f->kept(), 1);
  }
  EXPECT_EQ(t.Read("ALLE.mbox"), MboxEntry(a));
  // Someone else's mail without the empty line at its end.
  t.File("ALLE.mbox", t.Read("ALLE.mbox") + "From x@y Mon Jan  1 00:00:00 2001\nMessage-ID: <f@y>\n\nohne Ende");
  auto f = MakeMailFolder(ExportFormat::kMbox, t.path(), "ALLE", 0);
  std::string where;
  ASSERT_EQ(f->Open(&where), 0);
  EXPECT_TRUE(f->Holds(a.message_id));
  EXPECT_TRUE(f->Holds("<f@y>"));
  EXPECT_EQ(f->Add(b, &where), 0);
  EXPECT_EQ(f->Close(&where), 0);
  EXPECT_EQ(t.Read("ALLE.mbox"),
            MboxEntry(a) + "From x@y Mon Jan  1 00:00:00 2001\nMessage-ID: <f@y>\n\nohne Ende\n\n" + MboxEntry(b));
  EXPECT_FALSE(t.Exists("ALLE.mbox.lock"));

  // A lock held: named, nothing written.
  t.File("ALLE.mbox.lock", "1\n");
  auto g = MakeMailFolder(ExportFormat::kMbox, t.path(), "ALLE", 0);
  EXPECT_EQ(g->Open(&where), dos::kLockViolation);
  EXPECT_EQ(where, t.At("ALLE.mbox.lock"));
}

TEST(MailFolder, AMaildirDeliversThroughTmpIntoNewOrCur) {
  CentralEuropeanTime cet;
  TempTree t;
  const ExportMail unread = Mail("ALLE.001", "eins\r\n", true);
  const ExportMail read = Mail("ALLE.002", "zwei\r\n", false);
  auto f = MakeMailFolder(ExportFormat::kMaildir, t.path(), "\x9A" "BER", 0);
  std::string where;
  ASSERT_EQ(f->Open(&where), 0);
  EXPECT_EQ(f->Add(unread, &where), 0);
  EXPECT_EQ(f->Add(read, &where), 0);
  EXPECT_EQ(f->Close(&where), 0);
  EXPECT_EQ(f->kept(), 2);
  const std::string dir = "\xC3\x9C" "BER";  // the board name on disk
  EXPECT_EQ(Names(t, dir), (std::vector<std::string>{"cur", "new", "tmp"}));
  EXPECT_EQ(Names(t, dir + "/tmp"), std::vector<std::string>{});
  EXPECT_EQ(Names(t, dir + "/new"), std::vector<std::string>{"763492920." + unread.hash + ".velk"});
  EXPECT_EQ(Names(t, dir + "/cur"), std::vector<std::string>{"763492920." + read.hash + ".velk:2,S"});
  EXPECT_EQ(t.Read(dir + "/new/763492920." + unread.hash + ".velk"), MaildirFileText(unread));
  struct stat st {};
  ASSERT_EQ(stat(t.At(dir + "/new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Read again: known by the names, also after a reader renamed one with
  // its flags, and by the header of a file named otherwise.
  std::filesystem::rename(t.At(dir + "/new/763492920." + unread.hash + ".velk"),
                          t.At(dir + "/cur/763492920." + unread.hash + ".velk:2,RS"));
  t.File(dir + "/cur/1700000000.M1P2.host:2,", "Message-ID: <fremd@host>\n\nx\n");
  auto g = MakeMailFolder(ExportFormat::kMaildir, t.path(), "\x9A" "BER", 0);
  ASSERT_EQ(g->Open(&where), 0);
  EXPECT_TRUE(g->Holds(unread.message_id));
  EXPECT_TRUE(g->Holds(read.message_id));
  EXPECT_TRUE(g->Holds("<fremd@host>"));
  EXPECT_FALSE(g->Holds(Mail("ALLE.003", "drei\r\n", true).message_id));
}

TEST(ExportFormatNamed, TheThreeWordsInAnyCase) {
  EXPECT_EQ(ExportFormatNamed("MBOX"), ExportFormat::kMbox);
  EXPECT_EQ(ExportFormatNamed("maildir"), ExportFormat::kMaildir);
  EXPECT_EQ(ExportFormatNamed("Json"), ExportFormat::kJson);
  EXPECT_EQ(ExportFormatNamed("MBOXX"), std::nullopt);
  EXPECT_EQ(ExportFormatNamed("MH"), std::nullopt);
  EXPECT_EQ(ExportFormatNamed(""), std::nullopt);
}

}  // namespace
}  // namespace velk
