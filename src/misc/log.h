#pragma once

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

// The process-wide log stream. It starts at standard error; the user interface points it
// at the debug terminal. Every writer fetches the pointer at each write, so redirection
// takes effect at once.
std::ostream* logStream();
void setLogStream(std::ostream* stream);
// A stream that drops what it is given: the log once its window is gone.
std::ostream* nullLogStream();

// printf-style write of one piece of log text.
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWrite(const char* text);

// A line for troubleshooting only, such as which kinds of file turned an entered file down: it
// goes to the --log file, and to the log stream only while debug lines are shown there.
void logDebugf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Whether debug lines reach the log stream as well; off at start.
void setLogDebugShown(bool shown);
bool logDebugShown();

// A line for the user: handed to the notice sink, through which the user interface shows it
// (and logs it); without a sink, written to the log with a line end.
void logNotice(const std::string& text);
void setNoticeSink(std::function<void(const std::string&)> sink);
// A copy of the whole log in a file as well, written out at every line end, for
// troubleshooting (--log FILE). The file is made anew. False with the reason in error.
bool openLogFile(const std::string& path, std::string& error);
void closeLogFile();
// A stream that writes to out and, while a log file is open, to the log file as well: the
// console of the start-up messages. out itself when no log file is open.
FILE* util_logConsole(FILE* out);
