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

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velk {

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
  /// Queues job on the lane (any number; lanes share the threads).
  void Post(size_t lane, std::function<void()> job);
  /// Returns once every job posted so far is done.
  void Wait();

 private:
  struct Worker {
    std::deque<std::function<void()>> jobs;
    std::condition_variable wake;
    std::thread thread;
  };
  void Run(Worker& w);

  std::mutex mutex_;
  std::condition_variable idle_;
  size_t outstanding_ = 0;  // posted and not yet done
  bool stopping_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace velk
