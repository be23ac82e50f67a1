// Helpers shared by the board store's two source files.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/pstring.h"
#include "platform/store_files.h"

namespace velk::store_internal {

PString Concat(std::initializer_list<std::string_view> parts);
/// The same without the PString's limit (host texts, messages).
std::string Join(std::initializer_list<std::string_view> parts);
/// Reads at most max_bytes of f from its start, by its size now (a file
/// that grows meanwhile is not followed); DOS error number.
int ReadWhole(const RegularFile& f, int64_t max_bytes, std::string& out);
/// Calls each with the bytes of every whole record of the index file f, from
/// its start and by its size now, at most max_records of them, reading a
/// few hundred at a time; stops early when each gives false.  *seen: the
/// records handed over.  DOS error number.
int ReadStoredRecords(const RegularFile& f, int64_t max_records, const std::function<bool(const uint8_t*)>& each,
                      int64_t* seen = nullptr);
/// n when cp437_name is board's message file name <board>.NNN (the board
/// in any case, NNN 001..999), else 0.
int MessageNumberOf(std::string_view cp437_name, std::string_view board);

}  // namespace velk::store_internal
