// Tests of the explanation's reading of a failed match: the element named,
// its place, and what counts as coming close.
#include "app/explain.h"

#include <gtest/gtest.h>

#include <string>

namespace velk {
namespace {

TEST(HowItFails, TheElementThatFailedAndWhetherItCameClose) {
  struct Row {
    const char* text;
    const char* pattern;
    const char* macro;
    bool near_only;
    const char* expected;
  } rows[] = {
      {"QQ2XYZ > ALLE 12.03.94 18:22 6 Zeilen", "%s > %s %s %s %s Zeilen", "", true, ""},  // it matches
      {"QQ2XYZ > ALLE 12.03.94 21:00 1 Zeile", "%s > %s %s %s %s Zeilen", "", true,
       "scheitert an \"n\" (Zeichen 23 des Musters)"},
      {"Msg #5 in SAT", "Msg #%s in %s von %s", "", true, "scheitert an \" von \" (Zeichen 14 des Musters)"},
      {"QQ1ABC de QQ0BOX", "%M de %[^>]>", "QQ1ABC", true, "scheitert an \">\" (Zeichen 16 des Musters)"},
      {"Msg #x in y", "Msg #%s in %d", "", true, "scheitert an \"%d\" (Zeichen 12 des Musters)"},
      // The first literal run did not match: not close, wherever it stands.
      {"To: QQ1ABC", "From: %s", "", true, ""},
      {"QQ2XYZ < ALLE", "%s > %s", "", true, ""},
      {"QQ9ZZZ de QQ0BOX>", "%M de %[^>]>", "QQ1ABC", true, ""},
      {"abc", "%d", "", true, ""},  // no literal run at all
      // Asked for any failure, the first run is named too.
      {"To: QQ1ABC", "From: %s", "", false, "scheitert an \"From: \" (Zeichen 1 des Musters)"},
      {"abc", "%d", "", false, "scheitert an \"%d\" (Zeichen 1 des Musters)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.text) + " / " + r.pattern);
    EXPECT_EQ(HowItFails(r.text, r.pattern, r.macro, r.near_only), r.expected);
  }
}

}  // namespace
}  // namespace velk
