// Tests of the line reader: the line ends, over-long lines and the end of
// the source (in memory and from files, buffered and one read per line),
// seeking between lines, lines across buffer boundaries (against a plain
// transcription of the line rule), the number of reads, read failures, and
// the order kept by the block write.
#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/program_end.h"
#include "tests/temp_tree.h"

namespace velk {
namespace {

using Lines = std::vector<std::pair<std::string, int64_t>>;  // line, position after it

Lines ReadAll(std::string_view bytes) {
  MemorySource src(bytes);
  LineReader reader(src);
  Lines out;
  PString line;
  while (!reader.Eof()) {
    ReadTextLine(reader, line);
    out.emplace_back(line.str(), reader.Position());
    if (out.size() > bytes.size() + 1) break;  // a reader that stops moving
  }
  return out;
}

// The line rule written down step by step, one 260-byte look per line.
std::pair<std::string, int64_t> ReferenceLine(const std::string& file, int64_t p) {
  std::string block = p < static_cast<int64_t>(file.size()) ? file.substr(static_cast<size_t>(p), 260) : "";
  size_t n = block.size();
  if (n == 0) return {"", p};
  size_t i = block.find_first_of("\r\n");
  if (i == std::string::npos || i > 255) return {block.substr(0, std::min<size_t>(n, 255)), p + static_cast<int64_t>(std::min<size_t>(n, 255))};
  size_t w = (block[i] == '\r' && i + 1 < n && block[i + 1] == '\n') ? 2 : 1;
  return {block.substr(0, i), p + static_cast<int64_t>(i + w)};
}

struct LineCase {
  std::string bytes;
  Lines expected;
  const char* note;
};

std::vector<LineCase> LineEndCases() {
  const std::string l255(255, 'x');
  const std::string l256(256, 'y');
  return {
      {"AB\r\nCD", {{"AB", 4}, {"CD", 6}}, "CR LF, last line without end"},
      {"AB\nCD", {{"AB", 3}, {"CD", 5}}, "lone LF ends a line"},
      {"AB\rCD", {{"AB", 3}, {"CD", 5}}, "lone CR ends a line"},
      {"A\r\nB\nC\rD", {{"A", 3}, {"B", 5}, {"C", 7}, {"D", 8}}, "all three in one file"},
      {l255 + "\r\nZ", {{l255, 257}, {"Z", 258}}, "255 characters are one line (CR LF)"},
      {l255 + "\nZ", {{l255, 256}, {"Z", 257}}, "255 characters are one line (LF)"},
      {l255 + "\rZ", {{l255, 256}, {"Z", 257}}, "255 characters are one line (CR)"},
      {l256 + "\r\n", {{l256.substr(0, 255), 255}, {"y", 258}}, "256 characters come back as two lines"},
      {l256 + "\n", {{l256.substr(0, 255), 255}, {"y", 257}}, "256 characters and LF come back as two lines"},
      {"\r\n", {{"", 2}}, "empty line moves by 2"},
      {"\n\n", {{"", 1}, {"", 2}}, "two empty lines (LF)"},
      {"\r\n\r\n", {{"", 2}, {"", 4}}, "two empty lines (CR LF)"},
      {"AB\r", {{"AB", 3}}, "CR as the last byte"},
      {"AB\n", {{"AB", 3}}, "LF as the last byte"},
      {"A\r\rB", {{"A", 2}, {"", 3}, {"B", 4}}, "CR CR is two line ends"},
      {"A\n\rB", {{"A", 2}, {"", 3}, {"B", 4}}, "LF CR is two line ends"},
      {"A\r\n\nB", {{"A", 3}, {"", 4}, {"B", 5}}, "only one LF belongs to a CR"},
      {"A\x1A" "B\r\nC", {{"A\x1A" "B", 5}, {"C", 6}}, "Ctrl-Z is an ordinary character"},
      {std::string("A\0B\r\n", 5), {{std::string("A\0B", 3), 5}}, "NUL is an ordinary character"},
      {"ABC", {{"ABC", 3}}, "a file without any line end"},
      {l255, {{l255, 255}}, "exactly 255 without end"},
      {l256, {{l256.substr(0, 255), 255}, {"y", 256}}, "256 without end"},
      {std::string(600, 'z'), {{std::string(255, 'z'), 255}, {std::string(255, 'z'), 510}, {std::string(90, 'z'), 600}},
       "long line in pieces"},
      {l255 + "\r", {{l255, 256}}, "255 characters and a final CR"},
      {l256 + "\r", {{l256.substr(0, 255), 255}, {"y", 257}}, "256 characters and a final CR"},
      {std::string(254, 'w') + "\r\n", {{std::string(254, 'w'), 256}}, "the LF of a CR LF as the 256th byte"},
      {"\x84\x94\x81\t\r\n", {{"\x84\x94\x81\t", 6}}, "bytes as they are"},
      {"", {}, "empty file: at the end at once"},
  };
}

TEST(ReadTextLine, LineEnds) {
  for (const LineCase& c : LineEndCases()) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(ReadAll(c.bytes), c.expected);
  }
}

// The same lines from a file on disk: buffered, and one read per line.
TEST(ReadTextLine, LineEndsFromAFile) {
  testing::TempTree tree;
  for (const LineCase& c : LineEndCases()) {
    SCOPED_TRACE(c.note);
    tree.File("cap.txt", c.bytes);
    ByteFile file;
    ASSERT_EQ(file.OpenHost(tree.At("cap.txt"), ByteFile::Mode::kRead), 0);
    Lines buffered;
    {
      LineReader reader(file);
      PString line;
      while (!reader.Eof() && buffered.size() <= c.bytes.size()) {
        ReadTextLine(reader, line);
        buffered.emplace_back(line.str(), reader.Position());
      }
    }
    EXPECT_EQ(buffered, c.expected);
    EXPECT_EQ(file.Position(), static_cast<int64_t>(c.bytes.size()));  // the reader left it there

    ASSERT_EQ(file.Seek(0), 0);
    Lines direct;
    PString line;
    while (file.Position() < file.Size() && direct.size() <= c.bytes.size()) {
      ReadTextLine(file, line);
      direct.emplace_back(line.str(), file.Position());
    }
    EXPECT_EQ(direct, c.expected);
    ReadTextLine(file, line);  // at the end: empty, the position stays
    EXPECT_EQ(line.str(), "");
    EXPECT_EQ(file.Position(), static_cast<int64_t>(c.bytes.size()));
  }
}

TEST(ReadTextLine, AtTheEndTheLineIsEmptyAndThePositionStays) {
  MemorySource src("AB");
  LineReader reader(src);
  PString line("old");
  reader.ReadTextLine(line);
  EXPECT_EQ(line.str(), "AB");
  EXPECT_TRUE(reader.Eof());
  line = "old";
  reader.ReadTextLine(line);
  EXPECT_EQ(line.str(), "");
  EXPECT_EQ(reader.Position(), 2);
  reader.Seek(10);  // beyond the end
  EXPECT_TRUE(reader.Eof());
  reader.ReadTextLine(line);
  EXPECT_EQ(line.str(), "");
  EXPECT_EQ(reader.Position(), 10);
}

TEST(ReadTextLine, SeekBetweenLines) {
  MemorySource src("one\r\ntwo\r\nthree");
  LineReader reader(src, 5);
  PString line;
  reader.ReadTextLine(line);
  EXPECT_EQ(line.str(), "two");
  reader.Seek(0);
  reader.ReadTextLine(line);
  EXPECT_EQ(line.str(), "one");
  reader.Seek(11);  // inside a line: the rest of it
  reader.ReadTextLine(line);
  EXPECT_EQ(line.str(), "hree");
  reader.Seek(-3);
  EXPECT_EQ(reader.Position(), 0);
}

// Continues tells a cut piece from a whole line (a line read to its end,
// the last line of the file without an end).
TEST(LineReader, ContinuesAfterACutPieceOnly) {
  const std::string l255(255, 'x');
  struct Case {
    std::string bytes;
    std::vector<bool> continues;
    const char* note;
  } cases[] = {
      {std::string(300, 'q') + "\r\nend", {true, false, false}, "over-long line, then a short one"},
      {std::string(600, 'q'), {true, true, false}, "over-long last line without end"},
      {l255 + "\nA", {false, false}, "255 characters and LF are whole"},
      {l255, {false}, "255 characters at the end are whole"},
      {"A\r\n\r\n", {false, false}, "short lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    MemorySource src(c.bytes);
    LineReader reader(src);
    PString line;
    std::vector<bool> got;
    while (!reader.Eof() && got.size() < 10) {
      reader.ReadTextLine(line);
      got.push_back(reader.Continues());
    }
    EXPECT_EQ(got, c.continues);
  }
}

// Random bytes rich in CR, LF and long runs, several buffers long, read
// with random seeks and buffers of several sizes: every line and position
// as the rule gives them.
TEST(ReadTextLine, AgreesWithTheRuleAcrossBuffers) {
  std::mt19937 rng(4711);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string file;
    size_t size = LineReader::kBufferSize * 3 + std::uniform_int_distribution<size_t>(0, 1000)(rng);
    while (file.size() < size) {
      switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
        case 0: file += "\r\n"; break;
        case 1: file += '\r'; break;
        case 2: file += '\n'; break;
        case 3: file.append(std::uniform_int_distribution<size_t>(250, 600)(rng), 'L'); break;
        default: file.append(std::uniform_int_distribution<size_t>(0, 80)(rng), 'a' + round); break;
      }
    }
    // Small buffers put a boundary inside many lines and line ends.
    const size_t buffer_sizes[] = {1, 260, 261, 517, 4096, LineReader::kBufferSize};
    MemorySource src(file);
    LineReader reader(src, 0, buffer_sizes[round]);
    PString line;
    int64_t p = 0;
    int lines = 0;
    int seeks = 0;
    while (!reader.Eof()) {
      if (seeks < 20 && std::uniform_int_distribution<int>(0, 200)(rng) == 0) {
        ++seeks;  // back or forth, inside or outside the buffer
        p = std::uniform_int_distribution<int64_t>(0, static_cast<int64_t>(file.size()))(rng);
        reader.Seek(p);
        continue;
      }
      auto [want, next] = ReferenceLine(file, p);
      // Both ways of taking a line, mixed: copied, or viewed in the buffer.
      if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
        reader.ReadTextLine(line);
        ASSERT_EQ(line.str(), want) << "at " << p;
      } else {
        ASSERT_EQ(reader.ReadTextLineView(), want) << "at " << p;
      }
      ASSERT_EQ(reader.Position(), next) << "at " << p;
      p = next;
      ++lines;
    }
    EXPECT_EQ(p, static_cast<int64_t>(file.size()));
    EXPECT_GT(lines, 100);
  }
}

// Counts the reads that reach the source.
class CountingSource : public ByteSource {
 public:
  explicit CountingSource(std::string_view bytes, int64_t claimed_size = -1)
      : mem_(bytes), claimed_(claimed_size < 0 ? static_cast<int64_t>(bytes.size()) : claimed_size) {}
  int64_t ReadAt(int64_t pos, char* buf, size_t n) override {
    ++reads;
    if (fail_at >= 0 && pos + static_cast<int64_t>(n) > fail_at) return -dos::kReadError;
    return mem_.ReadAt(pos, buf, std::min(n, max_chunk));
  }
  int64_t Size() const override { return claimed_; }
  void Settle(int64_t pos) override { settled = pos; }

  int reads = 0;
  int64_t fail_at = -1;
  size_t max_chunk = SIZE_MAX;
  int64_t settled = -1;

 private:
  MemorySource mem_;
  int64_t claimed_;
};

TEST(LineReader, ReadsInBlocksNotPerLine) {
  std::string file;
  while (file.size() < 1000000) file += "A capture line of some ordinary length\r\n";
  CountingSource src(file);
  int lines = 0;
  {
    LineReader reader(src);
    PString line;
    while (!reader.Eof()) {
      reader.ReadTextLine(line);
      ++lines;
    }
  }
  EXPECT_EQ(lines, static_cast<int>(file.size() / 40));
  // One read per buffer, plus the few of refilling near buffer ends.
  EXPECT_LE(src.reads, static_cast<int>(file.size() / (LineReader::kBufferSize - LineReader::kWindow)) + 3);
  EXPECT_EQ(src.settled, static_cast<int64_t>(file.size()));  // told the final position
}

TEST(LineReader, ReadingOnReadsEachByteOnce) {
  // The bytes of a refill that the buffer holds already are kept, so a
  // reader going through a file asks the source for every byte once, in
  // order, without going back.
  std::string file;
  for (int i = 0; file.size() < 300000; ++i) file += std::string(static_cast<size_t>(i % 300), 'x') + "\r\n";
  struct Source : CountingSource {
    using CountingSource::CountingSource;
    int64_t ReadAt(int64_t pos, char* buf, size_t n) override {
      if (pos != next) ++jumps;
      const int64_t got = CountingSource::ReadAt(pos, buf, n);
      if (got > 0) bytes += got;
      next = pos + std::max<int64_t>(got, 0);
      return got;
    }
    int64_t next = 0, bytes = 0;
    int jumps = 0;
  } src(file);
  for (const size_t buffer : {size_t{260}, size_t{1000}, LineReader::kBufferSize}) {
    SCOPED_TRACE(buffer);
    src.next = src.bytes = src.jumps = 0;
    LineReader reader(src, 0, buffer);
    std::string joined;
    while (!reader.Eof()) {
      const std::string_view line = reader.ReadTextLineView();
      joined.append(line);
      if (!reader.Continues()) joined += "\r\n";
    }
    EXPECT_EQ(joined, file);
    EXPECT_EQ(src.bytes, static_cast<int64_t>(file.size()));
    EXPECT_EQ(src.jumps, 0);
  }
}

TEST(LineReader, SeekInsideTheBufferReadsNothing) {
  std::string file;
  for (int i = 0; i < 100; ++i) file += "line " + std::to_string(i) + "\r\n";
  CountingSource src(file);
  LineReader reader(src);
  PString line;
  for (int i = 0; i < 50; ++i) reader.ReadTextLine(line);
  int before = src.reads;
  reader.Seek(0);
  reader.ReadTextLine(line);
  EXPECT_EQ(line.str(), "line 0");
  EXPECT_EQ(src.reads, before);
}

TEST(LineReader, ShortReadsAreJoined) {
  std::string file = std::string(300, 'q') + "\r\nend";
  CountingSource src(file);
  src.max_chunk = 7;
  EXPECT_EQ(ReadAll(file), (Lines{{std::string(255, 'q'), 255}, {std::string(45, 'q'), 302}, {"end", 305}}));
  LineReader reader(src);
  PString line;
  reader.ReadTextLine(line);
  EXPECT_EQ(line.str(), std::string(255, 'q'));
}

// A source that turns out shorter than its size said must not make the
// caller loop for ever on empty lines.
TEST(LineReader, SourceShorterThanItsSizeEnds) {
  CountingSource src("AB\r\nCD", 1000);
  LineReader reader(src);
  PString line;
  int calls = 0;
  while (!reader.Eof() && calls < 10) {
    reader.ReadTextLine(line);
    ++calls;
  }
  EXPECT_TRUE(reader.Eof());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(reader.Size(), 6);
}

TEST(LineReader, ReadFailureIsARunTimeError) {
  std::string file(200000, 'x');
  CountingSource src(file);
  src.fail_at = 100000;
  LineReader reader(src);
  PString line;
  try {
    while (!reader.Eof()) reader.ReadTextLine(line);
    FAIL() << "no error";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.kind, EndKind::kRunTimeError);
    EXPECT_EQ(end.error_number, dos::kReadError);
  }
}

// A reader started inside a file reads from the file's position, and the
// file is left just after the last line read.
TEST(LineReader, StartsAndEndsAtTheFilePosition) {
  testing::TempTree tree;
  tree.File("cap.txt", "one\r\ntwo\r\nthree\r\n");
  ByteFile file;
  ASSERT_EQ(file.OpenHost(tree.At("cap.txt"), ByteFile::Mode::kRead), 0);
  ASSERT_EQ(file.Seek(5), 0);
  PString line;
  {
    LineReader reader(file);
    EXPECT_EQ(reader.Size(), 17);
    reader.ReadTextLine(line);
    EXPECT_EQ(line.str(), "two");
  }
  EXPECT_EQ(file.Position(), 10);
  ReadTextLine(file, line);
  EXPECT_EQ(line.str(), "three");
}

TEST(LineReader, ReadingAClosedFileIsARunTimeError) {
  ByteFile file;
  PString line;
  try {
    ReadTextLine(file, line);
    FAIL() << "no error";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.kind, EndKind::kRunTimeError);
    EXPECT_EQ(end.error_number, dos::kFileNotOpen);
  }
  // The buffered reader says the same (it reported 100, a read error).
  try {
    LineReader reader(file);
    FAIL() << "no error";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.kind, EndKind::kRunTimeError);
    EXPECT_EQ(end.error_number, dos::kFileNotOpen);
  }
}

TEST(TextBlockWrite, KeepsTheOrderOfWrites) {
  testing::TempTree tree;
  std::string block(300, 'b');
  std::string big(3 * TextWriter::kBufferSize, 'B');
  TextWriter out;
  ASSERT_EQ(out.OpenHost(tree.At("qso.txt")), 0);
  out.Write("first ");
  EXPECT_EQ(TextBlockWrite(out, block.data(), static_cast<uint16_t>(block.size())), 300u);
  out.WriteLn(" second");
  EXPECT_EQ(TextBlockWrite(out, big.data(), static_cast<uint16_t>(big.size())), big.size());  // past the buffer
  out.Write("third");
  EXPECT_EQ(out.Close(), 0);
  EXPECT_EQ(tree.Read("qso.txt"), "first " + block + " second\r\n" + big + "third");
}

TEST(TextBlockWrite, NotOpenWritesNothing) {
  TextWriter out;
  char bytes[3] = {'a', 'b', 'c'};
  EXPECT_EQ(TextBlockWrite(out, bytes, 3), 0u);
  // Guards the error number: 1, not the 103 of an ordinary write.
  EXPECT_EQ(out.error(), dos::kInvalidFunction);
}

}  // namespace
}  // namespace velk
