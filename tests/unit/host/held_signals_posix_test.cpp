// Holding the fatal signals (interrupt, termination, hang-up, quit, broken
// pipe): a signal raised while they are held is handled at the outermost
// release, not before.
#include <gtest/gtest.h>

#include <csignal>

#include "host/host.h"

namespace {

volatile std::sig_atomic_t handled = 0;

void note(int sig) { handled = sig; }

TEST(HeldSignals, HandledAtTheOutermostRelease) {
  for (int sig : host::fatal_signal_numbers()) {
    handled = 0;
    host::install_signal_handler(sig, note);
    {
      host::fatal_signals_held outer;
      {
        host::fatal_signals_held inner;
        host::raise_signal(sig);
        EXPECT_EQ(handled, 0);
      }
      EXPECT_EQ(handled, 0) << "an inner release keeps the outer hold";
    }
    EXPECT_EQ(handled, sig);
    host::restore_default_signal(sig);
  }
}

TEST(HeldSignals, OtherSignalsAreNotHeld) {
  handled = 0;
  host::install_signal_handler(SIGUSR1, note);
  {
    host::fatal_signals_held hold;
    host::raise_signal(SIGUSR1);
    EXPECT_EQ(handled, SIGUSR1);
  }
  host::restore_default_signal(SIGUSR1);
}

}  // namespace
