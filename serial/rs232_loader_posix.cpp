#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "rs232_loader.h"

namespace korvel::serial {

namespace {

// The loader's own text for a failed dlopen/dlsym whose reason the system did not give.
std::string LastDlError(const char* fallback) {
    const char* text = dlerror();
    return text != nullptr ? text : fallback;
}

// Routines are stored untyped; a memcpy keeps the object-to-function pointer conversion explicit
// and free of the pedantic warning a cast would raise.
template <typename Fn>
Fn AsRoutine(void* address) {
    Fn routine = nullptr;
    static_assert(sizeof(routine) == sizeof(address));
    std::memcpy(&routine, &address, sizeof(routine));
    return routine;
}

}  // namespace

Rs232Loader::Rs232Loader(std::string name, std::string fallbackFolder) {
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
    error_ += "; " + LastDlError("cannot load the serial library from the program's folder");
}

Rs232Loader::~Rs232Loader() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

void* Rs232Loader::Lookup(const char* routine, void*& slot) {
    if (slot != nullptr || handle_ == nullptr) {
        return slot;
    }
    dlerror();
    slot = dlsym(handle_, routine);
    if (slot == nullptr && error_.empty()) {
        error_ = LastDlError(routine);
    }
    return slot;
}

std::int16_t Rs232Loader::OPENCOM(std::int16_t port, std::int32_t baud, std::int16_t parity,
                                  std::int16_t dataBits, std::int16_t stopBits, std::int16_t mode,
                                  std::int16_t bufferSize) {
    auto routine = AsRoutine<rs232_opencom_fn>(Lookup("OPENCOM", opencom_));
    return routine != nullptr ? routine(port, baud, parity, dataBits, stopBits, mode, bufferSize)
                              : 0;
}

void Rs232Loader::CLOSECOM(std::int16_t port) {
    if (auto routine = AsRoutine<rs232_closecom_fn>(Lookup("CLOSECOM", closecom_))) {
        routine(port);
    }
}

void Rs232Loader::DTR(std::int16_t port, std::int16_t state) {
    if (auto routine = AsRoutine<rs232_line_fn>(Lookup("DTR", dtr_))) {
        routine(port, state);
    }
}

void Rs232Loader::RTS(std::int16_t port, std::int16_t state) {
    if (auto routine = AsRoutine<rs232_line_fn>(Lookup("RTS", rts_))) {
        routine(port, state);
    }
}

void Rs232Loader::SENDBYTE(std::int16_t port, std::int16_t value) {
    if (auto routine = AsRoutine<rs232_sendbyte_fn>(Lookup("SENDBYTE", sendbyte_))) {
        routine(port, value);
    }
}

std::int16_t Rs232Loader::READBYTE(std::int16_t port) {
    // Without the routine nothing is ever waiting: -1, so a caller reading until -1 stops.
    auto routine = AsRoutine<rs232_readbyte_fn>(Lookup("READBYTE", readbyte_));
    return routine != nullptr ? routine(port) : -1;
}

std::string ProgramFolder() {
    std::vector<char> path(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            std::string exe(path.data(), static_cast<std::size_t>(length));
            const auto slash = exe.rfind('/');
            if (slash == std::string::npos) {
                return {};
            }
            return slash == 0 ? std::string("/") : exe.substr(0, slash);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace korvel::serial
