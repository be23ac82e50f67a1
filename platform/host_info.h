// Figures of the host for the run-time error report: processor class,
// system version, drive size and free space, the program's own path and
// the environment strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace velk {

/// The processor class as the report counts it (0 8086, 1 80286, 2 80386
/// and later).  Every machine this program runs on is at least of the
/// 80386 class, so this is always 2.
int ProcessorClass();

struct OsVersion {
  int major = 0;
  int minor = 0;
};
/// Major and minor number of a kernel release text ("6.1.0-18-amd64" gives
/// 6.1); missing numbers are 0.
OsVersion ParseOsRelease(std::string_view release);
/// The running kernel's version (uname).
OsVersion HostOsVersion();

struct DriveSpace {
  int64_t size = 0;  // bytes
  int64_t free = 0;  // bytes available to the program
};
/// Size and free space of the file system that holds drive d's directory
/// (statvfs); std::nullopt for a missing drive or when it cannot be asked.
std::optional<DriveSpace> DriveSpaceOf(const FileSystem& fs, char d);

/// The running program's own path (host path, from /proc/self/exe); empty
/// when it cannot be read.
std::string OwnProgramPath();

/// The environment strings ("NAME=value") in the environment's order, as
/// host bytes.
std::vector<std::string> EnvironmentStrings();

}  // namespace velk
