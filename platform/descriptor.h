// What an open file descriptor tells of its file, shared by the file
// classes of the file layer.
#pragma once

#include <cstdint>

namespace velk {

/// Size in bytes of the open file fd (-1 when fd is not open or fstat
/// fails).
int64_t SizeOfDescriptor(int fd);
/// Packed DOS date-time of the open file's modification (0 on failure).
uint32_t DosTimeOfDescriptor(int fd);

}  // namespace velk
