// The program's title: status lines, the about box, the error report, the
// first line of a QSO file.
#pragma once

#include <string_view>

namespace velk {

inline constexpr std::string_view kProgramTitle = "VELK V 1.50";

}  // namespace velk
