#include "platform/work_lanes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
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

}  // namespace
}  // namespace velk
