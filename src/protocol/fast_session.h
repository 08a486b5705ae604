#pragma once

class Cable;
class UserInterface;
struct FastBoot;

// The fast load the stub asks for, drive side: its hello, the second stage, the file in
// blocks, the leaving, and what the log and the window are told. Called with ATN pulled and
// CLOCK released while a load is armed; false when that ATN was a stock command after all.
bool util_serveFastLoad(Cable& cable, UserInterface& ui, FastBoot& fast);
