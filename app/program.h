// The frame around start-up that main needs and tests can reach: how an
// end that is not a ProgramEnd becomes one, the parameters, and the end
// itself (the handler chain, then the exit code).
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/program_end.h"

namespace velk {

/// The end for an exception that is no ProgramEnd, caught by main: an
/// exhausted heap is run-time error 203, an index out of range 201, any
/// other failure 216.
ProgramEnd EndForException(std::exception_ptr e);

/// Converts the command-line arguments (host text, UTF-8 as a rule) into
/// the CP437 parameters VELK works with (without the program name).
std::vector<std::string> ParametersFromArguments(int argc, char** argv);

/// Runs the end handlers newest first for `end` and gives the exit code.
/// A handler that fails with anything but a ProgramEnd does not stop the
/// others.
int FinishProgram(EndHandlers& ends, const ProgramEnd& end);

}  // namespace velk
