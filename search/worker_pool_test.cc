#include "search/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace velk {
namespace {

TEST(WorkerPool, EveryItemOnceOnAWorkerOfItsOwn) {
  for (int workers : {1, 2, 4}) {
    SCOPED_TRACE(workers);
    WorkerPool pool(workers);
    EXPECT_EQ(pool.workers(), workers);
    // Many jobs of every size, one after the other (no item lost, none
    // run twice, no job left waiting).
    for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{128}, size_t{1000}}) {
      for (int job = 0; job < 20; ++job) {
        std::vector<std::atomic<int>> runs(count);
        std::vector<int> by(count, -1);
        pool.Run(count, [&](size_t item, int worker) {
          ++runs[item];
          by[item] = worker;
        });
        for (size_t i = 0; i < count; ++i) {
          ASSERT_EQ(runs[i].load(), 1) << "item " << i;
          ASSERT_GE(by[i], 0);
          ASSERT_LT(by[i], workers);
        }
      }
    }
  }
}

}  // namespace
}  // namespace velk
