#include "boards/index_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace velk {
namespace {

IndexRecord Sample() {
  IndexRecord r;
  r.call = "QQ1ABC";
  r.subject = "Treffen am Sonntag";
  r.date = "12.03.94";
  r.file_time = 0x1C6C9162;  // 12.03.1994 18:11:04
  r.file_name = "ALLE.001";
  r.size = 1234;
  r.mark = 1;
  return r;
}

// The stored bytes written out by hand from the layout.
std::string SampleBytes() {
  std::string b(119, '\0');
  b[0] = 6;
  b.replace(1, 6, "QQ1ABC");
  b[7] = 18;
  b.replace(8, 18, "Treffen am Sonntag");
  b[88] = 8;
  b.replace(89, 8, "12.03.94");
  b[97] = '\x62';
  b[98] = '\x91';
  b[99] = '\x6C';
  b[100] = '\x1C';
  b[101] = 8;
  b.replace(102, 8, "ALLE.001");
  b[114] = '\xD2';  // 1234 = 0x04D2
  b[115] = '\x04';
  b[118] = 1;
  return b;
}

TEST(IndexRecord, EncodesByteForByte) {
  uint8_t out[kIndexRecordSize];
  std::memset(out, 0xAA, sizeof out);
  EncodeIndexRecord(Sample(), out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), sizeof out), SampleBytes());
}

TEST(IndexRecord, DecodesWhatItEncodes) {
  std::string b = SampleBytes();
  EXPECT_EQ(DecodeIndexRecord(reinterpret_cast<const uint8_t*>(b.data())), Sample());
}

TEST(IndexRecord, NegativeSizeAndHighTimeRoundTrip) {
  IndexRecord r;
  r.size = -2;
  r.file_time = 0xFFFFFFFFu;
  uint8_t out[kIndexRecordSize];
  EncodeIndexRecord(r, out);
  EXPECT_EQ(out[114], 0xFE);
  EXPECT_EQ(out[117], 0xFF);
  IndexRecord back = DecodeIndexRecord(out);
  EXPECT_EQ(back.size, -2);
  EXPECT_EQ(back.file_time, 0xFFFFFFFFu);
}

TEST(IndexRecord, OverlongTextsAreCutAndPaddedWithZero) {
  IndexRecord r;
  r.call = "QQ1ABCDEF";        // 9 characters into a field of 6
  r.file_name = "VERYLONGNAME.TXT";
  uint8_t out[kIndexRecordSize];
  std::memset(out, 0xAA, sizeof out);
  EncodeIndexRecord(r, out);
  EXPECT_EQ(out[0], 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), 6), "QQ1ABC");
  EXPECT_EQ(out[7], 0);  // subject empty, its length byte...
  for (size_t i = 8; i < 88; ++i) ASSERT_EQ(out[i], 0) << i;  // ...and zero bytes
  EXPECT_EQ(out[101], 12);
  EXPECT_EQ(out[118], 0);
}

TEST(IndexRecord, DamagedLengthsAndMarksAreClamped) {
  std::string b = SampleBytes();
  b[0] = '\xFF';    // call length 255
  b[7] = 100;       // subject length 100 > 80
  b[88] = 9;        // date length 9 > 8
  b[101] = 13;      // file name length 13 > 12
  b[118] = 7;       // mark 7
  IndexRecord r = DecodeIndexRecord(reinterpret_cast<const uint8_t*>(b.data()));
  EXPECT_EQ(r.call.size(), 6u);
  EXPECT_EQ(r.subject.size(), 80u);
  EXPECT_EQ(r.date.size(), 8u);
  // 12 characters read; the four zeros after the name are no name
  // characters and drop out.
  EXPECT_EQ(r.file_name.str(), "ALLE.001");
  EXPECT_EQ(r.mark, 0);
}

TEST(IndexRecord, FileNamesNeverLeadOutOfTheBoard) {
  struct Case {
    std::string stored;
    std::string name;
    const char* note;
  } cases[] = {
      {"ALLE.001", "ALLE.001", "a name as written"},
      {"..\\..\\VICTIM", "VICTIM", "up two directories"},
      {"..\\DX\\DX.001", "DXDX.001", "into another board"},
      {"/etc/passwd", "etcpasswd", "an absolute host path"},
      {"C:VELK.RUB", "CVELK.RUB", "a drive"},
      {"..", "", "the parent alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    std::string b = SampleBytes();
    b[101] = static_cast<char>(c.stored.size());
    b.replace(102, 12, std::string(12, '\0'));
    b.replace(102, c.stored.size(), c.stored);
    EXPECT_EQ(DecodeIndexRecord(reinterpret_cast<const uint8_t*>(b.data())).file_name.str(), c.name);
  }
}

// A file cut at every length: no read past the end, the record count is the
// number of whole records and never grows as the file shrinks.
TEST(IndexFile, CutAtEveryLength) {
  std::vector<IndexRecord> three = {Sample(), Sample(), Sample()};
  three[1].file_name = "ALLE.002";
  three[2].file_name = "ALLE.003";
  std::string file = EncodeIndexFile(three);
  ASSERT_EQ(file.size(), 3 * kIndexRecordSize);
  size_t last = 3;
  for (size_t len = file.size() + 1; len-- > 0;) {
    // A fresh copy of exactly len bytes, so a read past it is caught by ASan.
    std::string cut = file.substr(0, len);
    std::vector<IndexRecord> got = DecodeIndexFile(cut, 10000);
    SCOPED_TRACE(len);
    EXPECT_EQ(got.size(), len / kIndexRecordSize);
    EXPECT_LE(got.size(), last);
    last = got.size();
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], three[i]);
  }
}

TEST(IndexFile, TableLimitIsKept) {
  std::vector<IndexRecord> five(5, Sample());
  EXPECT_EQ(DecodeIndexFile(EncodeIndexFile(five), 3).size(), 3u);
}

// ---- the table's block of records ----------------------------------------------------

// A damaged record as a foreign or broken index may hold it: lengths beyond
// their fields, bytes after a text's length, a mark of 7, a file name
// leading out of the board.
std::string DamagedBytes() {
  std::string b = SampleBytes();
  b[0] = 9;         // call: 6 at most
  b[7] = 4;         // subject "Tref", the rest of its field not zero
  b[88] = 200;      // date: 8 at most
  b[101] = 12;
  b.replace(102, 12, "..\\DX\\DX.001");
  b[118] = 7;
  return b;
}

TEST(IndexRecords, KeepsARecordReadAsTheDecoderReadsIt) {
  for (const std::string& stored : {SampleBytes(), DamagedBytes()}) {
    const IndexRecord decoded = DecodeIndexRecord(reinterpret_cast<const uint8_t*>(stored.data()));
    IndexRecords records;
    records.AppendStored(reinterpret_cast<const uint8_t*>(stored.data()));
    records.AppendStored(reinterpret_cast<const uint8_t*>(stored.data()));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], decoded);
    EXPECT_EQ(records.mark(1), decoded.mark);
    EXPECT_EQ(records.file_size(1), decoded.size);
    EXPECT_EQ(records.file_name(1), decoded.file_name);
    EXPECT_EQ(records.subject(1), decoded.subject);
    // What writing the table back gives, and nothing else.
    EXPECT_EQ(records.bytes(), EncodeIndexFile(std::vector<IndexRecord>{decoded, decoded}));
    EXPECT_EQ(records.Decoded(), (std::vector<IndexRecord>{decoded, decoded}));
  }
  IndexRecords damaged;
  damaged.AppendStored(reinterpret_cast<const uint8_t*>(DamagedBytes().data()));
  EXPECT_EQ(damaged[0].file_name, "DXDX.001");
  EXPECT_EQ(damaged[0].subject, "Tref");
  EXPECT_EQ(damaged[0].mark, 0);
}

TEST(IndexRecords, ChangesReachTheRightRecordOnly) {
  IndexRecords records;
  std::vector<IndexRecord> want;
  for (int i = 1; i <= 4; ++i) {
    IndexRecord r = Sample();
    r.file_name = "ALLE.00" + std::to_string(i);
    r.mark = static_cast<uint8_t>(i % 2);
    records.push_back(r);
    want.push_back(r);
  }
  records.SetMark(1, 1);
  want[1].mark = 1;
  IndexRecord longer = Sample();
  longer.call = "QQ1ABCDEF";  // cut to its six
  longer.file_name = "ALLE.009";
  records.Set(2, longer);
  want[2] = longer;
  want[2].call = "QQ1ABC";
  records.Erase(0);
  want.erase(want.begin());
  EXPECT_EQ(records.Decoded(), want);
  EXPECT_EQ(records.bytes(), EncodeIndexFile(want));
  std::vector<IndexRecord> iterated;
  for (const IndexRecord& r : records) iterated.push_back(r);
  EXPECT_EQ(iterated, want);
}

// Whether the block still holds what was loaded: only a change that stays
// counts.
TEST(IndexRecords, TellsWhetherItStillHoldsWhatWasLoaded) {
  struct Case {
    const char* note;
    void (*change)(IndexRecords&);
    bool same;
  };
  const Case cases[] = {
      {"nothing", [](IndexRecords&) {}, true},
      {"a mark set as it was", [](IndexRecords& r) { r.SetMark(0, r.mark(0)); }, true},
      {"a mark set and taken back", [](IndexRecords& r) { r.SetMark(1, 1); r.SetMark(1, 0); }, true},
      {"a record set as it was", [](IndexRecords& r) { r.Set(1, r[1]); }, true},
      {"a mark changed", [](IndexRecords& r) { r.SetMark(1, 1); }, false},
      {"a record changed", [](IndexRecords& r) { IndexRecord x = r[0]; x.size = 7; r.Set(0, x); }, false},
      {"a record added", [](IndexRecords& r) { r.push_back(Sample()); }, false},
      {"a record erased", [](IndexRecords& r) { r.Erase(1); }, false},
      {"erased and added again", [](IndexRecords& r) { IndexRecord x = r[1]; r.Erase(1); r.push_back(x); }, true},
      {"released", [](IndexRecords& r) { r.Release(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    IndexRecords records;
    IndexRecord second = Sample();
    second.mark = 0;
    records.push_back(Sample());
    records.push_back(second);
    EXPECT_FALSE(records.SameAsLoaded()) << "not loaded yet";
    records.MarkLoaded();
    c.change(records);
    EXPECT_EQ(records.SameAsLoaded(), c.same);
  }
}

}  // namespace
}  // namespace velk
