#include "platform/heap.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(HeapAccount, TakeAndGive) {
  HeapAccount heap(1000);
  EXPECT_EQ(heap.Size(), 1000);
  EXPECT_EQ(heap.FreeBytes(), 1000);
  EXPECT_TRUE(heap.Take(600));
  EXPECT_EQ(heap.FreeBytes(), 400);
  EXPECT_EQ(heap.LargestBlock(), 400);
  EXPECT_FALSE(heap.Take(401));  // refused: nothing taken
  EXPECT_EQ(heap.FreeBytes(), 400);
  EXPECT_TRUE(heap.Take(400));
  EXPECT_EQ(heap.FreeBytes(), 0);
  EXPECT_FALSE(heap.Take(1));
  EXPECT_FALSE(heap.Take(-5));
  heap.Give(250);
  EXPECT_EQ(heap.FreeBytes(), 250);
  heap.Give(5000);  // more than taken: the heap is simply all free again
  EXPECT_EQ(heap.FreeBytes(), 1000);
  heap.Give(-3);
  EXPECT_EQ(heap.FreeBytes(), 1000);
}

TEST(HeapAccount, NegativeSizeIsEmpty) {
  HeapAccount heap(-10);
  EXPECT_EQ(heap.Size(), 0);
  EXPECT_TRUE(heap.Take(0));
  EXPECT_FALSE(heap.Take(1));
}

TEST(HeapSize, FromFigures) {
  const std::string meminfo =
      "MemTotal:       16302372 kB\n"
      "MemFree:         1203456 kB\n"
      "MemAvailable:    8000000 kB\n"
      "Buffers:          123456 kB\n";
  struct Row {
    Environment env;
    std::string meminfo;
    int64_t as_limit;
    int64_t expected;
    const char* note;
  } rows[] = {
      {{}, meminfo, -1, 8000000LL * 1024, "MemAvailable in bytes"},
      {{}, meminfo, 1 << 20, 1 << 20, "capped by the address-space limit"},
      {{{"VELK_HEAP_BYTES", "5000"}}, meminfo, -1, 5000, "variable wins"},
      {{{"VELK_HEAP_BYTES", "0"}}, meminfo, -1, 0, "zero is a valid size"},
      {{{"VELK_HEAP_BYTES", "12k"}}, meminfo, -1, 8000000LL * 1024, "not a number: ignored"},
      {{{"VELK_HEAP_BYTES", "-4"}}, meminfo, -1, 8000000LL * 1024, "negative: ignored"},
      {{}, "MemTotal: 5 kB\n", -1, 777, "no MemAvailable: fallback"},
      {{}, "", 100, 100, "fallback capped too"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(HeapSizeFrom(r.env, r.meminfo, r.as_limit, 777), r.expected);
  }
}

TEST(HeapSize, HostGivesSomething) {
  EXPECT_GT(HostHeapSize({}), 0);
  EXPECT_EQ(HostHeapSize({{"VELK_HEAP_BYTES", "4096"}}), 4096);
}

}  // namespace
}  // namespace velk
