#include "platform/work_lanes.h"

#include <algorithm>

namespace velk {

WorkLanes::WorkLanes(int threads) {
  for (int i = 0; i < threads; ++i) workers_.push_back(std::make_unique<Worker>());
  for (auto& w : workers_) w->thread = std::thread([this, raw = w.get()] { Run(*raw); });
}

WorkLanes::~WorkLanes() {
  Wait();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  for (auto& w : workers_) w->wake.notify_one();
  for (auto& w : workers_) w->thread.join();
}

int WorkLanes::ThreadsForThisMachine() {
  const int cpus = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cpus - 1, 0, 4);
}

void WorkLanes::Post(size_t lane, std::function<void()> job) {
  if (workers_.empty()) {
    job();
    return;
  }
  Worker& w = *workers_[lane % workers_.size()];
  {
    std::lock_guard<std::mutex> lock(mutex_);
    w.jobs.push_back(std::move(job));
    ++outstanding_;
  }
  w.wake.notify_one();
}

void WorkLanes::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return outstanding_ == 0; });
}

void WorkLanes::Run(Worker& w) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    w.wake.wait(lock, [&] { return stopping_ || !w.jobs.empty(); });
    if (w.jobs.empty()) return;  // stopping, nothing left
    std::function<void()> job = std::move(w.jobs.front());
    w.jobs.pop_front();
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
    if (--outstanding_ == 0) idle_.notify_all();
  }
}

}  // namespace velk
