// A few threads that share the items of one job: Run(count, f) calls
// f(item, worker) once for every item 0 .. count - 1, spread over the
// pool's threads and the calling one, and returns when all are done.  The
// threads live as long as the pool, so a job of a handful of items costs
// no thread start.  f must not touch what another item's call touches
// (each worker number has its own scratch space, for example).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velk {

class WorkerPool {
 public:
  /// A pool of `workers` in all, the calling thread counted (at least 1).
  explicit WorkerPool(int workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int workers() const { return static_cast<int>(threads_.size()) + 1; }

  /// f(item, worker) for every item; worker is 0 for the calling thread,
  /// 1 .. workers() - 1 for the others.
  void Run(size_t count, const std::function<void(size_t item, int worker)>& f);

  /// The workers a search uses by default: the machine's cores, at most 4.
  static int DefaultWorkers();

 private:
  void Work(int worker);
  // Takes items until none are left; gives the number done.
  size_t TakeItems(int worker);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  const std::function<void(size_t, int)>* job_ = nullptr;
  size_t count_ = 0;
  size_t next_ = 0;      // the next item to take
  size_t finished_ = 0;  // items done
  unsigned generation_ = 0;
  bool stop_ = false;
};

}  // namespace velk
