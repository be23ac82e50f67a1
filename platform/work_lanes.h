// Jobs done on a few threads beside the caller's, in lanes: the jobs of
// one lane run one after another in the order they were posted, jobs of
// different lanes at the same time.  For system calls that wait on the
// disk (making and naming many small files), which the kernel does in
// parallel for different directories.
//
// A job touches only what its poster handed it and leaves its results
// there; the poster reads them after Wait.  Without threads (threads 0)
// a job runs at once in the caller, so the order of everything stays the
// order of the calls.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/store_files.h"

namespace velk {

/// Starts a thread running f that takes no signals: they stay with the
/// program's own thread, whose waits they are meant to end.
std::thread QuietThread(std::function<void()> f);

class WorkLanes {
 public:
  /// threads: how many threads run the lanes (0: the caller does the jobs).
  explicit WorkLanes(int threads = 0);
  /// Waits for every job posted.
  ~WorkLanes();
  WorkLanes(const WorkLanes&) = delete;
  WorkLanes& operator=(const WorkLanes&) = delete;

  /// The threads a machine of this size gives such work: a few, never
  /// more than the processors beside the caller's.
  static int ThreadsForThisMachine();

  int threads() const { return static_cast<int>(workers_.size()); }
  /// Queues job on the lane (any number; lanes share the threads).  It
  /// runs soon, at the latest once Wait is called.
  void Post(size_t lane, std::function<void()> job);
  /// Returns once every job posted so far is done.
  void Wait();

 private:
  struct Worker {
    std::mutex mutex;  // over jobs and sleeping
    std::deque<std::function<void()>> jobs;
    std::condition_variable wake;
    bool sleeping = false;
    bool stopping = false;
    std::thread thread;
  };
  // A sleeping thread is woken once this many jobs wait for it (or by
  // Wait): one wake-up, a system call, for a few jobs rather than for each.
  static constexpr size_t kWakeAt = 8;
  void Run(Worker& w);

  std::atomic<size_t> outstanding_{0};  // posted and not yet done
  std::mutex idle_mutex_;
  std::condition_variable idle_;
  std::vector<std::unique_ptr<Worker>> workers_;
};

/// Syncs file systems on a thread beside the caller (syncfs), so the
/// caller goes on while the disk catches up.  Each Ask covers everything
/// written before it; asks that come while a sync runs are covered by
/// one sync after it, so a slow disk gets fewer, larger syncs.
class SyncBeside {
 public:
  /// A file system to sync: its device and the host path of a directory
  /// on it (opened once, the first time the device is asked for).
  using FileSystemAt = std::pair<uint64_t, std::string>;

  SyncBeside();
  /// Finishes the syncs asked for.
  ~SyncBeside();
  SyncBeside(const SyncBeside&) = delete;
  SyncBeside& operator=(const SyncBeside&) = delete;

  /// Asks for a sync of these file systems; gives the ask's ticket.
  uint64_t Ask(const std::vector<FileSystemAt>& file_systems);
  /// Whether a sync covering the ticket has finished.
  bool Done(uint64_t ticket);
  /// Waits until it has; gives the DOS error of the sync that covered it
  /// (0: none; a file system whose directories are all gone is passed
  /// over).
  int WaitFor(uint64_t ticket);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable asked_cv_;
  std::condition_variable done_cv_;
  uint64_t asked_ = 0;
  uint64_t done_ = 0;
  struct Failure {
    uint64_t after, upto;  // the tickets it covered: after < ticket <= upto
    int error;
  };
  std::vector<Failure> failures_;
  bool stopping_ = false;
  std::vector<FileSystemAt> waiting_;   // asked for since the last sync began
  std::map<uint64_t, Directory> open_;  // the thread's own
  std::thread thread_;
};

}  // namespace velk
