#pragma once

#include <string>

#include "rs232.h"
#include "serial_library.h"

namespace korvel::serial {

// The file name of the serial-port library on this system, for the loader's caller:
// "librs232.so" on Linux, "RS232.dll" on Windows.
extern const char* const kLibraryName;

// Loads the serial-port library at run time and forwards the six routines to it. Each routine is
// looked up by name at its first call. When the library or a routine is missing, OPENCOM gives 0
// and the other calls do nothing; Error() says why. Our own OPENFAILURE is asked for too, when
// the library has it.
class Rs232Loader final : public core::SerialLibrary {
public:
    // Loads `name` through the system's library search; when that fails, from `fallbackFolder`.
    // On Windows the search covers only the program's own folder and the system folder, never
    // the current directory, so a file planted next to a document cannot be loaded instead.
    Rs232Loader(const std::string& name, const std::string& fallbackFolder);
    ~Rs232Loader() override;
    Rs232Loader(const Rs232Loader&) = delete;
    Rs232Loader& operator=(const Rs232Loader&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    // The first failure to load the library or find a routine, with the system's reason.
    const std::string& Error() const { return error_; }

    std::int16_t OPENCOM(std::int16_t port, std::int32_t baud, std::int16_t parity,
                         std::int16_t dataBits, std::int16_t stopBits, std::int16_t mode,
                         std::int16_t bufferSize) override;
    void CLOSECOM(std::int16_t port) override;
    void DTR(std::int16_t port, std::int16_t state) override;
    void RTS(std::int16_t port, std::int16_t state) override;
    void SENDBYTE(std::int16_t port, std::int16_t value) override;
    std::int16_t READBYTE(std::int16_t port) override;
    // Through OPENFAILURE, looked up at the first call; a library without it knows no reason,
    // which is no error.
    core::OpenFailure LastOpenFailure(std::int16_t port) override;
    // Through PORTINFO, looked up at the first call; empty from a library without it.
    std::string PortOverview() override;

private:
    // The routine once found; looked up by name only until then. Inline, so a routine already
    // found costs the receive drain no further call per byte.
    void* Routine(const char* routine, void*& slot) {
        return slot != nullptr ? slot : Lookup(routine, slot);
    }
    // Looks `routine` up; a missing one is the loader's error unless `optional`.
    void* Lookup(const char* routine, void*& slot, bool optional = false);

    void* handle_ = nullptr;
    std::string error_;
    void* opencom_ = nullptr;
    void* closecom_ = nullptr;
    void* dtr_ = nullptr;
    void* rts_ = nullptr;
    void* sendbyte_ = nullptr;
    void* readbyte_ = nullptr;
    void* openfailure_ = nullptr;
    bool openfailureLooked_ = false;
    void* portinfo_ = nullptr;
    bool portinfoLooked_ = false;
};

// The folder that holds the running program, for the loader's fallback.
std::string ProgramFolder();

}  // namespace korvel::serial
