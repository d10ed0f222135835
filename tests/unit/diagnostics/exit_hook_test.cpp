// The exit hook: the ways the engine ends the process reach it with their
// status instead of exit, and the engine is ready for the next report after.
#include <gtest/gtest.h>

#include "diag_test_util.h"
#include "diagnostics/diagnostic.h"

namespace {

struct ended {
  int status;
};

[[noreturn]] void throw_status(int status) { throw ended{status}; }

class ExitHook : public diag_test::captured_engine {
 protected:
  void SetUp() override {
    captured_engine::SetUp();
    set_exit_hook(throw_status);
  }
  void TearDown() override {
    set_exit_hook(nullptr);
    captured_engine::TearDown();
  }

  template <class F>
  static int status_of(F&& end) {
    try {
      end();
    } catch (const ended& e) {
      return e.status;
    }
    return -1;
  }
};

TEST_F(ExitHook, EveryEndingReachesItWithItsStatus) {
  EXPECT_EQ(status_of([] { fatal_error("stop %s", "here"); }), 1);
  EXPECT_EQ(status_of([] { exit_program(3); }), 3);
  restart();
  EXPECT_EQ(status_of([] { internal_error("broken"); }), 4);
  restart();
  EXPECT_EQ(status_of([] { pfatal_with_name("file"); }), 1);
  restart();
  EXPECT_EQ(status_of([] { vorn_assert(1 + 1 == 3); }), 4);
}

TEST_F(ExitHook, TheEngineReportsAgainAfterwards) {
  EXPECT_EQ(status_of([] { fatal_error("first"); }), 1);
  EXPECT_EQ(global_dc->reentry_depth, 0);
  error("second");
  EXPECT_EQ(output(), "drv: fatal error: first\ndrv: error: second\n");
  // An internal error after that error is still "confused", not a recursion.
  EXPECT_EQ(status_of([] { internal_error("third"); }), 4);
}

}  // namespace
