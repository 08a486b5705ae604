#pragma once

#include <string>
#include <vector>

#include "c64/c64.h"

// The control socket of "iecdrive --simulate": a client asks the virtual C64 on the
// simulated bus to carry out a program and gets back what the C64 saw. The wire format is
// described in docs/control-socket.md.
struct ControlRequest {
    std::vector<C64Device::Step> steps;
};

struct ControlResponse {
    C64Device::Report report;
    std::string statusRow;  // every status character the drive showed meanwhile
};

// The one line a client past the drive's limit of clients gets instead of an answer.
inline constexpr char kControlBusyLine[] = "IECDRIVE-C64-BUSY too many clients\n";

std::string util_encodeRequest(const ControlRequest& request);
std::string util_encodeResponse(const ControlResponse& response);
// 1 when bytes hold a whole, valid message (used tells how many bytes it took), 0 when more
// bytes are needed, -1 when they can never make one.
int util_decodeRequest(const std::string& bytes, ControlRequest& request, size_t& used);
int util_decodeResponse(const std::string& bytes, ControlResponse& response, size_t& used);

enum class ControlCall { kAnswered, kBusy, kFailed };
// Connects to the control socket at path, sends request and waits for the response. kBusy
// when the drive turned the client away for having too many, kFailed with a reason in
// error for every other failure.
ControlCall util_controlCall(const std::string& path, const ControlRequest& request, ControlResponse& response,
                             std::string& error);
