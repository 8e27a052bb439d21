#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <system_error>
#include <utility>

#include "unique_handle_win.h"
#include "worker_thread.h"

namespace korvel::serial {

struct WorkerThread::Impl {
    std::function<void()> body;
    HMODULE library = nullptr;
    platform::UniqueHandle thread;
};

namespace {

DWORD WINAPI Start(void* argument) {
    auto* impl = static_cast<WorkerThread::Impl*>(argument);
    const HMODULE library = impl->library;
    try {
        impl->body();
    } catch (...) {
        // The body catches what it can; nothing may end the program from here.
    }
    // The reference taken for this thread is given back only as it ends, so no code of the
    // library runs once the library may be unloaded.
    FreeLibraryAndExitThread(library, 0);
}

}  // namespace

WorkerThread::WorkerThread(std::function<void()> body) : impl_(std::make_unique<Impl>()) {
    impl_->body = std::move(body);
    // Taken here, before the thread exists, so the library stays loaded even if its caller
    // unloads it before the thread's first instruction.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&Start), &impl_->library)) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "GetModuleHandleExW");
    }
    impl_->thread =
        platform::UniqueHandle(CreateThread(nullptr, 0, Start, impl_.get(), 0, nullptr));
    if (!impl_->thread) {
        const DWORD error = GetLastError();
        FreeLibrary(impl_->library);
        throw std::system_error(static_cast<int>(error), std::system_category(), "CreateThread");
    }
}

WorkerThread::~WorkerThread() {
    WaitForSingleObject(impl_->thread.Get(), INFINITE);
}

}  // namespace korvel::serial
