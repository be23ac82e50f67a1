// The example installation's VELK.CFG (examples/VELK.CFG), built into the
// program: its mailbox and coder definitions start a new user's file.
#pragma once

#include <string_view>

namespace velk {

/// The bytes of examples/VELK.CFG as they were at build time.
std::string_view ExampleConfigText();

}  // namespace velk
