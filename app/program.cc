// The frame around start-up.
#include "app/program.h"

#include <new>
#include <stdexcept>

#include "platform/files.h"

namespace velk {

ProgramEnd EndForException(std::exception_ptr e) {
  int number = 216;
  try {
    if (e) std::rethrow_exception(e);
  } catch (const ProgramEnd& end) {
    return end;
  } catch (const std::bad_alloc&) {
    number = dos::kHeapOverflow;
  } catch (const std::out_of_range&) {
    number = 201;
  } catch (...) {
    number = 216;
  }
  return ProgramEnd{EndKind::kRunTimeError, kExitRunTimeError, number, {}};
}

std::vector<std::string> ParametersFromArguments(int argc, char** argv) {
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.push_back(Cp437NameFromHost(argv[i]));
  return params;
}

int FinishProgram(EndHandlers& ends, const ProgramEnd& end) {
  // RunAll lets a ProgramEnd thrown by a handler pass; anything else a
  // handler throws must not skip the handlers after it either.
  while (ends.size() > 0) {
    try {
      ends.RunAll(end);
    } catch (...) {
    }
  }
  return end.exit_code;
}

}  // namespace velk
