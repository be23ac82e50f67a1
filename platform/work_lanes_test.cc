#include "platform/work_lanes.h"

#include "platform/file_calls.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace velk {
namespace {

TEST(WorkLanes, WithoutThreadsAJobRunsAtOnceInTheCaller) {
  WorkLanes lanes(0);
  EXPECT_EQ(lanes.threads(), 0);
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<int> done;
  for (int i = 0; i < 3; ++i) {
    lanes.Post(static_cast<size_t>(i), [&, i] {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      done.push_back(i);
    });
    EXPECT_EQ(done.size(), static_cast<size_t>(i + 1));
  }
  lanes.Wait();
}

// A lane's jobs in the order posted, however the lanes share the threads;
// Wait sees every job done.
TEST(WorkLanes, ALanesJobsRunInOrderAndWaitSeesThemAllDone) {
  for (const int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    WorkLanes lanes(threads);
    constexpr size_t kLanes = 5;
    constexpr int kJobs = 2000;
    std::vector<std::vector<int>> seen(kLanes);
    for (int i = 0; i < kJobs; ++i) {
      const size_t lane = static_cast<size_t>(i) % kLanes;
      lanes.Post(lane, [&seen, lane, i] { seen[lane].push_back(i); });
    }
    lanes.Wait();
    for (size_t lane = 0; lane < kLanes; ++lane) {
      ASSERT_EQ(seen[lane].size(), static_cast<size_t>(kJobs) / kLanes);
      for (size_t k = 0; k < seen[lane].size(); ++k) ASSERT_EQ(seen[lane][k], static_cast<int>(k * kLanes + lane));
    }
  }
}

// Jobs of lanes on different threads run at the same time: the first
// waits for the second, which could never run if they took turns.
TEST(WorkLanes, LanesOnDifferentThreadsRunAtOnce) {
  WorkLanes lanes(2);
  std::promise<void> second_ran;
  std::future<void> seen = second_ran.get_future();
  std::atomic<bool> first_saw{false};
  lanes.Post(0, [&] { first_saw = seen.wait_for(std::chrono::seconds(30)) == std::future_status::ready; });
  lanes.Post(1, [&] { second_ran.set_value(); });
  lanes.Wait();
  EXPECT_TRUE(first_saw);
}

TEST(WorkLanes, GoingAwayWaitsForTheJobsPosted) {
  std::atomic<int> done{0};
  {
    WorkLanes lanes(3);
    for (int i = 0; i < 300; ++i) lanes.Post(static_cast<size_t>(i), [&done] { ++done; });
  }
  EXPECT_EQ(done.load(), 300);
}

// The signal mask of a thread of this process, as the kernel tells it.
uint64_t BlockedSignals(pid_t tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

// The lanes' threads take no signal: a stop or resize signal sent to the
// process reaches the program's own thread, whose wait it is meant to end.
TEST(WorkLanes, SignalsStayWithTheProgramsThread) {
  WorkLanes lanes(3);
  std::mutex m;
  std::set<pid_t> tids;
  for (size_t lane = 0; lane < 30; ++lane) {
    lanes.Post(lane, [&] {
      std::lock_guard<std::mutex> lock(m);
      tids.insert(static_cast<pid_t>(syscall(SYS_gettid)));
    });
  }
  lanes.Wait();
  ASSERT_EQ(tids.size(), 3u);
  const auto bit = [](int sig) { return uint64_t{1} << (sig - 1); };
  for (pid_t tid : tids) {
    const uint64_t blocked = BlockedSignals(tid);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCHLD, SIGUSR1}) {
      EXPECT_NE(blocked & bit(sig), 0u) << "thread " << tid << " takes signal " << sig;
    }
  }
  EXPECT_EQ(BlockedSignals(static_cast<pid_t>(syscall(SYS_gettid))) & bit(SIGINT), 0u) << "the caller's mask stays";
  std::thread quiet = QuietThread([&] {
    std::lock_guard<std::mutex> lock(m);
    EXPECT_NE(BlockedSignals(static_cast<pid_t>(syscall(SYS_gettid))) & bit(SIGTERM), 0u);
  });
  quiet.join();
}

// Asks while a sync runs are covered by one sync after it; a failing sync
// is told to the waits of what it covered; a file system whose directory
// is gone is passed over.
TEST(SyncBeside, AsksAreCoveredInOrderAndAFailureIsTold) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("velk-sync-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  const SyncBeside::FileSystemAt here{static_cast<uint64_t>(st.st_dev), dir.string()};
  {
    FileFault counting(FileCall::kFsync, 0);
    SyncBeside sync;
    std::vector<uint64_t> tickets;
    for (int i = 0; i < 20; ++i) tickets.push_back(sync.Ask({here}));
    for (size_t i = 1; i < tickets.size(); ++i) EXPECT_GT(tickets[i], tickets[i - 1]);
    EXPECT_EQ(sync.WaitFor(tickets.back()), 0);
    for (uint64_t t : tickets) EXPECT_TRUE(sync.Done(t));
    EXPECT_GE(counting.calls(), 1);
    EXPECT_LE(counting.calls(), 20);
    EXPECT_EQ(sync.WaitFor(sync.Ask({{12345, (dir / "gone").string()}})), 0) << "nothing to sync";
  }
  {
    FileFault failing(FileCall::kFsync, 1);
    SyncBeside sync;
    const uint64_t first = sync.Ask({here});
    EXPECT_NE(sync.WaitFor(first), 0);
    EXPECT_NE(sync.WaitFor(first), 0) << "told again";
    EXPECT_EQ(sync.WaitFor(sync.Ask({here})), 0) << "a later sync covers what came later";
    EXPECT_EQ(failing.calls(), 2);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velk
