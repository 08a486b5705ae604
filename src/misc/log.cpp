#include "misc/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

std::ostream* g_logStream = &std::cerr;
std::function<void(const std::string&)> g_noticeSink;
std::ostream g_nullStream{nullptr};
FILE* g_logFile = nullptr;
bool g_debugShown = false;

void copyToLogFile(const char* text, size_t length) {
    if (g_logFile) std::fwrite(text, 1, length, g_logFile);
}

// The console's cookie: the console itself, then the copy.
ssize_t writeConsole(void* cookie, const char* data, size_t length) {
    FILE* out = static_cast<FILE*>(cookie);
    size_t written = std::fwrite(data, 1, length, out);
    std::fflush(out);
    copyToLogFile(data, written);
    return static_cast<ssize_t>(written);
}

// Formats into a buffer on the stack when the text fits, and hands it to sink.
void writeFormatted(void (*sink)(const char*), const char* format, va_list args) {
    char small[512];
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    if (n < 0 || static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        if (n >= 0) sink(small);
        return;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    va_end(again);
    sink(big.data());
}

void writeDebug(const char* text) {
    if (g_debugShown) logWrite(text);
    else copyToLogFile(text, std::strlen(text));
}

}  // namespace

std::ostream* logStream() { return g_logStream; }

void setLogStream(std::ostream* stream) { g_logStream = stream ? stream : &std::cerr; }

std::ostream* nullLogStream() { return &g_nullStream; }

void logWrite(const char* text) {
    std::ostream* out = g_logStream;
    *out << text;
    out->flush();
    copyToLogFile(text, std::strlen(text));
}

void logf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeFormatted(logWrite, format, args);
    va_end(args);
}

void logDebugf(const char* format, ...) {
    if (!g_debugShown && !g_logFile) return;
    va_list args;
    va_start(args, format);
    writeFormatted(writeDebug, format, args);
    va_end(args);
}

void setLogDebugShown(bool shown) { g_debugShown = shown; }

bool logDebugShown() { return g_debugShown; }

void logNotice(const std::string& text) {
    if (g_noticeSink)
        g_noticeSink(text);
    else
        logWrite((text + "\n").c_str());
}

void setNoticeSink(std::function<void(const std::string&)> sink) { g_noticeSink = std::move(sink); }

bool openLogFile(const std::string& path, std::string& error) {
    closeLogFile();
    g_logFile = std::fopen(path.c_str(), "we");
    if (!g_logFile) {
        error = std::strerror(errno);
        return false;
    }
    // Whole lines reach the file at once, so a crash or a pulled cable loses none.
    std::setvbuf(g_logFile, nullptr, _IOLBF, BUFSIZ);
    return true;
}

void closeLogFile() {
    if (g_logFile) std::fclose(g_logFile);
    g_logFile = nullptr;
}

FILE* util_logConsole(FILE* out) {
    if (!g_logFile) return out;
    cookie_io_functions_t functions{};
    functions.write = writeConsole;
    FILE* console = fopencookie(out, "w", functions);
    if (!console) return out;
    std::setvbuf(console, nullptr, _IOLBF, BUFSIZ);
    return console;
}
