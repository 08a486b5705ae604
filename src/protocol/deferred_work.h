#pragma once

#include <functional>
#include <utility>

// Work a command asked for that may take long (a change of directory probes and unpacks, an
// OPEN may unpack): it waits for the next TALK, before its first byte, or for the next idle
// turn, whichever comes first, since between UNLISTEN and TALK the C64 allows the drive a
// millisecond. A second piece of work runs the first before it waits.
class DeferredWork {
public:
    void defer(std::function<void()> work) {
        run();
        _work = std::move(work);
    }
    void run() {
        std::function<void()> work;
        work.swap(_work);
        if (work) work();
    }

private:
    std::function<void()> _work;
};
