// The allocation rule: null never comes back from a throwing allocation, and
// exhaustion reports with the program name and exits with status 1.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "support/support.h"

namespace {

// Read through a volatile so the compiler cannot see the size at build time.
volatile std::size_t huge_request = std::numeric_limits<std::size_t>::max() / 2;

// Builds a regular expression for the whole of stderr, including the newline that comes before the
// message. The prefix carries its own colon and space, so an empty one leaves no trace.
std::string oom_text(const std::string& prefix) {
  return "^\n" + prefix + "out of memory allocating " + std::to_string(huge_request) + " bytes\n$";
}

// Storing each result in a volatile keeps the compiler from dropping an allocation nobody uses.
void* volatile sink;

TEST(XmallocDeathTest, ExhaustionNamesProgram) {
  EXPECT_EXIT(
      {
        xmalloc_set_program_name("vornd");
        sink = ::operator new(huge_request);
      },
      ::testing::ExitedWithCode(1), oom_text("vornd: "));
}

// The name is set inside the child process, so neither value carries over to another test.
TEST(XmallocDeathTest, EmptyNameHasNoSeparator) {
  for (const char* name : {"", static_cast<const char*>(nullptr)}) {
    EXPECT_EXIT(
        {
          xmalloc_set_program_name(name);
          sink = ::operator new[](huge_request);
        },
        ::testing::ExitedWithCode(1), oom_text(""));
  }
}

// The size must be reported as requested: it is no multiple of 64, so a rounded-up figure would
// not match.
TEST(XmallocDeathTest, OverAlignedExhaustion) {
  EXPECT_EXIT(
      {
        xmalloc_set_program_name("vornd");
        sink = ::operator new(huge_request, std::align_val_t{64});
      },
      ::testing::ExitedWithCode(1), oom_text("vornd: "));
}

// These run in the test process itself, so a form that exited would end the whole run.
TEST(Xmalloc, NoThrowFormsStillGiveNull) {
  EXPECT_EQ(::operator new(huge_request, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](huge_request, std::nothrow), nullptr);
  EXPECT_EQ(::operator new(huge_request, std::align_val_t{64}, std::nothrow), nullptr);
}

TEST(Xmalloc, OverAlignedBlocksAreAligned) {
  for (std::size_t align : {16u, 64u, 4096u}) {
    for (std::size_t size : {0u, 1u, 100u, 10000u}) {
      void* block = ::operator new(size, std::align_val_t{align});
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % align, 0u) << align << " " << size;
      static_cast<unsigned char*>(block)[0] = 1;
      // Size 0 would wrap around in size - 1, and for size 1 the last byte is the first.
      if (size > 1) static_cast<unsigned char*>(block)[size - 1] = 1;
      ::operator delete(block, std::align_val_t{align});
    }
  }
  struct alignas(128) wide {
    unsigned char bytes[128];
  };
  // An alignment of 128 is above the usual default for new, so the language picks the aligned
  // array form by itself.
  auto owned = std::make_unique<wide[]>(3);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(owned.get()) % 128, 0u);
}

}  // namespace
