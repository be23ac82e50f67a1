#include "platform/work_lanes.h"

#include <signal.h>

#include <algorithm>

namespace velk {

std::thread QuietThread(std::function<void()> f) {
  // A new thread starts with its creator's signal mask.
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::thread t(std::move(f));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return t;
}

WorkLanes::WorkLanes(int threads) {
  for (int i = 0; i < threads; ++i) workers_.push_back(std::make_unique<Worker>());
  for (auto& w : workers_) w->thread = QuietThread([this, raw = w.get()] { Run(*raw); });
}

WorkLanes::~WorkLanes() {
  Wait();
  for (auto& w : workers_) {
    {
      std::lock_guard<std::mutex> lock(w->mutex);
      w->stopping = true;
    }
    w->wake.notify_one();
  }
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
  outstanding_.fetch_add(1);
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    w.jobs.push_back(std::move(job));
    wake = w.sleeping && w.jobs.size() >= kWakeAt;
  }
  if (wake) w.wake.notify_one();
}

void WorkLanes::Wait() {
  for (auto& w : workers_) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(w->mutex);
      wake = w->sleeping && !w->jobs.empty();
    }
    if (wake) w->wake.notify_one();
  }
  std::unique_lock<std::mutex> lock(idle_mutex_);
  idle_.wait(lock, [this] { return outstanding_.load() == 0; });
}

void WorkLanes::Run(Worker& w) {
  std::deque<std::function<void()>> taken;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(w.mutex);
      if (!w.stopping && w.jobs.empty()) {
        w.sleeping = true;
        w.wake.wait(lock, [&] { return w.stopping || !w.jobs.empty(); });
        w.sleeping = false;
      }
      if (w.jobs.empty()) return;  // stopping, nothing left
      taken.swap(w.jobs);  // all that wait, for one lock
    }
    for (auto& job : taken) {
      job();
      job = nullptr;
      if (outstanding_.fetch_sub(1) == 1) {
        std::lock_guard<std::mutex> lock(idle_mutex_);
        idle_.notify_all();
      }
    }
    taken.clear();
  }
}

SyncBeside::SyncBeside() { thread_ = QuietThread([this] { Run(); }); }

SyncBeside::~SyncBeside() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  asked_cv_.notify_one();
  thread_.join();
}

uint64_t SyncBeside::Ask(const std::vector<FileSystemAt>& file_systems) {
  uint64_t ticket = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.insert(waiting_.end(), file_systems.begin(), file_systems.end());
    ticket = ++asked_;
  }
  asked_cv_.notify_one();
  return ticket;
}

bool SyncBeside::Done(uint64_t ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  return done_ >= ticket;
}

int SyncBeside::WaitFor(uint64_t ticket) {
  std::unique_lock<std::mutex> lock(mutex_);
  done_cv_.wait(lock, [&] { return done_ >= ticket; });
  for (const Failure& f : failures_) {
    if (f.after < ticket && ticket <= f.upto) return f.error;
  }
  return 0;
}

void SyncBeside::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    asked_cv_.wait(lock, [this] { return asked_ > done_ || stopping_; });
    if (asked_ == done_) return;  // stopping, nothing asked
    const uint64_t target = asked_;
    std::vector<FileSystemAt> asked;
    asked.swap(waiting_);
    lock.unlock();
    std::vector<uint64_t> devices;
    for (const auto& [device, path] : asked) {
      if (open_.count(device) == 0) {
        Directory d;
        if (d.Open(path) == 0) open_.emplace(device, std::move(d));
      }
      if (open_.count(device) != 0 && std::find(devices.begin(), devices.end(), device) == devices.end()) {
        devices.push_back(device);
      }
    }
    int err = 0;
    for (const uint64_t device : devices) {
      if (int e = open_.at(device).SyncFileSystem(); e != 0 && err == 0) err = e;
    }
    lock.lock();
    if (err != 0) failures_.push_back({done_, target, err});
    done_ = target;
    done_cv_.notify_all();
  }
}

}  // namespace velk
