// velk X with deleting on, watched and killed by strace: the order of its
// system calls shows that a capture is unlinked only after every file
// made from it was synced (and, where it got its name by a rename, synced
// before the rename), and every directory that got a new name was synced;
// a kill -9 at every write, sync, rename, unlink and file creation in the
// installation loses no mail: each one is either filed with its index
// record or still in its capture, and a run after the crash files it.
#include <signal.h>
#include <unistd.h>

#include <future>
#include <map>
#include <set>
#include <sstream>

#include "tests/testing.h"
#include "boards/index_record.h"

namespace velk::testing {
namespace {

using velk::testing::HeadlessOptions;
using velk::testing::HeadlessResult;
using velk::testing::RunHeadless;

const char* const kCaptures[] = {"BOX1203.TXT", "GATE0512.TXT"};

// The strace program along PATH.
std::string Strace() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string d; std::getline(dirs, d, ':');) {
    const std::string p = d + "/strace";
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// One traced call: its name, the paths it names (an fd's path as -y shows
// it, or the path arguments made absolute), its result.
struct Call {
  std::string name;
  std::vector<std::string> paths;
  bool ok = false;
  bool creates = false;  // an openat with O_CREAT
};

// The path of an fd argument "3</a/b>".
std::string FdPath(const std::string& arg) {
  const size_t lt = arg.find('<');
  const size_t gt = arg.rfind('>');
  return lt == std::string::npos || gt == std::string::npos || gt < lt ? "" : arg.substr(lt + 1, gt - lt - 1);
}

// The arguments of a call line, split at the top-level commas; quoted
// strings come back without their quotes (paths hold no escapes here).
std::vector<std::string> Arguments(const std::string& line) {
  std::vector<std::string> args;
  const size_t open = line.find('(');
  const size_t close = line.rfind(") = ");
  if (open == std::string::npos || close == std::string::npos) return args;
  std::string cur;
  bool quoted = false;
  for (size_t i = open + 1; i < close; ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '\\' && i + 1 < close) {
        cur += line[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        cur += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      args.push_back(cur);
      cur.clear();
      while (i + 1 < close && line[i + 1] == ' ') ++i;
    } else {
      cur += c;
    }
  }
  args.push_back(cur);
  return args;
}

// A path argument of an *at call, made absolute with its directory fd.
std::string At(const std::string& dir_fd, const std::string& name) {
  return !name.empty() && name[0] == '/' ? name : FdPath(dir_fd) + "/" + name;
}

std::vector<Call> ParseTrace(const std::string& text) {
  std::vector<Call> calls;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t open = line.find('(');
    if (open == std::string::npos || line.find(") = ") == std::string::npos) continue;
    Call c;
    c.name = line.substr(0, open);
    c.ok = line.find(") = -1") == std::string::npos && line.find(") = ?") == std::string::npos;
    const std::vector<std::string> a = Arguments(line);
    if (c.name == "write" || c.name == "fsync" || c.name == "fdatasync" || c.name == "syncfs") {
      c.paths = {FdPath(a.at(0))};
    } else if (c.name == "openat") {
      c.paths = {At(a.at(0), a.at(1))};
      c.creates = a.size() > 2 && a[2].find("O_CREAT") != std::string::npos;
    } else if (c.name == "rename" || c.name == "link") {
      c.paths = {a.at(0), a.at(1)};
    } else if (c.name == "renameat" || c.name == "renameat2" || c.name == "linkat") {
      c.paths = {At(a.at(0), a.at(1)), At(a.at(2), a.at(3))};
    } else if (c.name == "unlink") {
      c.paths = {a.at(0)};
    } else if (c.name == "unlinkat") {
      c.paths = {At(a.at(0), a.at(1))};
    } else {
      continue;
    }
    calls.push_back(std::move(c));
  }
  return calls;
}

std::string DirOf(const std::string& p) { return p.substr(0, p.rfind('/')); }

// "" when, before each capture below `captures` was unlinked, every file
// written below one of `made_in` was synced after its last write (under
// the name it had then; a file renamed later counts under its new name
// from the rename on) and every directory that got one of these names was
// synced after it got it; otherwise the first thing missing.
std::string CheckDurableBeforeUnlink(const std::vector<Call>& calls, const std::string& captures,
                                     const std::vector<std::string>& made_in, int* unlinks) {
  auto below = [&made_in](const std::string& p) {
    for (const std::string& d : made_in) {
      if (p.rfind(d + "/", 0) == 0) return true;
    }
    return false;
  };
  std::map<std::string, bool> synced;   // file -> synced since its last write
  std::map<std::string, bool> named;    // file -> its directory synced since it got its name
  std::map<std::string, int> dir_sync;  // directory -> index of its last sync
  std::map<std::string, int> got_name;  // file -> index at which it got its name
  *unlinks = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    if (!c.ok) continue;
    const int at = static_cast<int>(i);
    if (c.name == "write" && below(c.paths[0])) {
      synced[c.paths[0]] = false;
    } else if (c.name == "openat" && c.creates && below(c.paths[0])) {
      // A new name; what needs syncing are the writes to it (a lock file
      // gets none).
      got_name.emplace(c.paths[0], at);
    } else if (c.name == "fsync" || c.name == "fdatasync") {
      if (synced.count(c.paths[0]) != 0) synced[c.paths[0]] = true;
      dir_sync[c.paths[0]] = at;
    } else if (c.name == "syncfs") {
      for (auto& [f, s] : synced) s = true;
      for (auto& [f, n] : got_name) dir_sync[DirOf(f)] = at;
    } else if ((c.name.rfind("rename", 0) == 0 || c.name.rfind("link", 0) == 0) && below(c.paths[1])) {
      auto from = synced.find(c.paths[0]);
      if (from != synced.end() && !from->second) return "renamed before it was synced: " + c.paths[0];
      synced[c.paths[1]] = true;
      got_name[c.paths[1]] = at;
      if (c.name.rfind("rename", 0) == 0) {
        synced.erase(c.paths[0]);
        got_name.erase(c.paths[0]);
      }
    } else if ((c.name == "unlink" || c.name == "unlinkat") && below(c.paths[0])) {
      synced.erase(c.paths[0]);
      got_name.erase(c.paths[0]);
    } else if ((c.name == "unlink" || c.name == "unlinkat") && c.paths[0].rfind(captures + "/", 0) == 0) {
      ++*unlinks;
      for (const auto& [f, s] : synced) {
        if (!s) return "not synced before " + c.paths[0] + " went: " + f;
      }
      for (const auto& [f, n] : got_name) {
        auto d = dir_sync.find(DirOf(f));
        if (d == dir_sync.end() || d->second < n) return "directory not synced for " + f;
      }
    }
  }
  return "";
}

// The installation the runs file into: the example configuration with
// DELETE-X on and the example captures.
void Prepare(const Installation& inst) {
  inst.UseExampleConfig({{"DELETE-X \"OFF\"", "DELETE-X \"ON\""}});
  for (const char* f : kCaptures) inst.CopyExample(std::string("captures/") + f, std::string("CAPTURES/") + f);
}

HeadlessOptions Traced(const Installation& inst, std::vector<std::string> strace_args) {
  HeadlessOptions o = inst.Headless();
  o.program = Strace();
  o.args = std::move(strace_args);
  o.args.push_back(velk::testing::PtySession::VelkBinary());
  for (const char* a : {"X", "C:\\CAPTURES\\*.TXT", "/QUIT"}) o.args.push_back(a);
  return o;
}

// The message files of an installation that have their index record, by
// their bytes (one mail may be there twice after a crash and a rerun).
std::multiset<std::string> FiledWithRecord(const Installation& inst, std::string* complaint) {
  std::multiset<std::string> mails;
  for (const std::string& board : inst.ListC("MAIL")) {
    const std::string index = inst.ReadC("VELK/INDEX/" + board + ".Dir");
    std::set<std::string> recorded;
    for (const IndexRecord& r : DecodeIndexFile(index == "<missing>" ? "" : index, 10000)) {
      recorded.insert(r.file_name.str());
      if (!inst.ExistsC("MAIL/" + board + "/" + r.file_name.str())) {
        *complaint = "a record names a missing file: " + board + "/" + r.file_name.str();
      }
    }
    for (const std::string& f : inst.ListC("MAIL/" + board)) {
      if (recorded.count(f) != 0) mails.insert(inst.ReadC("MAIL/" + board + "/" + f));
    }
  }
  return mails;
}

// What each capture files when it is filed alone.
std::map<std::string, std::vector<std::string>> MailsOfEachCapture() {
  std::map<std::string, std::vector<std::string>> mails;
  for (const char* f : kCaptures) {
    Installation inst;
    inst.UseExampleConfig();
    inst.CopyExample(std::string("captures/") + f, std::string("CAPTURES/") + f);
    const HeadlessResult r = RunHeadless(inst.Headless({"X", std::string("C:\\CAPTURES\\") + f, "/QUIT"}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const std::string& board : inst.ListC("MAIL")) {
      for (const std::string& m : inst.ListC("MAIL/" + board)) mails[f].push_back(inst.ReadC("MAIL/" + board + "/" + m));
    }
  }
  return mails;
}

// Every capture is there as it was, or every mail of it is filed with its
// index record.
std::string CheckNoMailLost(const Installation& inst, const std::map<std::string, std::vector<std::string>>& mails) {
  std::string complaint;
  const std::multiset<std::string> filed = FiledWithRecord(inst, &complaint);
  if (!complaint.empty()) return complaint;
  for (const auto& [capture, its_mails] : mails) {
    if (inst.ExistsC("CAPTURES/" + capture)) {
      if (inst.ReadC("CAPTURES/" + capture) != ReadHostFile(ExamplesDir() / "captures" / capture)) {
        return capture + " was changed";
      }
      continue;
    }
    for (const std::string& m : its_mails) {
      if (filed.count(m) == 0) return capture + " is gone, and a mail of it is not filed: " + m.substr(0, 40);
    }
  }
  return "";
}

TEST(CrashEndToEnd, StraceShowsTheCaptureGoesOnlyAfterEverythingIsSynced) {
  VELK_E2E_NEED_BINARY();
  ASSERT_FALSE(Strace().empty()) << "strace is missing (scripts/setup.sh installs it)";
  Installation inst;
  Prepare(inst);
  const std::string log = inst.At("trace.log");
  const HeadlessResult r = RunHeadless(Traced(
      inst, {"-qq", "-y", "-s", "4096", "-o", log, "-e",
             "trace=openat,write,fsync,fdatasync,syncfs,rename,renameat,renameat2,link,linkat,unlink,unlinkat"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<Call> calls = ParseTrace(ReadHostFile(log));
  ASSERT_GT(calls.size(), 20u);
  int unlinks = 0;
  EXPECT_EQ(CheckDurableBeforeUnlink(calls, inst.C("CAPTURES"), {inst.C("MAIL"), inst.C("VELK/INDEX")}, &unlinks),
            "");
  EXPECT_EQ(unlinks, 2) << "both captures went";
  EXPECT_EQ(inst.ListC("CAPTURES"), std::vector<std::string>{});

  // The check itself sees a capture that goes too early.
  std::vector<Call> early = calls;
  size_t first_sync = 0;
  while (first_sync < early.size() && early[first_sync].name != "fsync") ++first_sync;
  ASSERT_LT(first_sync, early.size());
  early.insert(early.begin() + static_cast<std::ptrdiff_t>(first_sync),
               Call{"unlink", {inst.C("CAPTURES/BOX1203.TXT")}, true, false});
  EXPECT_NE(CheckDurableBeforeUnlink(early, inst.C("CAPTURES"), {inst.C("MAIL"), inst.C("VELK/INDEX")}, &unlinks),
            "");
}

TEST(CrashEndToEnd, KillNineAtEveryChangeLosesNoMail) {
  VELK_E2E_NEED_BINARY();
  ASSERT_FALSE(Strace().empty()) << "strace is missing (scripts/setup.sh installs it)";
  const std::map<std::string, std::vector<std::string>> mails = MailsOfEachCapture();
  ASSERT_EQ(mails.size(), 2u);

  // Where to kill: the n-th call of each changing kind that touches the
  // installation (writes, syncs, renames, unlinks, creations), as a clean
  // traced run makes them.
  Installation reference;
  Prepare(reference);
  const std::string log = reference.At("trace.log");
  const std::string kinds = "openat,write,fsync,fdatasync,syncfs,rename,renameat,renameat2,link,linkat,unlink,unlinkat";
  ASSERT_EQ(RunHeadless(Traced(reference, {"-qq", "-y", "-s", "4096", "-o", log, "-e", "trace=" + kinds})).exit_code, 0);
  struct Point {
    std::string call;
    int nth;
  };
  std::vector<Point> points;
  std::map<std::string, int> seen;
  for (const Call& c : ParseTrace(ReadHostFile(log))) {
    const int n = ++seen[c.name];
    const bool inside = !c.paths.empty() && c.paths[0].rfind(reference.C(), 0) == 0;
    if (c.name == "openat" ? c.creates && inside : inside) points.push_back({c.name, n});
  }
  ASSERT_GT(points.size(), 30u);

  // Each point in an installation of its own, a few at a time.
  auto run_point = [&mails](const Point& p) -> std::string {
    Installation inst;
    Prepare(inst);
    const HeadlessResult killed = RunHeadless(Traced(
        inst, {"-qq", "-o", "/dev/null", "-e", "trace=" + p.call, "-e",
               "inject=" + p.call + ":signal=SIGKILL:when=" + std::to_string(p.nth)}));
    const std::string where = p.call + " #" + std::to_string(p.nth) + ": ";
    // strace ends the way its tracee ended: by the same signal.
    if (killed.term_signal != SIGKILL) return where + "not killed (" + std::to_string(killed.exit_code) + ")";
    if (std::string c = CheckNoMailLost(inst, mails); !c.empty()) return where + c;
    // The next run files what the crash left in the captures.
    if (inst.ListC("CAPTURES").empty()) return "";
    const HeadlessResult rerun = RunHeadless(inst.Headless({"X", "C:\\CAPTURES\\*.TXT", "/QUIT"}));
    if (rerun.exit_code != 0) return where + "the run after the crash failed: " + rerun.err;
    if (!inst.ListC("CAPTURES").empty()) return where + "a capture is left after the rerun";
    if (std::string c = CheckNoMailLost(inst, mails); !c.empty()) return where + "after the rerun: " + c;
    return "";
  };
  std::vector<std::string> failures;
  constexpr size_t kAtOnce = 4;
  for (size_t i = 0; i < points.size(); i += kAtOnce) {
    std::vector<std::future<std::string>> batch;
    for (size_t j = i; j < std::min(points.size(), i + kAtOnce); ++j) {
      batch.push_back(std::async(std::launch::async, run_point, points[j]));
    }
    for (auto& f : batch) {
      if (std::string e = f.get(); !e.empty()) failures.push_back(e);
    }
  }
  EXPECT_EQ(failures, std::vector<std::string>{});
}

}  // namespace
}  // namespace velk::testing
