#pragma once

#include <cstdint>
#include <string>

#include "fs/drive_status.h"

class Drive;
class UserInterface;

// How a write the C64 asked for went (a file put in place, a scratch, a rename, a directory
// made or removed; `verb` names it): the drive's status is set as a 1541 would, the user is
// told of a refusal, and the drive reads the changed directory again, so that the window and
// the next listing show it.
void util_reportWrite(Drive& drive, UserInterface& ui, const char* verb, const std::string& name,
                      DriveStatus::Code status, uint8_t count = 0);
