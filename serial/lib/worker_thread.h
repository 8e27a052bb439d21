#pragma once

#include <functional>
#include <memory>

namespace korvel::serial {

// The thread of one open port, started as each system needs it.
//
// Linux: the thread runs ten nice steps below the program, so on a busy machine the program's
// window gets the processor first; the bytes wait in the kernel's queue meanwhile, which holds
// seconds of a serial line.
//
// Windows: the thread holds a reference to the library itself until its very last instruction
// (FreeLibraryAndExitThread). So the library cannot be unloaded under a running port thread,
// and its own clean-up, which runs under the system's loader lock, never has to wait for one.
class WorkerThread {
public:
    // Runs `body` on a new thread. Throws std::system_error when the system cannot make one.
    explicit WorkerThread(std::function<void()> body);
    // Waits for `body` to return.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    struct Impl;  // each system's own

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvel::serial
