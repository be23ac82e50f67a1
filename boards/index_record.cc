// Field-by-field encoding of index records.
#include "boards/index_record.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace velk {
namespace {

void PutText(uint8_t* out, const PString& text, size_t capacity) {
  size_t n = std::min(text.size(), capacity);
  out[0] = static_cast<uint8_t>(n);
  std::memset(out + 1, 0, capacity);
  if (n != 0) std::memcpy(out + 1, text.data(), n);
}

PString GetText(const uint8_t* in, size_t capacity) {
  size_t n = std::min<size_t>(in[0], capacity);
  return PString(std::string_view(reinterpret_cast<const char*>(in + 1), n));
}

void PutU32(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  out[2] = static_cast<uint8_t>(v >> 16);
  out[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetU32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// The fields as stored, the file name too.
IndexRecord DecodeFields(const uint8_t* in) {
  IndexRecord r;
  r.call = GetText(in + kIndexCallOffset, kIndexCallCapacity);
  r.subject = GetText(in + kIndexSubjectOffset, kIndexSubjectCapacity);
  r.date = GetText(in + kIndexDateOffset, kIndexDateCapacity);
  r.file_time = GetU32(in + kIndexFileTimeOffset);
  r.file_name = GetText(in + kIndexFileNameOffset, kIndexFileNameCapacity);
  r.size = static_cast<int32_t>(GetU32(in + kIndexSizeOffset));
  r.mark = in[kIndexMarkOffset] == 1 ? 1 : 0;
  return r;
}

}  // namespace

void EncodeIndexRecord(const IndexRecord& r, uint8_t* out) {
  PutText(out + kIndexCallOffset, r.call, kIndexCallCapacity);
  PutText(out + kIndexSubjectOffset, r.subject, kIndexSubjectCapacity);
  PutText(out + kIndexDateOffset, r.date, kIndexDateCapacity);
  PutU32(out + kIndexFileTimeOffset, r.file_time);
  PutText(out + kIndexFileNameOffset, r.file_name, kIndexFileNameCapacity);
  PutU32(out + kIndexSizeOffset, static_cast<uint32_t>(r.size));
  out[kIndexMarkOffset] = r.mark == 1 ? 1 : 0;
}

IndexRecord DecodeIndexRecord(const uint8_t* in) {
  IndexRecord r = DecodeFields(in);
  // Every path is formed from the board directory and this name, so a
  // damaged or foreign index must not lead out of the board: the name is
  // reduced to one plain file name ("..\\DX\\DX.001" becomes "DXDX.001").
  r.file_name = PString(SafeFileName(r.file_name.view()));
  return r;
}

// ---- IndexRecords -------------------------------------------------------------

IndexRecord IndexRecords::operator[](size_t i) const { return DecodeFields(Stored(i)); }

int32_t IndexRecords::file_size(size_t i) const { return static_cast<int32_t>(GetU32(Stored(i) + kIndexSizeOffset)); }

PString IndexRecords::file_name(size_t i) const { return GetText(Stored(i) + kIndexFileNameOffset, kIndexFileNameCapacity); }

PString IndexRecords::subject(size_t i) const { return GetText(Stored(i) + kIndexSubjectOffset, kIndexSubjectCapacity); }

std::vector<IndexRecord> IndexRecords::Decoded() const {
  std::vector<IndexRecord> out;
  out.reserve(size());
  for (size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
  return out;
}

void IndexRecords::WillChange() {
  if (loaded_ && !changed_) {
    original_ = bytes_;
    changed_ = true;
  }
}

void IndexRecords::Set(size_t i, const IndexRecord& record) {
  WillChange();
  EncodeIndexRecord(record, Stored(i));
}

void IndexRecords::SetMark(size_t i, uint8_t mark) {
  WillChange();
  Stored(i)[kIndexMarkOffset] = mark == 1 ? 1 : 0;
}

void IndexRecords::push_back(const IndexRecord& record) {
  WillChange();
  bytes_.resize(bytes_.size() + kIndexRecordSize);
  EncodeIndexRecord(record, Stored(size() - 1));
}

void IndexRecords::AppendStored(const uint8_t* in) { push_back(DecodeIndexRecord(in)); }

void IndexRecords::Erase(size_t i) {
  WillChange();
  bytes_.erase(i * kIndexRecordSize, kIndexRecordSize);
}

void IndexRecords::Release() {
  std::string().swap(bytes_);
  std::string().swap(original_);
  loaded_ = changed_ = false;
}

void IndexRecords::MarkLoaded() {
  std::string().swap(original_);
  loaded_ = true;
  changed_ = false;
}

std::string EncodeIndexFile(std::span<const IndexRecord> records) {
  std::string bytes(records.size() * kIndexRecordSize, '\0');
  for (size_t i = 0; i < records.size(); ++i) {
    EncodeIndexRecord(records[i], reinterpret_cast<uint8_t*>(bytes.data()) + i * kIndexRecordSize);
  }
  return bytes;
}

std::vector<IndexRecord> DecodeIndexFile(std::string_view bytes, size_t max_records) {
  size_t n = std::min(bytes.size() / kIndexRecordSize, max_records);
  std::vector<IndexRecord> records;
  records.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    records.push_back(
        DecodeIndexRecord(reinterpret_cast<const uint8_t*>(bytes.data()) + i * kIndexRecordSize));
  }
  return records;
}

}  // namespace velk
