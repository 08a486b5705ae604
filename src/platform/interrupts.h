#pragma once

// Interrupt disable/enable around bus transfers.
class Interrupts {
public:
    virtual ~Interrupts() = default;
    virtual void disable() = 0;
    virtual void enable() = 0;
};
