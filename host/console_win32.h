// Windows only: the routine through which the console's control events reach
// the driver's interrupt handler.  Named here so that a test can deliver an
// event on a thread of its own, as the system does, without a console.
#pragma once

#include <windows.h>

namespace host {

// Registered with SetConsoleCtrlHandler once the interrupt's disposition is
// first set.  Takes Ctrl-C, Ctrl-Break and the console closing as the
// interrupt; leaves every other event to the next routine.
BOOL WINAPI console_control_event(DWORD type);

}  // namespace host
