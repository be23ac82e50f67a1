// Tests of the KISS reader: framing and escapes in pieces of any size,
// commands other than data, malformed frames.
#include "monitor/kiss_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk {
namespace {

struct Result {
  std::vector<std::string> frames;
  KissCounts counts;
};

// Feeds the bytes in pieces of `piece` bytes.
Result Read(const std::string& bytes, size_t piece) {
  Result r;
  KissReader reader;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    reader.Feed(std::string_view(bytes).substr(at, piece), [&r](std::string_view f) { r.frames.emplace_back(f); });
  }
  r.counts = reader.counts();
  return r;
}

TEST(KissReader, FramesAndEscapesInPiecesOfAnySize) {
  const std::string f1 = std::string("\x00" "abc\xc0" "d\xdb" "e", 8);
  const std::string f2 = std::string("\x10" "port one", 9);
  const std::string stream = KissEncode(f1.substr(1)) + "\xc0\xc0" + KissEncode(f2.substr(1), 1) +
                             std::string("\xc0\x01\x20\xc0", 4);  // TXDELAY: no frame
  EXPECT_EQ(KissEncode(f1.substr(1)), std::string("\xc0\x00" "abc\xdb\xdc" "d\xdb\xdd" "e\xc0", 12));
  // Port 12's type byte is FEND: escaped too.
  EXPECT_EQ(KissEncode("x", 12), std::string("\xc0\xdb\xdc" "x\xc0", 5));
  EXPECT_EQ(Read(KissEncode("x", 12), 1).frames, std::vector<std::string>{"\xc0x"});
  for (size_t piece : {1u, 2u, 3u, 5u, 100u}) {
    SCOPED_TRACE(piece);
    const Result r = Read(stream, piece);
    EXPECT_EQ(r.frames, (std::vector<std::string>{f1, f2}));
    EXPECT_EQ(r.counts.frames, 2);
    EXPECT_EQ(r.counts.not_data, 1);
    EXPECT_EQ(r.counts.malformed, 0);
  }
}

TEST(KissReader, MalformedFramesAreDroppedAndCounted) {
  struct Case {
    std::string bytes;
    int malformed;
    const char* note;
  };
  const Case cases[] = {
      {std::string("\xc0\x00" "ab\xdb\xc0", 6), 1, "an escape cut off by FEND"},
      {std::string("\xc0\x00" "ab\xdb" "x" "cd\xc0", 8), 1, "an escape of no byte"},
      {"\xc0" + std::string(1, '\0') + std::string(kMaxKissFrame, 'x') + "\xc0", 1, "an over-long frame"},
      {"\xc0" + std::string(1, '\0') + std::string(kMaxKissFrame - 1, 'x') + "\xc0", 0, "the longest frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    for (size_t piece : {1u, 4u, 2000u}) {
      const Result r = Read(c.bytes + KissEncode("next"), piece);
      EXPECT_EQ(r.counts.malformed, c.malformed);
      ASSERT_FALSE(r.frames.empty());
      EXPECT_EQ(r.frames.back(), std::string(1, '\0') + "next");  // the next frame is whole
      EXPECT_EQ(r.frames.size(), c.malformed == 0 ? 2u : 1u);
    }
  }
}

}  // namespace
}  // namespace velk
