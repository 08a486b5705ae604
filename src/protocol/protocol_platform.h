#pragma once

class Clock;
class Interrupts;
class Keyboard;
class StatusRow;

// The platform services the bus loop uses beside the cable.
struct ProtocolPlatform {
    Clock& clock;
    Interrupts& interrupts;
    Keyboard& keyboard;
    StatusRow& statusRow;
};
