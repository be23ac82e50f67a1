// How VELK ends.  Deep code never calls exit(): it throws one of the
// ProgramEnd kinds below, which unwinds to main.  main owns the EndHandlers
// stack and runs it newest first, then exits with the code of the end.
//
// Exit codes: 0 normal end (usage screen, not-configured notice included),
// 1 after a fatal message box and after a run that did nothing and said
// why on standard error (a command line that does nothing, no VELK.CFG, a
// pattern without a match, a directory that cannot be made, INIT that
// wrote nothing), 2 after a run-time error report, 15 when a mouse is
// configured and there is none.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velk {

enum class EndKind { kNormal, kFatal, kRunTimeError };

constexpr int kExitNormal = 0;
constexpr int kExitFatal = 1;
constexpr int kExitRunTimeError = 2;
constexpr int kExitNoMouse = 15;

/// Thrown to end the program; caught only in main (and in tests).
struct ProgramEnd {
  EndKind kind = EndKind::kNormal;
  int exit_code = kExitNormal;
  int error_number = 0;   // run-time error number (2 file not found ...)
  std::string text;       // fatal message text (CP437)
};

/// Ends the program normally with the given exit code.
[[noreturn]] inline void EndProgram(int exit_code = kExitNormal) {
  throw ProgramEnd{EndKind::kNormal, exit_code, 0, {}};
}

/// Ends the program with a run-time error (DOS or run-time error number).
[[noreturn]] inline void RunTimeError(int error_number) {
  throw ProgramEnd{EndKind::kRunTimeError, kExitRunTimeError, error_number, {}};
}

/// Ends the program after a fatal message (the box itself is shown by the
/// message-box module before it throws this).
[[noreturn]] inline void FatalEnd(std::string text) {
  throw ProgramEnd{EndKind::kFatal, kExitFatal, 0, std::move(text)};
}

/// The chain of end-of-program handlers.  Each handler receives the end
/// that is happening; handlers run newest first, each exactly once.
class EndHandlers {
 public:
  using Handler = std::function<void(const ProgramEnd&)>;

  void Install(Handler h) { handlers_.push_back(std::move(h)); }
  /// Runs every handler, newest first, and forgets them.  A handler that
  /// throws a ProgramEnd itself does not stop the chain.
  void RunAll(const ProgramEnd& end) {
    while (!handlers_.empty()) {
      Handler h = std::move(handlers_.back());
      handlers_.pop_back();
      try {
        h(end);
      } catch (const ProgramEnd&) {
      }
    }
  }
  size_t size() const { return handlers_.size(); }

 private:
  std::vector<Handler> handlers_;
};

}  // namespace velk
