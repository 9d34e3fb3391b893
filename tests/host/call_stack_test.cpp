// The stack calls into the plug-in run on (host/calls/call_stack.h): each call is
// measured by what it wrote, a deep call leaves no mark on the next, a call
// made inside another counts in the outer one, and a thread of its own has a
// stack of its own.
#include <gtest/gtest.h>

#include <cstddef>
#include <thread>

#include "host/calls/call_stack.h"

namespace standin::testing {
namespace {

// Writes `bytes` of its own frame.
__attribute__((noinline)) void UseStack(std::size_t bytes) {
  volatile char room[600 * 1024];
  for (std::size_t i = 0; i < bytes && i < sizeof room; i += 16) room[sizeof room - 1 - i] = 1;
}

void Use(void* bytes) { UseStack(*static_cast<std::size_t*>(bytes)); }

std::size_t Measured(std::size_t bytes) {
  if (!call_stack::Run(&Use, &bytes)) return 0;
  return call_stack::Used();
}

class CallStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!call_stack::Switched()) GTEST_SKIP() << "calls are not switched under the sanitizers";
  }
};

// The frame's room lies at its top: what a call writes is measured from
// where it began, to within the frame's own few words and the call's.
TEST_F(CallStackTest, EachCallIsMeasuredByWhatItWroteAndADeepOneLeavesNoMark) {
  struct Case {
    std::size_t bytes;
  };
  for (Case c : {Case{100 * 1024}, Case{1024}, Case{500 * 1024}, Case{16}, Case{64 * 1024}}) {
    std::size_t used = Measured(c.bytes);
    EXPECT_GE(used, c.bytes) << "a call writing " << c.bytes << " bytes";
    // The room's own untouched end (600 KiB less what it wrote) is below
    // the last word written, and is not counted.
    EXPECT_LT(used, c.bytes + 2048) << "a call writing " << c.bytes << " bytes";
  }
}

TEST_F(CallStackTest, ACallInsideAnotherCountsInTheOuterOne) {
  struct Nested {
    std::size_t inner = 0;
    bool innerOutermost = true;
  } nested;
  bool outermost = call_stack::Run(
      [](void* data) {
        auto* n = static_cast<Nested*>(data);
        std::size_t bytes = 200 * 1024;
        n->innerOutermost = call_stack::Run(&Use, &bytes);
      },
      &nested);
  ASSERT_TRUE(outermost);
  EXPECT_FALSE(nested.innerOutermost);
  EXPECT_GE(call_stack::Used(), 200u * 1024);
}

TEST_F(CallStackTest, AThreadOfItsOwnHasAStackOfItsOwn) {
  std::size_t there = 0;
  std::thread([&there] { there = Measured(300 * 1024); }).join();
  EXPECT_GE(there, 300u * 1024);
  EXPECT_LT(Measured(1024), 4096u) << "the other thread's call leaves nothing on this one's";
}

}  // namespace
}  // namespace standin::testing
