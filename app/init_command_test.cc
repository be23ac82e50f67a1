// The starting VELK.CFG: its paths, its text as the reader takes it, and
// the definitions it carries over from the example installation.
#include "app/init_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/config_reader.h"
#include "app/example_config.h"
#include "tests/testing.h"

namespace velk {
namespace {

Configuration ReadText(std::string_view text) {
  Configuration config;
  ConfigReader reader(config, {});
  reader.ReadText(text);
  return config;
}

TEST(StartingPathsBelow, HomeThroughDriveC) {
  struct Row {
    Environment env;
    const char* home;
    const char* gen;  // empty: not on drive C
  } rows[] = {
      {{}, "/home/op", "C:\\home\\op\\afu\\MAIL\\"},
      {{}, "/home/op/", "C:\\home\\op\\afu\\MAIL\\"},
      {{}, "/home/./x/../Op", "C:\\home\\Op\\afu\\MAIL\\"},
      {{}, "/", "C:\\afu\\MAIL\\"},
      {{{"VELK_DRIVE_C", "/srv/c"}}, "/srv/c/home/op", "C:\\home\\op\\afu\\MAIL\\"},
      {{{"VELK_DRIVE_C", "/srv/c"}}, "/srv/c", "C:\\afu\\MAIL\\"},
      {{{"VELK_DRIVE_C", "/srv/c"}}, "/srv/cd/op", ""},
      {{{"VELK_DRIVE_C", "/srv/c"}}, "/home/op", ""},
      // Another drive holding home does not count: it exists only while
      // its variable is set.
      {{{"VELK_DRIVE_C", "/srv/c"}, {"VELK_DRIVE_H", "/home"}}, "/home/op", ""},
      {{}, "relative/home", ""},
      {{}, "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.home);
    std::optional<StartingPaths> p = StartingPathsBelow(r.env, r.home);
    if (*r.gen == '\0') {
      EXPECT_EQ(p, std::nullopt);
      continue;
    }
    ASSERT_TRUE(p);
    EXPECT_EQ(p->gen, r.gen);
  }
  std::optional<StartingPaths> p = StartingPathsBelow({}, "/home/j\u00fcrgen");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->gen, "C:\\home\\j\x81rgen\\afu\\MAIL\\") << "names as VELK shows them (CP437)";
  EXPECT_EQ(p->index, "C:\\home\\j\x81rgen\\afu\\VELK\\INDEX\\");
  EXPECT_EQ(p->qso, "C:\\home\\j\x81rgen\\afu\\QSO\\");
  EXPECT_EQ(p->code, "C:\\home\\j\x81rgen\\afu\\CODE\\");
}

// A home reached through a link lies on drive C when its target does.
TEST(StartingPathsBelow, HomeThroughALink) {
  velk::testing::TempTree tree;
  tree.Dir("c/home/op");
  ASSERT_EQ(symlink(tree.At("c/home").c_str(), tree.At("homes").c_str()), 0);
  std::optional<StartingPaths> p = StartingPathsBelow({{"VELK_DRIVE_C", tree.At("c")}}, tree.At("homes/op"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->gen, "C:\\home\\op\\afu\\MAIL\\");
}

TEST(ConfigDefinitions, FromTheCommentBeforeTheFirstBlock) {
  EXPECT_EQ(ConfigDefinitions("MYCALL \"X\"\r\n\r\n# months\r\n# two\r\nMONTHS\r\n{\r\n1 \"JAN\"\r\n}\r\n"),
            "# months\r\n# two\r\nMONTHS\r\n{\r\n1 \"JAN\"\r\n}\r\n");
  EXPECT_EQ(ConfigDefinitions("A \"1\"\nPROMPTS\n{\n}\n"), "PROMPTS\n{\n}\n") << "no comment before it";
  EXPECT_EQ(ConfigDefinitions("MYCALL \"X\"\n# only keys\n"), "");
  EXPECT_EQ(ConfigDefinitions(""), "");
}

// The file reads back as written: the paths (upper-cased, as every path
// value is), the placeholder call, AUTO, the programs in their case, and
// every definition of the example installation.
TEST(StartingConfigText, ReadsBackWithTheExampleDefinitions) {
  StartingPaths paths{"C:\\home\\op\\afu\\MAIL\\", "C:\\home\\op\\afu\\VELK\\INDEX\\",
                      "C:\\home\\op\\afu\\QSO\\", "C:\\home\\op\\afu\\CODE\\"};
  const std::string text = StartingConfigText(paths, ConfigDefinitions(ExampleConfigText()));
  EXPECT_NE(text.find("RESOLOUTION \"AUTO\"\r\n"), std::string::npos);
  EXPECT_EQ(text.find("\n\n"), std::string::npos) << "CR LF throughout";
  const Configuration c = ReadText(text);
  EXPECT_EQ(c.settings.MyCall, kPlaceholderCall);
  EXPECT_EQ(c.settings.GenPath, "C:\\HOME\\OP\\AFU\\MAIL\\");
  EXPECT_EQ(c.settings.IndexPath, "C:\\HOME\\OP\\AFU\\VELK\\INDEX\\");
  EXPECT_EQ(c.settings.QsoPath, "C:\\HOME\\OP\\AFU\\QSO\\");
  EXPECT_EQ(c.settings.CodePath, "C:\\HOME\\OP\\AFU\\CODE\\");
  EXPECT_EQ(c.settings.EditorProgram, "");
  EXPECT_EQ(c.settings.PrintProgram, "lpr");
  EXPECT_FALSE(c.settings.UseMouse);
  EXPECT_FALSE(c.settings.DeleteX);

  const Configuration example = ReadText(ExampleConfigText());
  const Definitions& a = c.definitions;
  const Definitions& b = example.definitions;
  ASSERT_EQ(a.PromptTable.size(), b.PromptTable.size());
  ASSERT_EQ(a.HeaderTable.size(), b.HeaderTable.size());
  ASSERT_EQ(a.CodeTable.size(), b.CodeTable.size());
  EXPECT_GE(b.HeaderTable.size(), 3u);
  for (size_t i = 0; i < a.PromptTable.size(); ++i) EXPECT_EQ(a.PromptTable[i].Pattern, b.PromptTable[i].Pattern);
  for (size_t i = 0; i < a.HeaderTable.size(); ++i) {
    SCOPED_TRACE(b.HeaderTable[i].Name.str());
    EXPECT_EQ(a.HeaderTable[i].Name, b.HeaderTable[i].Name);
    EXPECT_EQ(a.HeaderTable[i].IdPattern, b.HeaderTable[i].IdPattern);
    EXPECT_EQ(a.HeaderTable[i].BoardPattern, b.HeaderTable[i].BoardPattern);
    EXPECT_EQ(a.HeaderTable[i].MatchCount(), b.HeaderTable[i].MatchCount());
  }
  for (size_t i = 0; i < a.CodeTable.size(); ++i) {
    EXPECT_EQ(a.CodeTable[i].Name, b.CodeTable[i].Name);
    EXPECT_EQ(a.CodeTable[i].EndPattern, b.CodeTable[i].EndPattern);
  }
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(c.months[m], example.months[m]) << m;
}

// The built-in copy is the example file of the source tree.
TEST(ExampleConfigText, IsExamplesVelkCfg) {
  std::ifstream in(std::filesystem::path(__FILE__).parent_path().parent_path() / "examples" / "VELK.CFG",
                   std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ExampleConfigText(), ss.str());
}

}  // namespace
}  // namespace velk
