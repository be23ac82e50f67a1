// The filing commands X and XC.
#include "filing/filing.h"

namespace velk {

Filing::Filing(BoardStore& store, FileSystem& fs, const Settings& settings,
               const Definitions& definitions, Scanner& scanner, UiKit& ui)
    : store_(store),
      fs_(fs),
      settings_(settings),
      definitions_(definitions),
      scanner_(scanner),
      ui_(ui),
      wildcards_(fs) {}

void Filing::SetExtractionCall(std::string_view call) {
  extraction_call_ = PString(call, kExtractionCallCapacity);
  scanner_.SetCallMacro(call);
}

PString CallFromFileName(std::string_view name) {
  PString call = ScanPattern(name, "%3[^ .]");
  call += ScanPattern(name, "~~~%[A-Z]").view();
  call.Cut(kExtractionCallCapacity);
  return call;
}

bool Filing::FileCaptures(const PString& pattern) {
  bool anything = false;
  tally_ = {};
  store_.LoadBoardList();
  while (wildcards_.NextMatch(pattern)) {
    SetExtractionCall(settings_.MyCall.view());
    if (ExtractCapture(wildcards_.MatchPath()) != 0) anything = true;
  }
  store_.SortBoardList();
  store_.SaveBoardList();
  return anything;
}

bool Filing::FileCapturesWithCall(const PString& pattern) {
  bool anything = false;
  tally_ = {};
  store_.LoadBoardList();
  while (wildcards_.NextMatch(pattern)) {
    SetExtractionCall(CallFromFileName(wildcards_.MatchName().view()).view());
    if (ExtractCapture(wildcards_.MatchPath()) != 0) anything = true;
  }
  store_.SortBoardList();
  store_.SaveBoardList();
  return anything;
}

}  // namespace velk
