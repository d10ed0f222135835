// The console's control events as the interrupt: each of Ctrl-C, Ctrl-Break
// and the console closing runs the interrupt handler on the event's own
// thread, but never while the driver's thread holds the signals (between a
// temporary file's creation and its registration); ignored events end
// nothing, and other events are left to the system.  (A real Ctrl-C
// through the console is a driver test: making a console here would drop
// the routines registered with the old one.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <windows.h>

#include "host/console_win32.h"
#include "host/host.h"

namespace {

std::atomic<int> handled_signal{0};
std::atomic<DWORD> handler_thread{0};

void note(int sig) {
  handler_thread = GetCurrentThreadId();
  handled_signal = sig;
}

class ConsoleInterrupt : public ::testing::Test {
 protected:
  void SetUp() override {
    handled_signal = 0;
    handler_thread = 0;
    host::install_signal_handler(host::signal_interrupt, note);
  }
  // Back to the default would let a stray event end the test program.
  void TearDown() override { host::ignore_signal(host::signal_interrupt); }
};

// Delivers TYPE on a thread of its own, as the system does.
BOOL deliver(DWORD type) {
  BOOL result = FALSE;
  std::thread event([&] { result = host::console_control_event(type); });
  event.join();
  return result;
}

TEST_F(ConsoleInterrupt, EveryStopEventIsTheInterrupt) {
  for (DWORD type : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT}) {
    handled_signal = 0;
    EXPECT_TRUE(deliver(type)) << type;
    EXPECT_EQ(handled_signal, host::signal_interrupt) << type;
    EXPECT_NE(handler_thread, GetCurrentThreadId());
  }
}

TEST_F(ConsoleInterrupt, OtherEventsGoToTheSystem) {
  for (DWORD type : {CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    EXPECT_FALSE(deliver(type)) << type;
    EXPECT_EQ(handled_signal, 0) << type;
  }
}

TEST_F(ConsoleInterrupt, HandledAtTheOutermostRelease) {
  BOOL result = FALSE;
  std::thread event;
  {
    host::fatal_signals_held outer;
    {
      host::fatal_signals_held inner;
      event = std::thread([&] { result = host::console_control_event(CTRL_C_EVENT); });
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_EQ(handled_signal, 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(handled_signal, 0) << "an inner release keeps the outer hold";
  }
  event.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(handled_signal, host::signal_interrupt);
}

// While the handler runs, the driver's thread cannot get past a hold: it
// would start a tool or make a file after the handler deleted them.
TEST_F(ConsoleInterrupt, HoldWaitsForARunningHandler) {
  static std::atomic<bool> in_handler{false};
  static std::atomic<bool> finish{false};
  in_handler = false;
  finish = false;
  host::install_signal_handler(host::signal_interrupt, [](int) {
    in_handler = true;
    while (!finish) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  std::thread event([] { host::console_control_event(CTRL_BREAK_EVENT); });
  while (!in_handler) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::atomic<bool> held{false};
  std::thread driver([&] {
    host::fatal_signals_held hold;
    held = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(held);
  finish = true;
  event.join();
  driver.join();
  EXPECT_TRUE(held);
}

TEST_F(ConsoleInterrupt, IgnoredEventsEndNothing) {
  EXPECT_FALSE(host::ignore_signal(host::signal_interrupt)) << "it was handled";
  EXPECT_TRUE(host::ignore_signal(host::signal_interrupt));
  for (DWORD type : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT}) EXPECT_TRUE(deliver(type)) << type;
  EXPECT_EQ(handled_signal, 0);
  // Raising an ignored interrupt does nothing either.
  host::raise_signal(host::signal_interrupt);
  EXPECT_EQ(handled_signal, 0);
}

TEST_F(ConsoleInterrupt, DefaultLeavesTheEventToTheSystem) {
  host::restore_default_signal(host::signal_interrupt);
  EXPECT_FALSE(deliver(CTRL_C_EVENT));
  EXPECT_EQ(handled_signal, 0);
}

TEST_F(ConsoleInterrupt, RaisedOnTheCallingThread) {
  host::raise_signal(host::signal_interrupt);
  EXPECT_EQ(handled_signal, host::signal_interrupt);
  EXPECT_EQ(handler_thread, GetCurrentThreadId());
}

}  // namespace
