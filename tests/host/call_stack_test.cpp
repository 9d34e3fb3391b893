// The stack calls into the plug-in run on (host/calls/call_stack.h): each call is
// measured by what it wrote, a deep call leaves no mark on the next, a call
// made inside another counts in the outer one, and a thread of its own has a
// stack of its own.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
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

// Writes one word `words` words below a word of its own frame, and one more
// `gap` bytes below that (0: none); nothing else runs on the stack
// meanwhile, so that the words below the frame stay as written.
struct Below {
  std::size_t words;
  std::size_t gap;
};
__attribute__((noinline)) void WriteBelow(void* data) {
  const auto* below = static_cast<const Below*>(data);
  volatile std::uint32_t here = 1;
  auto* at = const_cast<std::uint32_t*>(&here) - below->words;
  *static_cast<volatile std::uint32_t*>(at) = 2;
  if (below->gap != 0) *static_cast<volatile std::uint32_t*>(at - below->gap / 4) = 3;
}

std::size_t MeasuredBelow(Below below) {
  if (!call_stack::Run(&WriteBelow, &below)) return 0;
  return call_stack::Used();
}

// The measure is the lowest word written, whatever its place in a page and
// in the 16 bytes read at once: a sweep over every word of two pages. Below
// it, a word past a gap of less than two whole pages is found, one past two
// whole clean pages is not.
TEST_F(CallStackTest, TheLowestWordWrittenIsFoundToTheWordAndAcrossLessThanTwoCleanPages) {
  const std::size_t base = MeasuredBelow({64, 0});
  for (std::size_t words = 64; words < 64 + 2 * 1024; ++words) {
    ASSERT_EQ(MeasuredBelow({words, 0}), base + 4 * (words - 64)) << words << " words below";
  }
  struct Case {
    std::size_t gap;
    bool found;
  };
  for (Case c : {Case{4, true}, Case{4096 + 4, true}, Case{8192 - 4, true}, Case{12288, false},
                 Case{64 * 1024, false}}) {
    for (std::size_t words : {64, 300, 777, 1023}) {
      std::size_t deepest = base + 4 * (words - 64) + (c.found ? c.gap : 0);
      EXPECT_EQ(MeasuredBelow({words, c.gap}), deepest)
          << "a word " << c.gap << " bytes below one " << words << " words down";
      // A word not found stays written; a call that writes all the way down
      // to it is measured to it, and the stack is filled again over it.
      if (!c.found) {
        EXPECT_GE(Measured(4 * words + c.gap + 1024), 4 * words + c.gap);
      }
    }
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
