// The allocation watch on a module that allocates through each function the
// watch replaces (tests/plugins/allocating_module): every allocation and free is
// counted through its function and nothing else is, a failure is injected
// the way that function fails, frees it cannot match are told apart, a
// module loaded from a call is watched too, and the module's entries (and
// on Linux the protection of their pages) are as they were once the watch
// stops.
#include "host/memory/allocation_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/internal/module_imports.h"
#include "tests/plugins/allocating_module/allocating_module.h"
#include "validator/checks/out_of_memory.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <fstream>

#include "os/process_heap.h"
#endif

namespace standin::testing {

// The fixtures the host's tests share with the validator's checks.
using namespace validator::checks;
namespace {

using allocating::Release;
using allocating::Way;

void* LoadModule(const char* path) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(LoadLibraryA(path));
#else
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}

void UnloadModule(void* module) {
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(module));
#else
  dlclose(module);
#endif
}

template <typename Function>
Function Find(void* module, const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name)));
#else
  return reinterpret_cast<Function>(dlsym(module, name));
#endif
}

// "vantorel_allocating_module.so" of a path with either kind of slash.
std::string FileName(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

#if !defined(_WIN32)
// The lines of /proc/self/maps for the file at `path`: its mappings and
// their protection.
std::vector<std::string> MappingsOf(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.ends_with(path)) lines.push_back(line);
  }
  return lines;
}
#endif

// The module, loaded and watched.
class AllocationWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    watch = std::make_unique<AllocationWatch>();
    module = LoadModule(VANTOREL_ALLOCATING_MODULE_FILE);
    ASSERT_NE(module, nullptr) << VANTOREL_ALLOCATING_MODULE_FILE;
#if !defined(_WIN32)
    mappingsBefore = MappingsOf(VANTOREL_ALLOCATING_MODULE_FILE);
#endif
    mallocAddress = Find<allocating::MallocAddressFn>(module, allocating::kMallocAddress);
    ASSERT_NE(mallocAddress, nullptr);
    mallocBefore = mallocAddress();
    watch->Watch(module);
    allocate = Find<allocating::AllocateFn>(module, allocating::kAllocate);
    release = Find<allocating::FreeFn>(module, allocating::kFree);
    resize = Find<allocating::ReallocFn>(module, allocating::kRealloc);
    ASSERT_TRUE(allocate != nullptr && release != nullptr && resize != nullptr);
  }
  void TearDown() override {
    watch->Stop();
    if (module != nullptr) UnloadModule(module);
  }

  AllocationCounts Since(const AllocationCounts& before) { return watch->Counts() - before; }

  std::unique_ptr<AllocationWatch> watch;
  void* module = nullptr;
  std::vector<std::string> mappingsBefore;
  allocating::MallocAddressFn mallocAddress = nullptr;
  void* mallocBefore = nullptr;  // what the module's entry of malloc held
  allocating::AllocateFn allocate = nullptr;
  allocating::FreeFn release = nullptr;
  allocating::ReallocFn resize = nullptr;
};

// How a function fails.
enum class Failure {
  kNullWithEnomem,
  kNull,
  kRaises,  // std::bad_alloc, or on Windows STATUS_NO_MEMORY
};

struct WayCase {
  const char* name;
  Way way;
  Release release;
  Allocator allocator;  // the function the allocation goes through
  Allocator releaser;   // and the free
  Failure failure;
};
void PrintTo(const WayCase& c, std::ostream* os) { *os << c.name; }

// A size every way takes (aligned_alloc asks for a multiple of the
// alignment).
constexpr std::size_t kBytes = 2 * allocating::kAlignment;
const std::string kBytesText = std::to_string(kBytes) + " bytes";

class AllocationWayTest : public AllocationWatchTest,
                          public ::testing::WithParamInterface<WayCase> {};

TEST_P(AllocationWayTest, IsCountedThroughItsFunctionAndNothingElse) {
  const WayCase& c = GetParam();
  AllocationCounts before = watch->Counts();
  void* block = allocate(c.way, kBytes);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(watch->LiveBlocks(), 1u);
  release(c.release, block, kBytes);
  EXPECT_EQ(Describe(Since(before)), "1 allocation, " + kBytesText + " (" +
                                         AllocatorName(c.allocator) + ": 1, " + kBytesText +
                                         "), 1 free (" + AllocatorName(c.releaser) + ": 1)");
  EXPECT_EQ(watch->LiveBlocks(), 0u);
}

// Whether the page at `address` is closed: neither readable nor writable.
bool IsClosed(const void* address) {
#if defined(_WIN32)
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(address, &region, sizeof region) != sizeof region) return false;
  return region.State != MEM_COMMIT || region.Protect == PAGE_NOACCESS;
#else
  // The kernel reads it for write(): a closed page is EFAULT.
  int ends[2];
  if (pipe(ends) != 0) return false;
  bool closed = write(ends[1], address, 1) < 0 && errno == EFAULT;
  close(ends[0]);
  close(ends[1]);
  return closed;
#endif
}

// With the page heap, each way's block (but pvalloc's whole pages, which
// the allocator gives) ends where a closed page begins (valloc's, aligned
// to a page, at the pattern before it), comes zero-filled, is the module's
// to its last byte, and once freed is closed too.
TEST_P(AllocationWayTest, ItsBlockEndsAtAClosedPageAndGoesBackCleanly) {
  if (!AllocationWatch::PageHeapInUse()) GTEST_SKIP() << "the page heap is off in this build";
  const WayCase& c = GetParam();
  auto* block = static_cast<unsigned char*>(allocate(c.way, kBytes));
  ASSERT_NE(block, nullptr);
  bool againstThePage = true;
#if !defined(_WIN32)
  if (c.way == Way::kPvalloc) {
    release(c.release, block, kBytes);
    return;
  }
  againstThePage = c.way != Way::kValloc;
#endif
  if (againstThePage) {
    EXPECT_EQ((reinterpret_cast<std::uintptr_t>(block) + kBytes) % 4096, 0u);
    EXPECT_TRUE(IsClosed(block + kBytes));
  }
  EXPECT_EQ(std::count(block, block + kBytes, 0), std::ptrdiff_t(kBytes));
  std::fill(block, block + kBytes, 0x5A);
  release(c.release, block, kBytes);
  EXPECT_EQ(watch->TakeFindings(), std::vector<std::string>{});
  EXPECT_TRUE(IsClosed(block)) << "a freed block is kept closed";
}

TEST_P(AllocationWayTest, FailsAsItsFunctionFailsWhenAskedTo) {
  const WayCase& c = GetParam();
  AllocationCounts before = watch->Counts();
  watch->FailNext(1);
  // The host's own allocation is not the module's, and takes no failure.
  std::string hosts(200, 'x');
  errno = 0;
  void* block = nullptr;
  bool raised = RaisesOutOfMemory([&] { block = allocate(c.way, kBytes); });
  EXPECT_EQ(raised, c.failure == Failure::kRaises);
  EXPECT_EQ(block, nullptr);
  if (c.failure == Failure::kNullWithEnomem) {
    EXPECT_EQ(errno, ENOMEM);
  }
  EXPECT_EQ(Describe(Since(before)),
            std::string("1 failed allocation (") + AllocatorName(c.allocator) + ": 1)");
  // One failure was asked for.
  block = allocate(c.way, kBytes);
  EXPECT_NE(block, nullptr);
  release(c.release, block, kBytes);
}

#if defined(_WIN32)
INSTANTIATE_TEST_SUITE_P(
    Ways, AllocationWayTest,
    ::testing::Values(WayCase{"Malloc", Way::kMalloc, Release::kFree, Allocator::kMalloc,
                              Allocator::kFree, Failure::kNullWithEnomem},
                      WayCase{"Calloc", Way::kCalloc, Release::kFree, Allocator::kCalloc,
                              Allocator::kFree, Failure::kNullWithEnomem},
                      WayCase{"ReallocOfNull", Way::kRealloc, Release::kFree, Allocator::kRealloc,
                              Allocator::kFree, Failure::kNullWithEnomem},
                      WayCase{"AlignedMalloc", Way::kAlignedMalloc, Release::kAlignedFree,
                              Allocator::kAlignedMalloc, Allocator::kAlignedFree,
                              Failure::kNullWithEnomem},
                      WayCase{"HeapAlloc", Way::kHeapAlloc, Release::kHeapFree,
                              Allocator::kHeapAlloc, Allocator::kHeapFree, Failure::kNull},
                      WayCase{"HeapAllocGeneratingExceptions", Way::kHeapAllocRaising,
                              Release::kHeapFree, Allocator::kHeapAlloc, Allocator::kHeapFree,
                              Failure::kRaises},
                      WayCase{"HeapAllocOnAHeapCreatedGeneratingExceptions", Way::kHeapAllocOwnHeap,
                              Release::kHeapFreeOwnHeap, Allocator::kHeapAlloc,
                              Allocator::kHeapFree, Failure::kRaises}),
    [](const auto& param) { return std::string(param.param.name); });
#else
INSTANTIATE_TEST_SUITE_P(
    Ways, AllocationWayTest,
    ::testing::Values(
        WayCase{"Malloc", Way::kMalloc, Release::kFree, Allocator::kMalloc, Allocator::kFree,
                Failure::kNullWithEnomem},
        WayCase{"Calloc", Way::kCalloc, Release::kFree, Allocator::kCalloc, Allocator::kFree,
                Failure::kNullWithEnomem},
        WayCase{"ReallocOfNull", Way::kRealloc, Release::kFree, Allocator::kRealloc,
                Allocator::kFree, Failure::kNullWithEnomem},
        WayCase{"ReallocArrayOfNull", Way::kReallocArray, Release::kFree, Allocator::kReallocArray,
                Allocator::kFree, Failure::kNullWithEnomem},
        WayCase{"PosixMemalign", Way::kPosixMemalign, Release::kFree, Allocator::kPosixMemalign,
                Allocator::kFree, Failure::kNullWithEnomem},
        WayCase{"AlignedAlloc", Way::kAlignedAlloc, Release::kFree, Allocator::kAlignedAlloc,
                Allocator::kFree, Failure::kNullWithEnomem},
        WayCase{"Memalign", Way::kMemalign, Release::kFree, Allocator::kMemalign, Allocator::kFree,
                Failure::kNullWithEnomem},
        WayCase{"Valloc", Way::kValloc, Release::kFree, Allocator::kValloc, Allocator::kFree,
                Failure::kNullWithEnomem},
        WayCase{"Pvalloc", Way::kPvalloc, Release::kFree, Allocator::kPvalloc, Allocator::kFree,
                Failure::kNullWithEnomem},
        WayCase{"New", Way::kNew, Release::kDelete, Allocator::kOperatorNew,
                Allocator::kOperatorDelete, Failure::kRaises},
        WayCase{"NewSizedDelete", Way::kNew, Release::kDeleteSized, Allocator::kOperatorNew,
                Allocator::kOperatorDelete, Failure::kRaises},
        WayCase{"NewNothrow", Way::kNewNothrow, Release::kDeleteNothrow, Allocator::kOperatorNew,
                Allocator::kOperatorDelete, Failure::kNull},
        WayCase{"NewAligned", Way::kNewAligned, Release::kDeleteAligned, Allocator::kOperatorNew,
                Allocator::kOperatorDelete, Failure::kRaises},
        WayCase{"NewAlignedSizedDelete", Way::kNewAligned, Release::kDeleteSizedAligned,
                Allocator::kOperatorNew, Allocator::kOperatorDelete, Failure::kRaises},
        WayCase{"NewAlignedNothrow", Way::kNewAlignedNothrow, Release::kDeleteAlignedNothrow,
                Allocator::kOperatorNew, Allocator::kOperatorDelete, Failure::kNull},
        WayCase{"NewArray", Way::kNewArray, Release::kDeleteArray, Allocator::kOperatorNewArray,
                Allocator::kOperatorDeleteArray, Failure::kRaises},
        WayCase{"NewArraySizedDelete", Way::kNewArray, Release::kDeleteArraySized,
                Allocator::kOperatorNewArray, Allocator::kOperatorDeleteArray, Failure::kRaises},
        WayCase{"NewArrayNothrow", Way::kNewArrayNothrow, Release::kDeleteArrayNothrow,
                Allocator::kOperatorNewArray, Allocator::kOperatorDeleteArray, Failure::kNull},
        WayCase{"NewArrayAligned", Way::kNewArrayAligned, Release::kDeleteArrayAligned,
                Allocator::kOperatorNewArray, Allocator::kOperatorDeleteArray, Failure::kRaises},
        WayCase{"NewArrayAlignedSizedDelete", Way::kNewArrayAligned,
                Release::kDeleteArraySizedAligned, Allocator::kOperatorNewArray,
                Allocator::kOperatorDeleteArray, Failure::kRaises},
        WayCase{"NewArrayAlignedNothrow", Way::kNewArrayAlignedNothrow,
                Release::kDeleteArrayAlignedNothrow, Allocator::kOperatorNewArray,
                Allocator::kOperatorDeleteArray, Failure::kNull},
        WayCase{"ProcessHeap", Way::kProcessHeap, Release::kProcessHeapFree,
                Allocator::kProcessHeapAllocate, Allocator::kProcessHeapFree, Failure::kRaises}),
    [](const auto& param) { return std::string(param.param.name); });
#endif

TEST_F(AllocationWatchTest, AReallocIsAFreeOfTheOldBlockAndAnAllocationOfTheNew) {
  AllocationCounts before = watch->Counts();
  void* block = allocate(Way::kMalloc, 16);
  void* grown = resize(block, 4096);
  ASSERT_NE(grown, nullptr);
  // A failed realloc leaves the block live.
  watch->FailNext(1);
  EXPECT_EQ(resize(grown, 8192), nullptr);
  EXPECT_EQ(watch->LiveBlocks(), 1u);
  // Of no bytes, the C runtime frees it.
  resize(grown, 0);
  EXPECT_EQ(Describe(Since(before)),
            "2 allocations, 4112 bytes (malloc: 1, 16 bytes; realloc: 1, 4096 bytes), 2 frees "
            "(realloc: 2), 1 failed allocation (realloc: 1)");
  EXPECT_EQ(watch->LiveBlocks(), 0u);
}

// What the page heap names, each in one sentence that begins with its kind,
// and what it leaves to the allocator: a block of the host's, given before
// the module freed it (as a global constructor's would be).
TEST_F(AllocationWatchTest, ThePageHeapNamesEachMisuseOfItsBlocks) {
  if (!AllocationWatch::PageHeapInUse()) GTEST_SKIP() << "the page heap is off in this build";
  // The instructions are named by module and offset; where the module's
  // function ends in a jump to free (MinGW's), that is its caller's.
  const std::string given =
      "the 20-byte block that malloc gave outside any call into the plug-in at ";
  auto* block = static_cast<unsigned char*>(allocate(Way::kMalloc, 20));
  int onTheStack[4] = {};
  struct Case {
    const char* what;
    std::function<void()> misuse;
    std::string expected;
    std::string also;
  };
  const Case cases[] = {
      {"a byte written past the end", [&] { block[20] = 1; }, "past the end by 1 byte: " + given,
       " was written after its end, found after a call into the plug-in"},
      {"a pointer into the block freed", [&] { release(Release::kFree, block + 8, 0); },
       "not from this heap: 0x", ", 8 bytes into " + given},
      {"a place on the stack freed", [&] { release(Release::kFree, onTheStack, 0); },
       "not from this heap: 0x", ", a place on the stack; free outside any call"},
      {"the block freed twice",
       [&] {
         release(Release::kFree, block, 20);
         release(Release::kFree, block, 20);
       },
       "freed twice: " + given, ", freed by free outside any call into the plug-in at "},
  };
  for (const Case& c : cases) {
    c.misuse();
    std::vector<std::string> findings = watch->TakeFindings();
    ASSERT_EQ(findings.size(), 1u) << c.what << ": " << ::testing::PrintToString(findings);
    EXPECT_EQ(findings[0].rfind(c.expected, 0), 0u) << c.what << ": " << findings[0];
    EXPECT_NE(findings[0].find(c.also), std::string::npos) << c.what << ": " << findings[0];
  }
  // The host's own block, which the watch never saw, goes to its allocator.
  AllocationCounts before = watch->Counts();
  release(Release::kFree, std::malloc(32), 32);
  EXPECT_EQ(watch->TakeFindings(), std::vector<std::string>{});
  EXPECT_EQ(Since(before).unseenFrees, 1u);
}

// A resize moves the block to a new place against its closed page, with
// its bytes, and closes the old one.
TEST_F(AllocationWatchTest, AResizeInThePageHeapKeepsTheBytesAndClosesTheOldBlock) {
  if (!AllocationWatch::PageHeapInUse()) GTEST_SKIP() << "the page heap is off in this build";
  auto* block = static_cast<unsigned char*>(allocate(Way::kMalloc, 24));
  for (int i = 0; i < 24; ++i) block[i] = static_cast<unsigned char>(i);
  auto* grown = static_cast<unsigned char*>(resize(block, 5000));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 24; ++i) ASSERT_EQ(grown[i], i) << "byte " << i;
  EXPECT_EQ(std::count(grown + 24, grown + 5000, 0), 5000 - 24);
  EXPECT_TRUE(IsClosed(block));
  auto* shrunk = static_cast<unsigned char*>(resize(grown, 16));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(shrunk[15], 15);
  EXPECT_TRUE(IsClosed(shrunk + 16));
  release(Release::kFree, shrunk, 16);
  EXPECT_EQ(watch->TakeFindings(), std::vector<std::string>{});
}

TEST_F(AllocationWatchTest, TheHostsOwnAllocationsAreNotCounted) {
  AllocationCounts before = watch->Counts();
  std::free(std::malloc(10));
  auto numbers = std::make_unique<int[]>(10);
#if defined(_WIN32)
  HeapFree(GetProcessHeap(), 0, HeapAlloc(GetProcessHeap(), 0, 10));
#else
  ProcessHeapFree(ProcessHeapAllocate(10));
#endif
  EXPECT_TRUE(Since(before).none()) << Describe(Since(before));
}

// The module, watched without the page heap: a block of the page heap's
// is no allocator's, so one that outlives the watch may not be freed.
class AllocationWatchWithoutPageHeapTest : public AllocationWatchTest {
 protected:
  void SetUp() override {
    AllocationWatch::UsePageHeap(false);
    AllocationWatchTest::SetUp();
  }
  void TearDown() override {
    AllocationWatchTest::TearDown();
    AllocationWatch::UsePageHeap(true);
  }
};

TEST_F(AllocationWatchWithoutPageHeapTest, TheEntriesAreAsTheyWereOnceTheWatchStops) {
  EXPECT_NE(mallocAddress(), mallocBefore) << "the import entry of malloc was left";
#if !defined(_WIN32)
  EXPECT_EQ(MappingsOf(VANTOREL_ALLOCATING_MODULE_FILE), mappingsBefore);
#endif
  EXPECT_THROW(AllocationWatch(), std::logic_error) << "a second watch while one watches";

  void* block = allocate(Way::kMalloc, 8);
  watch->Stop();
  EXPECT_EQ(mallocAddress(), mallocBefore);
#if !defined(_WIN32)
  EXPECT_EQ(MappingsOf(VANTOREL_ALLOCATING_MODULE_FILE), mappingsBefore);
#endif
  // Stopped, it counts no more, and its counts stay.
  release(Release::kFree, block, 8);
  release(Release::kFree, allocate(Way::kCalloc, 8), 8);
  EXPECT_EQ(Describe(watch->Counts()), "1 allocation, 8 bytes (malloc: 1, 8 bytes)");
}

TEST_F(AllocationWatchTest, AModuleLoadedFromACallIsWatchedFromTheNextReading) {
  auto load = Find<allocating::LoadFn>(module, allocating::kLoad);
  void* loaded = load(VANTOREL_ALLOCATING_MODULE_LOADED_FILE);
  ASSERT_NE(loaded, nullptr) << VANTOREL_ALLOCATING_MODULE_LOADED_FILE;
  auto allocateThere = Find<allocating::AllocateFn>(loaded, allocating::kAllocate);
  auto releaseThere = Find<allocating::FreeFn>(loaded, allocating::kFree);
  AllocationCounts before = watch->Counts();
  releaseThere(Release::kFree, allocateThere(Way::kCalloc, 24), 24);
  EXPECT_EQ(Describe(Since(before)),
            "1 allocation, 24 bytes (calloc: 1, 24 bytes), 1 free (free: 1)");
  std::vector<std::string> files;
  for (const AllocationWatch::Module& watched : watch->modules()) {
    files.push_back(FileName(watched.path));
  }
  EXPECT_EQ(files, (std::vector<std::string>{FileName(VANTOREL_ALLOCATING_MODULE_FILE),
                                             FileName(VANTOREL_ALLOCATING_MODULE_LOADED_FILE)}));
  UnloadModule(loaded);
}

#if defined(_WIN32)
TEST_F(AllocationWatchTest, AHeapDestroyedGivesBackEveryBlockInIt) {
  AllocationCounts before = watch->Counts();
  allocate(Way::kHeapAllocOwnHeap, 10);
  allocate(Way::kHeapAllocOwnHeap, 20);
  void* elsewhere = allocate(Way::kHeapAlloc, 30);
  release(Release::kHeapDestroy, nullptr, 0);
  EXPECT_EQ(Describe(Since(before)),
            "3 allocations, 60 bytes (HeapAlloc: 3, 60 bytes), 2 frees (HeapDestroy: 2)");
  EXPECT_EQ(watch->LiveBlocks(), 1u);
  release(Release::kHeapFree, elsewhere, 30);
}
#else
TEST_F(AllocationWatchTest, AFreeThroughTheWrongFunctionIsAMisuseAndOfABlockNotSeenIsTold) {
  AllocationCounts before = watch->Counts();
  // The process heap's block handed to free (its memory is the C library's,
  // so free takes it).
  release(Release::kFree, allocate(Way::kProcessHeap, 32), 32);
  // The host's block, freed by the module.
  release(Release::kFree, std::malloc(32), 32);
  AllocationCounts got = Since(before);
  EXPECT_EQ(got.misuses, 1u) << Describe(got);
  EXPECT_EQ(got.unseenFrees, 1u) << Describe(got);
  EXPECT_EQ(Describe(got),
            "1 allocation, 32 bytes (ProcessHeapAllocate: 1, 32 bytes), 2 frees (free: 2), 1 free "
            "through the wrong function for the block, 1 free of a block not seen handed out");
}
#endif

// A module that defines an allocation function is an allocator: its own
// calls to malloc are its workings, and the watch leaves it.
TEST(ModuleImports, TheAllocatorsAreTheModulesThatDefineAnAllocationFunction) {
  void* module = LoadModule(VANTOREL_ALLOCATING_MODULE_FILE);
  ASSERT_NE(module, nullptr) << VANTOREL_ALLOCATING_MODULE_FILE;
  struct Expected {
    std::string file;
    bool allocator;
  };
#if defined(_WIN32)
  const char* const names[] = {"malloc", "HeapAlloc"};
  const Expected modules[] = {{"msvcrt.dll", true},
                              {"kernel32.dll", true},
                              {FileName(VANTOREL_ALLOCATING_MODULE_FILE), false}};
#else
  const char* const names[] = {"malloc", "_Znwj", "ProcessHeapAllocate"};
  const Expected modules[] = {{"libc.so.6", true},
                              {"libstdc++.so.6", true},
                              {"libvantorel_process_heap.so", true},
                              {FileName(VANTOREL_ALLOCATING_MODULE_FILE), false}};
#endif
  std::vector<imports::Module> loaded = imports::Loaded();
  for (const Expected& expected : modules) {
    auto found = std::find_if(loaded.begin(), loaded.end(), [&](const imports::Module& m) {
      std::string file = FileName(m.path);
      std::transform(file.begin(), file.end(), file.begin(), ::tolower);
      return file == expected.file;
    });
    ASSERT_NE(found, loaded.end()) << expected.file << " is not loaded";
    EXPECT_EQ(imports::Defines(*found, names), expected.allocator) << found->path;
  }
  UnloadModule(module);
}

}  // namespace
}  // namespace standin::testing
