// The worker pool.
#include "search/worker_pool.h"

#include <algorithm>

namespace velk {

WorkerPool::WorkerPool(int workers) {
  for (int w = 1; w < workers; ++w) threads_.emplace_back([this, w] { Work(w); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  start_.notify_all();
  for (std::thread& t : threads_) t.join();
}

int WorkerPool::DefaultWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1u, 4u));
}

size_t WorkerPool::TakeItems(int worker) {
  size_t done = 0;
  for (;;) {
    size_t item;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ >= count_) break;
      item = next_++;
    }
    (*job_)(item, worker);
    ++done;
  }
  return done;
}

void WorkerPool::Work(int worker) {
  unsigned seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
    }
    const size_t done = TakeItems(worker);
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ += done;
    if (finished_ == count_) done_.notify_all();
  }
}

void WorkerPool::Run(size_t count, const std::function<void(size_t item, int worker)>& f) {
  if (count == 0) return;
  if (threads_.empty() || count == 1) {
    for (size_t i = 0; i < count; ++i) f(i, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &f;
    count_ = count;
    next_ = 0;
    finished_ = 0;
    ++generation_;
  }
  start_.notify_all();
  const size_t done = TakeItems(0);
  std::unique_lock<std::mutex> lock(mutex_);
  finished_ += done;
  done_.wait(lock, [&] { return finished_ == count_; });
  job_ = nullptr;
}

}  // namespace velk
