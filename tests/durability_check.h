// Checks on the journal of a FileFault (platform/file_calls.h) for the tests
// that delete an input: whether everything made from the input reached the
// disk before the input went, and a loop that fails every changing call of
// a run in turn.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/file_calls.h"
#include "platform/program_end.h"

namespace velk::testing {

/// The directory part of a host path.
inline std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

/// Index of the successful unlink of `input` in the journal, -1 when none.
inline int UnlinkOf(const std::vector<FileCallRecord>& journal, const std::string& input) {
  for (size_t i = 0; i < journal.size(); ++i) {
    if (journal[i].call == FileCall::kUnlink && journal[i].path == input && !journal[i].failed) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

/// "" when, before `input` was unlinked, every file written below one of
/// the `made_in` directories (host paths) was fsynced after its last write,
/// and every directory holding such a file was fsynced after the file got
/// its name there (a syncfs counts for both); otherwise what was not.  A
/// rename carries a file's writes and syncs to its new name (a temp file
/// written, synced, then renamed into place is synced), and gives it its
/// name at that moment; a file unlinked again needs nothing.  An input
/// never unlinked is no complaint.
inline std::string DurableBeforeUnlink(const std::vector<FileCallRecord>& journal,
                                       const std::string& input,
                                       const std::vector<std::string>& made_in) {
  const int gone = UnlinkOf(journal, input);
  if (gone < 0) return "";
  auto below = [&made_in](const std::string& p) {
    for (const std::string& d : made_in) {
      if (p.rfind(d + "/", 0) == 0) return true;
    }
    return false;
  };
  struct File {
    int last_write = -1;  // -1: no write to wait for
    int last_sync = -1;
    int named = -1;  // first write, or the rename that gave the name
  };
  std::map<std::string, File> files;
  std::map<std::string, int> synced;  // any path -> its last fsync
  int synced_all = -1;                // the last syncfs
  for (int i = 0; i < gone; ++i) {
    const FileCallRecord& r = journal[static_cast<size_t>(i)];
    if (r.failed) continue;
    if (r.call == FileCall::kWrite && below(r.path)) {
      File& f = files[r.path];
      f.last_write = i;
      if (f.named < 0) f.named = i;
    } else if (r.call == FileCall::kRename && below(r.path)) {
      File f;
      if (auto old = files.find(r.from); old != files.end()) {
        f = old->second;
        files.erase(old);
      }
      f.named = i;
      files[r.path] = f;
    } else if (r.call == FileCall::kUnlink) {
      files.erase(r.path);
    } else if (r.call == FileCall::kFsync && r.whole_file_system) {
      synced_all = i;
    } else if (r.call == FileCall::kFsync) {
      synced[r.path] = i;
      if (auto f = files.find(r.path); f != files.end()) f->second.last_sync = i;
    }
  }
  for (const auto& [file, f] : files) {
    if (f.last_write >= 0 && std::max(f.last_sync, synced_all) < f.last_write) {
      return "not synced before the input went: " + file;
    }
    auto d = synced.find(DirOf(file));
    if (std::max(d == synced.end() ? -1 : d->second, synced_all) < f.named) {
      return "directory not synced before the input went: " + DirOf(file);
    }
  }
  return "";
}

/// How a run with one failing call ended.
struct FaultedRun {
  bool fired = false;  // the nth call came and failed
  bool ended = false;  // the run ended the program
  ProgramEnd end;
  std::vector<FileCallRecord> journal;
  /// Index of the failed call in the journal.
  int fault_at() const {
    for (size_t i = 0; i < journal.size(); ++i) {
      if (journal[i].faulted) return static_cast<int>(i);
    }
    return -1;
  }
};

/// What FailEachCallInTurn found: the number of runs in which a call
/// failed, and the journal of the last run, in which none did.
struct FaultSweep {
  int faulted = 0;
  std::vector<FileCallRecord> clean_journal;
};

/// Runs `run` under a FileFault of `call` at n = 1, 2, ... until a run in
/// which the nth call never came, handing each faulted run to `check`
/// (after `setup` made the world afresh for each run).
inline FaultSweep FailEachCallInTurn(FileCall call, const std::function<void()>& setup,
                                     const std::function<void()>& run,
                                     const std::function<void(const FaultedRun&)>& check) {
  for (int n = 1; n <= 10000; ++n) {
    setup();
    FaultedRun r;
    {
      FileFault fault(call, n);
      try {
        run();
      } catch (const ProgramEnd& e) {
        r.ended = true;
        r.end = e;
      }
      r.fired = fault.fired();
      r.journal = fault.journal();
    }
    if (!r.fired) {
      EXPECT_FALSE(r.ended) << "a run without a fault ended the program";
      return {n - 1, std::move(r.journal)};
    }
    SCOPED_TRACE("call " + std::to_string(n) + " failed");
    check(r);
  }
  ADD_FAILURE() << "no end to the calls";
  return {};
}

/// The kinds of changing call, for sweeping them all.
inline constexpr FileCall kEveryFileCall[] = {FileCall::kWrite, FileCall::kFsync, FileCall::kRename,
                                              FileCall::kUnlink};
inline const char* FileCallName(FileCall c) {
  switch (c) {
    case FileCall::kWrite: return "write";
    case FileCall::kFsync: return "fsync";
    case FileCall::kRename: return "rename";
    case FileCall::kUnlink: return "unlink";
  }
  return "?";
}

}  // namespace velk::testing
