/*
 * Loads the serial library with dlopen and finds its routines with dlsym, keeping the first
 * failure's system reason in error_. The constructor tries the system search first and then, for a
 * bare name only, the given fallback folder. Lookup fills each routine's slot once. The handle
 * stays open until the destructor, so found addresses are valid only that long.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "rs232_loader.h"

namespace korvel::serial {

const char* const kLibraryName = "librs232.so";

namespace {

// The loader's own text for a failed dlopen/dlsym whose reason the system did not give.
std::string LastDlError(const char* fallback) {
    const char* text = dlerror();
    return text != nullptr ? text : fallback;
}

}  // namespace

Rs232Loader::Rs232Loader(std::string name, std::string fallbackFolder) {
    // Clears any earlier error, so LastDlError reports this dlopen's reason.
    dlerror();
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr) {
        return;
    }
    error_ = LastDlError("cannot load the serial library");
    // A name with a slash is a path already; the program's folder only helps a bare name.
    if (fallbackFolder.empty() || name.find('/') != std::string::npos) {
        return;
    }
    const std::string path = fallbackFolder + "/" + name;
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr) {
        error_.clear();
        return;
    }
    // Both reasons are kept, joined by "; ".
    error_ += "; " + LastDlError("cannot load the serial library from the program's folder");
}

Rs232Loader::~Rs232Loader() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

void* Rs232Loader::Lookup(const char* routine, void*& slot, bool optional) {
    // Without a library every lookup gives null, so the forwarding calls do nothing.
    if (slot != nullptr || handle_ == nullptr) {
        return slot;
    }
    dlerror();
    slot = dlsym(handle_, routine);
    // Only the first failure is recorded; an optional routine never sets it.
    if (slot == nullptr && error_.empty() && !optional) {
        error_ = LastDlError(routine);
    }
    return slot;
}

std::string ProgramFolder() {
    std::vector<char> path(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return {};
        }
        // readlink neither ends the text with NUL nor reports truncation, so a length equal to the
        // buffer may be cut short; the buffer then doubles (4096, 8192, …) and the read is tried
        // again.
        if (static_cast<std::size_t>(length) < path.size()) {
            std::string exe(path.data(), static_cast<std::size_t>(length));
            const auto slash = exe.rfind('/');
            if (slash == std::string::npos) {
                return {};
            }
            // For "/prog" the slash is at index 0, so the folder is "/" rather than empty.
            return slash == 0 ? std::string("/") : exe.substr(0, slash);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace korvel::serial
