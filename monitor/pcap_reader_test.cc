// Tests of pcap files: every variant gives the records a TNC's text of
// the same frames gives; damaged files are read as far as they go, every
// fault counted; the live run's recording reads back as it was written.
#include "monitor/pcap_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/monitor_frames.h"
#include "monitor/pcap_writer.h"
#include "monitor/tnc_text_reader.h"
#include "tests/temp_tree.h"
#include "text/line_reader.h"

namespace velk {
namespace {

using namespace testing;

std::vector<SentFrame> Frames() {
  MonitorFrame digi_ui = OtherFrame("QQ9BCN", "BEACON", FrameType::kUI).frame;
  digi_ui.via = {{"QQ3DIG", true}};
  digi_ui.header_line = TncHeaderLine(digi_ui);
  return {
      OtherFrame("QQ1ABC", "QQ2XYZ", FrameType::kSABM, FrameRole::kCommand, true),
      OtherFrame("QQ2XYZ", "QQ1ABC", FrameType::kUA, FrameRole::kResponse, true),
      IFrame("QQ2XYZ", "QQ1ABC", 0, 0, "Hallo\rwie geht's?\r"),
      IFrame("QQ1ABC", "QQ2XYZ-1", 3, 1, std::string("\x84\x94\x81\0\xc0\xdb", 6), {{"QQ3DIG-2", true}}),
      OtherFrame("QQ2XYZ", "QQ1ABC", FrameType::kRR, FrameRole::kResponse, false, 4),
      {digi_ui, "Bake"},
  };
}

// The records of a TNC's text of the frames.
std::vector<MonitorFrame> TncRecords(const std::vector<SentFrame>& frames) {
  FrameCollector c;
  TncTextReader reader(c);
  const std::string text = AsTncText(frames);
  MemorySource source(text);
  LineReader lines(source);
  PString line;
  while (!lines.Eof()) {
    lines.ReadTextLine(line);
    reader.Line(line.view());
  }
  return c.frames;
}

TEST(PcapReader, EveryVariantGivesTheRecordsOfTheTncText) {
  struct Case {
    std::string bytes;
    int link_type;
    const char* note;
  };
  PcapBytes le3, be202, ns3;
  be202.link_type = 202;
  be202.big_endian = true;
  ns3.nanoseconds = true;
  const Case cases[] = {
      {le3.File(Frames()), 3, "link type 3, little endian"},
      {be202.File(Frames()), 202, "link type 202 (a KISS byte), big endian"},
      {ns3.File(Frames()), 3, "nanosecond time stamps"},
      {PcapngFile(Frames(), 3), 3, "pcapng, link type 3"},
      {PcapngFile(Frames(), 202), 202, "pcapng, link type 202"},
  };
  const std::vector<MonitorFrame> expected = TncRecords(Frames());
  ASSERT_EQ(expected.size(), Frames().size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    FrameCollector col;
    const PcapCounts counts = ReadPcapBytes(c.bytes, col);
    EXPECT_EQ(counts.link_type, c.link_type);
    EXPECT_EQ(col.frames, expected);
    EXPECT_EQ(counts.frames, 6);
    EXPECT_EQ(counts.malformed, 0);
  }
}

TEST(PcapReader, DamagedRecordsAreSkippedAndCounted) {
  PcapBytes p3, p202;
  p202.link_type = 202;
  const std::string good = EncodeAx25(Frames()[2].frame, Frames()[2].info);
  const std::string ok3 = p3.Record(good, 9);
  const std::string ok202 = p202.Record(std::string(1, '\0') + good, 9);
  struct Case {
    std::string bytes;
    int64_t frames, malformed, not_data;
    bool cut_off;
    const char* note;
  };
  const Case cases[] = {
      {p3.Header() + p3.Record(good.substr(0, 10), 1, static_cast<int64_t>(good.size())) + ok3, 1, 1, 0,
       false, "a record cut to the snapshot length"},
      {p3.Header() + p3.Record("", 1) + ok3, 1, 1, 0, false, "a frame of 0 bytes"},
      {p3.Header() + p3.Record(good + std::string(300, 'x'), 1) + ok3, 1, 1, 0, false, "a frame of 400 bytes"},
      {p3.Header() + p3.Record(std::string(20, '\x60'), 1) + ok3, 1, 1, 0, false, "no address end"},
      {p202.Header() + p202.Record(std::string("\x06\x01", 2), 1) + ok202, 1, 0, 1, false,
       "a KISS command that is no data frame"},
      {p202.Header() + p202.Record("", 1) + ok202, 1, 1, 0, false, "a KISS record without its byte"},
      {p3.Header() + ok3 + ok3.substr(0, ok3.size() - 3), 1, 1, 0, true, "the last record cut off"},
      {p3.Header() + ok3 + ok3.substr(0, 7), 1, 1, 0, true, "the last record header cut off"},
      {p3.Header(), 0, 0, 0, false, "no records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    FrameCollector col;
    const PcapCounts counts = ReadPcapBytes(c.bytes, col);
    EXPECT_EQ(counts.frames, c.frames);
    EXPECT_EQ(counts.malformed, c.malformed);
    EXPECT_EQ(counts.not_data, c.not_data);
    EXPECT_EQ(counts.cut_off, c.cut_off);
    EXPECT_EQ(static_cast<int64_t>(col.frames.size()), c.frames);
  }
}

TEST(PcapReader, OtherLinkTypesAndUnreadableFilesGiveNoFrames) {
  PcapBytes ethernet;
  ethernet.link_type = 1;
  FrameCollector col;
  PcapReader reader;
  ASSERT_TRUE(reader.OpenBytes(ethernet.File(Frames())));
  EXPECT_FALSE(reader.Ax25());
  reader.ReadAll(col);
  EXPECT_EQ(reader.counts().link_type, 1);
  EXPECT_TRUE(col.frames.empty());

  for (const std::string& bytes : {std::string(), PcapBytes().Header().substr(0, 10), std::string("\xD4\xC3\xB2\xA1xxxxxxxxxxxxxxxxxxxx")}) {
    PcapReader bad;
    EXPECT_FALSE(bad.OpenBytes(bytes));
    EXPECT_FALSE(bad.error().empty());
    EXPECT_EQ(ReadPcapBytes(bytes, col).link_type, -1);
  }
}

TEST(PcapReader, AFileCutAnywhereGivesNoMoreFramesAndNeverFails) {
  for (const std::string& file : {PcapBytes().File(Frames()), PcapngFile(Frames(), 202)}) {
    int64_t previous = 0;
    for (size_t n = 0; n <= file.size(); ++n) {
      FrameCollector col;
      const PcapCounts counts = ReadPcapBytes(std::string_view(file).substr(0, n), col);
      EXPECT_GE(counts.frames, previous) << n;  // cutting less never gives fewer
      previous = counts.frames;
    }
    EXPECT_EQ(previous, 6);
  }
}

TEST(PcapWriter, TheRecordingReadsBackAndReplacesItsFileAtTheEnd) {
  velk::testing::TempTree tree;
  const std::string path = tree.At("rec.pcap");
  std::filesystem::create_symlink(tree.At("elsewhere"), path);  // replaced, never followed
  PcapWriter writer;
  ASSERT_TRUE(writer.Create(path)) << writer.error();
  std::vector<std::string> sent;
  for (const SentFrame& f : Frames()) sent.push_back(std::string(1, '\0') + EncodeAx25(f.frame, f.info));
  for (size_t i = 0; i < sent.size(); ++i) ASSERT_TRUE(writer.Write(sent[i], 1700000000000000 + int64_t(i)));
  // Until the end the frames are in the temporary file, each on the disk.
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  FrameCollector early;
  PcapReader partial;
  ASSERT_TRUE(partial.OpenFile(writer.temporary_path()));
  partial.ReadAll(early);
  EXPECT_EQ(early.frames.size(), sent.size());
  ASSERT_TRUE(writer.Finish()) << writer.error();
  EXPECT_FALSE(std::filesystem::exists(writer.temporary_path()));
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_FALSE(std::filesystem::exists(tree.At("elsewhere")));
  PcapReader reader;
  ASSERT_TRUE(reader.OpenFile(path));
  FrameCollector col;
  reader.ReadAll(col);
  EXPECT_EQ(reader.counts().link_type, 202);
  EXPECT_EQ(col.frames, TncRecords(Frames()));

  PcapWriter nowhere;
  EXPECT_FALSE(nowhere.Create(tree.At("no/such/dir/x.pcap")));
  EXPECT_FALSE(nowhere.error().empty());
}

}  // namespace
}  // namespace velk
