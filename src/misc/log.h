#pragma once

#include <ostream>

// The process-wide log stream. It starts at standard error; the user interface points it
// at the debug terminal. Every writer fetches the pointer at each write, so redirection
// takes effect at once.
std::ostream* logStream();
void setLogStream(std::ostream* stream);

// printf-style write of one piece of log text.
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWrite(const char* text);
