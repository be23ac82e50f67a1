// The case-folded half of the name rule, shared by path resolution and by
// directories opened as descriptors: among a directory's entries, the one
// a CP437 name stands for when no entry has its exact form.
#pragma once

#include <dirent.h>

#include <optional>
#include <string>
#include <string_view>

namespace velk {

/// Reads the listing d to its end: the first host name (in byte order)
/// whose CP437 form equals cp437_name without regard to case, or nullopt.
std::optional<std::string> FoldedMatch(DIR* d, std::string_view cp437_name);

}  // namespace velk
