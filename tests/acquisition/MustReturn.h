#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

// Runs `call` on this thread and ends the test program with a message if it
// has not returned after a minute, so that a hang fails at once instead of
// waiting for ctest's time-out.
inline void MustReturn(const char *what, const std::function<void()> &call)
{
    std::atomic<bool> returned{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !returned.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!returned.load()) {
            std::fprintf(stderr, "%s did not return\n", what);
            std::_Exit(1);
        }
    });
    call();
    returned.store(true);
    watchdog.join();
}
