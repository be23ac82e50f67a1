// The frame around start-up: foreign exceptions, parameters, the end.
#include "app/program.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace velk {
namespace {

TEST(EndForException, Numbers) {
  auto end_of = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      return EndForException(std::current_exception());
    }
    return ProgramEnd{};
  };
  ProgramEnd heap = end_of([] { throw std::bad_alloc(); });
  EXPECT_EQ(heap.kind, EndKind::kRunTimeError);
  EXPECT_EQ(heap.error_number, 203);
  EXPECT_EQ(heap.exit_code, 2);
  EXPECT_EQ(end_of([] { throw std::out_of_range("x"); }).error_number, 201);
  EXPECT_EQ(end_of([] { throw std::runtime_error("x"); }).error_number, 216);
  EXPECT_EQ(end_of([] { throw 42; }).error_number, 216);
  ProgramEnd fatal = end_of([] { FatalEnd("box"); });
  EXPECT_EQ(fatal.kind, EndKind::kFatal);
  EXPECT_EQ(fatal.text, "box");
}

TEST(FinishProgram, NewestFirstAndEveryHandlerRuns) {
  EndHandlers ends;
  std::vector<std::string> order;
  ends.Install([&](const ProgramEnd&) { order.push_back("report"); });
  ends.Install([&](const ProgramEnd&) {
    order.push_back("terminal");
    throw std::runtime_error("broken");  // must not stop the report
  });
  ends.Install([&](const ProgramEnd& e) {
    order.push_back("windows");
    EXPECT_EQ(e.error_number, 2);
  });
  ends.Install([&](const ProgramEnd&) {
    order.push_back("mouse");
    RunTimeError(5);  // an end inside a handler does not stop the chain
  });
  ProgramEnd end{EndKind::kRunTimeError, kExitRunTimeError, 2, {}};
  EXPECT_EQ(FinishProgram(ends, end), 2);
  EXPECT_EQ(order, (std::vector<std::string>{"mouse", "windows", "terminal", "report"}));
  EXPECT_EQ(ends.size(), 0u);
}

TEST(ParametersFromArguments, Cp437AndNoProgramName) {
  char prog[] = "velk";
  char a[] = "x";
  char b[] = "m\xc3\xa4il.txt";  // UTF-8 ä
  char* argv[] = {prog, a, b, nullptr};
  std::vector<std::string> p = ParametersFromArguments(3, argv);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], "x");
  EXPECT_EQ(p[1], "m\x84il.txt");
}

}  // namespace
}  // namespace velk
