#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "worker_thread.h"

namespace korvel::serial {

namespace {

// How far below the program's priority the port thread runs; it still gets a tenth of a
// processor or so against a busy program of normal priority, far more than any serial line needs.
constexpr int kNiceStep = 10;
constexpr int kLowestNice = 19;

void LowerThisThreadsPriority() {
    // On Linux the nice value belongs to each thread, named by its thread id.
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (nice == -1 && errno != 0) {
        return;  // the thread keeps the program's priority, which only costs the window a little
    }
    setpriority(PRIO_PROCESS, self, std::min(nice + kNiceStep, kLowestNice));
}

}  // namespace

struct WorkerThread::Impl {
    std::thread thread;
};

WorkerThread::WorkerThread(std::function<void()> body) : impl_(std::make_unique<Impl>()) {
    impl_->thread = std::thread([body = std::move(body)] {
        LowerThisThreadsPriority();
        body();
    });
}

WorkerThread::~WorkerThread() {
    impl_->thread.join();
}

}  // namespace korvel::serial
