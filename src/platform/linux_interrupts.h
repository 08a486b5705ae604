#pragma once

#include "platform/interrupts.h"

// A user-space process cannot mask interrupts on Linux (cli/sti are ignored or trap), so
// the hooks do nothing; bus timing relies on the scheduler instead.
class LinuxInterrupts : public Interrupts {
public:
    void disable() override {}
    void enable() override {}
};
