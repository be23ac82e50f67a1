#include "app/mail_commands.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(FindLine, SixFieldsSeparatedByTabs) {
  MessageHit h;
  h.board = "ALLE";
  h.file_name = "ALLE.001";
  h.call = "QQ2XYZ";
  h.date = "12.03.94";
  h.subject = "Treffen\tam Sonntag";
  h.line = "Text mit\tTab, Klingel\x07 und R\x81" "ckschritt\x08";
  EXPECT_EQ(FindLine(h), "ALLE\tALLE.001\tQQ2XYZ\t12.03.94\tTreffen am Sonntag\tText mit Tab, Klingel  und R\x81"
                         "ckschritt \n");
  h = MessageHit{};
  EXPECT_EQ(FindLine(h), "\t\t\t\t\t\n") << "empty fields keep their places";
}

TEST(SearchTermFromTyped, Utf8AsCp437) {
  struct Row {
    const char* typed;
    const char* param;
    const char* term;
  };
  const Row rows[] = {
      {"relais", "relais", "relais"},
      {"\xC3\xA4rger", "\x84rger", "\x84rger"},
      {"50%AB", "50%25AB", "50%AB"},                    // a "%" as typed, no escape
      {"\xE2\x82\xAC" "uro", "%E2%82%ACuro", "%E2%82%ACuro"},  // a character CP437 lacks
      {"caf\xE9", "caf%E9", "caf%E9"},                  // not UTF-8
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    EXPECT_EQ(SearchTermFromTyped(r.typed, r.param), r.term);
  }
}

}  // namespace
}  // namespace velk
