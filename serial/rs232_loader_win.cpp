#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <vector>

#include "rs232_loader.h"
#include "system_text_win.h"

namespace korvel::serial {

const char* const kLibraryName = "RS232.dll";

namespace {

// Where a library may come from: the program's own folder and the system folder. The current
// directory and PATH are left out on purpose.
constexpr DWORD kSearch = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
// For a full path: that file, with its own folder for the libraries it needs.
constexpr DWORD kSearchFromPath = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

// The system's reason for the last failure, copied at once, with what was being done.
std::string LastError(const std::string& what) {
    return what + ": " + platform::SystemText(GetLastError());
}

void* AsAddress(FARPROC routine) {
    void* address = nullptr;
    static_assert(sizeof(routine) == sizeof(address));
    std::memcpy(&address, &routine, sizeof(address));
    return address;
}

}  // namespace

Rs232Loader::Rs232Loader(std::string name, std::string fallbackFolder) {
    handle_ = LoadLibraryExW(platform::Widen(name).c_str(), nullptr, kSearch);
    if (handle_ != nullptr) {
        return;
    }
    error_ = LastError(name);
    // A name with a folder is a path already; the fallback folder only helps a bare name.
    if (fallbackFolder.empty() || name.find_first_of("/\\:") != std::string::npos) {
        return;
    }
    const std::string path = fallbackFolder + "\\" + name;
    handle_ = LoadLibraryExW(platform::Widen(path).c_str(), nullptr, kSearchFromPath);
    if (handle_ != nullptr) {
        error_.clear();
        return;
    }
    error_ += "; " + LastError(path);
}

// The library sees only the calls the program makes: the close sequence's one CLOSECOM, never
// more from here. Whatever clean-up a library needs at unload is its own (ours keeps itself
// loaded while a port's thread runs; see serial/lib/worker_thread.h).
Rs232Loader::~Rs232Loader() {
    if (handle_ != nullptr) {
        FreeLibrary(static_cast<HMODULE>(handle_));
    }
}

void* Rs232Loader::Lookup(const char* routine, void*& slot, bool optional) {
    if (slot != nullptr || handle_ == nullptr) {
        return slot;
    }
    slot = AsAddress(GetProcAddress(static_cast<HMODULE>(handle_), routine));
    if (slot == nullptr && error_.empty() && !optional) {
        error_ = LastError(routine);
    }
    return slot;
}

std::string ProgramFolder() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            std::wstring exe(path.data(), length);
            const auto slash = exe.find_last_of(L"\\/");
            if (slash == std::wstring::npos) {
                return {};
            }
            return platform::Narrow(std::wstring_view(exe.data(), slash));
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace korvel::serial
