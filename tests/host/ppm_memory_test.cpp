// A PPM block that asks for more model memory than the process can have ends the run with
// the memory error (exit 8), never a crash. The address sanitizer's allocation cap makes
// the 256 MiB request fail here; without it the test cannot force the failure and skips.
#include <gtest/gtest.h>

#include "support/memory_io.h"
#include "platform/errors.h"
#include "unpack/lz_decoder.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=64";
}
#endif

namespace {

TEST(PpmMemoryDeathTest, ModelThatCannotBeAllocatedEndsWithTheMemoryError) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "needs the sanitizer's allocation cap";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Block start: PPM, fresh model, order 6; memory byte 255 = 256 MiB; then range bytes.
  const std::vector<uint8_t> packed = {0x80 | 0x20 | 5, 255, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EXIT(
      {
        SetRunEndHook(nullptr);
        zeltest::MemoryIo io(packed);
        LzDecoder decoder;
        decoder.create(&io);
        decoder.expectedSize = 100;
        decoder.decode(29, false);
        std::exit(0);  // not reached when the allocation fails as it must
      },
      ::testing::ExitedWithCode(ExitMemory), "");
}

}  // namespace
