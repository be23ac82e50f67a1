// Building the subsystems and connecting them to start-up.
#include "app/modules.h"

#include "app/explain.h"
#include "browser/board_menu.h"
#include "browser/board_search_page.h"
#include "browser/message_list.h"
#include "browser/main_menu.h"
#include "lister/lister.h"
#include "search/board_search.h"

namespace velk {

Modules::Modules(Configuration& config, Scanner& scanner, FileSystem& fs, UiKit& ui)
    : config_(config),
      scanner_(scanner),
      fs_(fs),
      ui_(ui),
      store_(fs, config.settings, config.definitions, config.months, scanner, ui.heap, ui.reporter),
      filing_(store_, fs, config.settings, config.definitions, scanner, ui),
      monitor_{ui, fs, {}} {
  filing_.Start();
}

void Modules::RunMessageList() {
  if (store_.list().count() == 0) return;
  MessageList list(ui_, fs_, store_, config_.definitions, scanner_);
  list.RunMessageList();
}

void Modules::RunBoardSearch() {
  BoardSearchActions a;
  a.find = [this](std::string_view term, const std::function<bool(const MessageHit&)>& on_hit) {
    std::vector<int> every;
    for (int i = 1; i <= store_.list().count(); ++i) every.push_back(i);
    return BoardSearch(store_).Search(term, every, on_hit, [](const PString&, int) {}).problems;
  };
  a.open = [this](const MessageHit& hit) {
    const std::string_view line = hit.line;
    RunLister(ui_, fs_, hit.path, ListerStart{hit.offset, PString(line.substr(hit.column, hit.length))});
  };
  velk::RunBoardSearch(store_, ui_, a);
}

void Modules::RunMainMenu() {
  MainMenuActions a;
  a.AddSingleMessage = [this](const PString& name) { filing_.AddSingleMessage(name); };
  a.ExtractCapture = [this](const PString& name) {
    // Always under the own call, also after an XC run from this menu.
    filing_.SetExtractionCall(config_.settings.MyCall);  // sets the call macro too
    filing_.ExtractCapture(name);
  };
  a.FileCapturesWithCall = [this](const PString& name) { filing_.FileCapturesWithCall(name); };
  a.SplitMonitorFiles = [this](const PString& name) { SplitMonitorFiles(monitor_, name); };
  a.RunLister = [this](const PString& name) { RunLister(ui_, fs_, name); };
  MainMenu(ui_, fs_, a);
}

void Modules::Explain(Route route, const PString& input, bool near_misses, const CommandOutput& output) {
  const auto line = [&output](std::string_view text) { output.out(std::string(text) + "\n"); };
  if (route == Route::kMonitor) {
    MonitorExplainer explainer(line);
    MonitorContext dry = monitor_;
    dry.observer = &explainer;
    dry.dry = true;
    SplitMonitorFiles(dry, input);
    line(explainer.SummaryLine());
    return;
  }
  ExtractionExplainer explainer(config_.definitions, config_.months, scanner_, near_misses, line);
  filing_.SetObserver(&explainer);
  filing_.SetDryRun(true);
  if (route == Route::kFile) {
    filing_.FileCaptures(input);
  } else {
    filing_.FileCapturesWithCall(input);
  }
  filing_.SetDryRun(false);
  filing_.SetObserver(nullptr);
  line(explainer.SummaryLine(route == Route::kFile ? "X" : "XC"));
}

void Modules::Connect(Commands& k) {
  k.SplitMonitorFiles = [this](const PString& in) { return SplitMonitorFiles(monitor_, in); };
  k.RecordLiveMonitor = [this](const std::string& host_path) { monitor_.live.pcap_path = host_path; };
  k.FileCaptures = [this](const PString& in) {
    filing_.FileCaptures(in);
    return filing_.tally();
  };
  k.FileCapturesWithCall = [this](const PString& in) {
    filing_.FileCapturesWithCall(in);
    return filing_.tally();
  };
  k.AddSingleMessage = [this](const PString& in) {
    filing_.tally() = {};
    filing_.AddSingleMessage(in);
    return filing_.tally();
  };
  k.Explain = [this](Route route, const PString& input, bool near_misses, const CommandOutput& output) {
    Explain(route, input, near_misses, output);
  };
  k.LoadBoardList = [this] { store_.LoadBoardList(); };
  k.SortBoardList = [this] { store_.SortBoardList(); };
  k.SaveBoardList = [this] { store_.SaveBoardList(); };
  k.Export = [this](const ExportWords& words, std::string_view home, const CommandOutput& output) {
    return RunExport(store_, fs_, words, home, output);
  };
  k.Find = [this](std::string_view term, std::string_view boards, const CommandOutput& output) {
    return RunFind(store_, term, boards, output);
  };
  k.RunBoardMenu = [this] {
    velk::RunBoardMenu(
        store_, ui_, [this] { RunMessageList(); }, [this] { RunMainMenu(); }, [this] { RunBoardSearch(); });
  };
}

}  // namespace velk
