// RS232.dll and the Windows loader, run under Wine against a pseudo-terminal that Wine presents
// as COM1; scripts/wine-check builds this and plays the device with device.py. The two talk
// through this program's output: each line it prints that starts with "step:" tells the device
// what to do next; where the program must wait until the device has checked something, the device
// answers with a line on this program's standard input. Prints a summary line and exits non-zero on
// any failure.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rs232_loader.h"

namespace {

using korvel::serial::Rs232Loader;

int passed = 0;
int failed = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what.c_str());
    std::fflush(stdout);
    (ok ? passed : failed) += 1;
}

void Step(const char* name) {
    std::printf("step: %s\n", name);
    std::fflush(stdout);
}

// Waits for the device's answer to the last step. A device that has ended ends the wait too.
void AwaitDevice() {
    char line[64];
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        std::printf("the device side has closed this program's input\n");
    }
}

// How long a wait may see nothing before it gives up. It bounds a hang only: under Wine on a
// busy machine bytes can take many seconds to arrive.
constexpr DWORD kStuckMs = 60000;

// Polls every 100 ms, as the program's timer does, for `ms`; the bytes it got.
std::vector<int> Poll(Rs232Loader& library, DWORD ms, std::size_t enough = SIZE_MAX) {
    std::vector<int> bytes;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms && bytes.size() < enough) {
        for (int byte = library.READBYTE(1); byte >= 0; byte = library.READBYTE(1)) {
            bytes.push_back(byte);
        }
        Sleep(100);
    }
    return bytes;
}

double CpuSeconds() {
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    const auto seconds = [](FILETIME time) {
        return static_cast<double>(
                   ULARGE_INTEGER{{time.dwLowDateTime, time.dwHighDateTime}}.QuadPart) *
               1e-7;
    };
    return seconds(kernel) + seconds(user);
}

// COM1's line settings as the system has them while nobody holds the port.
DCB ComState() {
    DCB state{};
    state.DCBlength = sizeof state;
    const HANDLE port = CreateFileW(L"\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (port != INVALID_HANDLE_VALUE) {
        GetCommState(port, &state);
        CloseHandle(port);
    }
    return state;
}

std::string Describe(const DCB& state) {
    return std::to_string(state.BaudRate) + " baud, " + std::to_string(state.ByteSize) +
           " bits, parity " + std::to_string(state.Parity) + ", stop " +
           std::to_string(state.StopBits);
}

void Run(Rs232Loader& library) {
    Check(library.Loaded(), "RS232.dll loads from the program's folder " + library.Error());
    const DCB original = ComState();

    // Why an open failed reaches the caller through OPENFAILURE. (Wine lets a second handle
    // open a COM port, so a port held elsewhere cannot be played here.)
    Check(library.OPENCOM(1, 9600, 9, 8, 0, 100, 1) == 0 &&
              library.LastOpenFailure(1).reason == korvel::core::OpenFailureReason::kSettings,
          "a refused setting gives COM CHYBA and its reason");
    // COM7 is there only when the machine has a seventh serial port, which Wine then maps.
    if (library.OPENCOM(7, 9600, 0, 8, 0, 100, 1) == 0) {
        const auto why = library.LastOpenFailure(7);
        Check(why.reason != korvel::core::OpenFailureReason::kUnknown && !why.detail.empty(),
              "a port that cannot be opened has a reason, in the system's words (" +
                  std::to_string(static_cast<int>(why.reason)) + ": " + why.detail + ")");
    }
    library.CLOSECOM(7);
    Check(library.OPENCOM(1, 19200, 1, 7, 2, 100, 10000) == 1 &&
              library.LastOpenFailure(1) == korvel::core::OpenFailure{},
          "OPENCOM(1) opens COM1, and no reason is left");
    Step("check-settings");  // the device checks 19200 baud, odd parity, two stop bits

    for (int value = 0; value < 256; ++value) {
        library.SENDBYTE(1, static_cast<std::int16_t>(value));
    }
    Step("echo-256");
    const std::vector<int> echoed = Poll(library, kStuckMs, 256);
    bool inOrder = echoed.size() == 256;
    for (std::size_t i = 0; inOrder && i < echoed.size(); ++i) {
        inOrder = echoed[i] == static_cast<int>(i);
    }
    Check(inOrder, "every byte value goes out and comes back in order (" +
                       std::to_string(echoed.size()) + " bytes)");
    library.DTR(1, 0);
    library.RTS(1, 0);

    // A device faster than the caller: while nothing is read the library holds its 8 MiB and the
    // device is held back (device.py waits for that and checks it), then every byte arrives in
    // order.
    Step("flood");
    AwaitDevice();
    constexpr std::size_t kFlood = 12 * 1024 * 1024;
    std::size_t received = 0;
    bool floodInOrder = true;
    for (DWORD last = GetTickCount(); received < kFlood && GetTickCount() - last < kStuckMs;) {
        for (int byte = library.READBYTE(1); byte >= 0; byte = library.READBYTE(1)) {
            floodInOrder = floodInOrder && byte == static_cast<int>(received % 251);
            ++received;
            last = GetTickCount();
        }
        Sleep(10);
    }
    Check(received == kFlood && floodInOrder,
          "a flood held back meanwhile arrives whole and in order (" + std::to_string(received) +
              " bytes)");

    Step("send-three");
    Sleep(500);
    // The device reads nothing until it is unplugged: sending holds up neither the caller nor the
    // loss of the device with writes still waiting. Not a speed goal: a caller that waited on the
    // device would wait two seconds for each of the thousands of bytes it cannot take. (Each
    // queued byte costs a wake-up, which under Wine is a call to its server: seconds in all.)
    const DWORD sendStart = GetTickCount();
    for (int i = 0; i < 100000; ++i) {
        library.SENDBYTE(1, static_cast<std::int16_t>(i & 0xFF));
    }
    const DWORD sendTook = GetTickCount() - sendStart;
    Check(sendTook < 60000, "SENDBYTE returns while the device reads nothing (100000 bytes in " +
                                std::to_string(sendTook) + " ms)");
    Step("unplug");
    Sleep(1000);
    const std::vector<int> before = Poll(library, kStuckMs, 3);
    Check(before == std::vector<int>{1, 2, 3}, "bytes received before the unplug stay readable");
    const double cpu = CpuSeconds();
    const DWORD start = GetTickCount();
    const std::vector<int> away = Poll(library, 2000);
    library.SENDBYTE(1, 0x55);
    const double used = CpuSeconds() - cpu;
    const double seconds = (GetTickCount() - start) / 1000.0;
    Check(away.empty() && used < 0.2 * seconds,
          "nothing while the device is away, and no busy loop (" + std::to_string(used) +
              " s processor time in " + std::to_string(seconds) + " s)");

    Step("replug");  // the device sends 'R' until it gets 'S'
    bool back = false;
    const DWORD waitStart = GetTickCount();
    while (!back && GetTickCount() - waitStart < kStuckMs) {
        for (int byte = library.READBYTE(1); byte >= 0; byte = library.READBYTE(1)) {
            back = back || byte == 'R';
        }
        Sleep(100);
    }
    Check(back, "the device is reopened by the library alone and its bytes arrive");
    library.SENDBYTE(1, 'S');
    Sleep(500);

    library.CLOSECOM(1);
    Check(true, "CLOSECOM returns");
    const DCB after = ComState();
    Check(after.BaudRate == original.BaudRate && after.ByteSize == original.ByteSize &&
              after.Parity == original.Parity && after.StopBits == original.StopBits,
          "the device gets back its own settings (" + Describe(original) + "; after CLOSECOM " +
              Describe(after) + ")");
}

// A foreign RS232.dll sees exactly the calls the program makes: after the close sequence, the
// loader's unload calls nothing more (no CLOSECOM for every port).
void CheckUnloadCallsNothing() {
    // Kept loaded by the check itself, so its record outlives the loader.
    const HMODULE recorder = LoadLibraryW(L"rs232_recorder.dll");
    const char* (*calls)() = nullptr;
    if (recorder != nullptr) {
        const FARPROC address = GetProcAddress(recorder, "rs232_stand_in_calls");
        static_assert(sizeof calls == sizeof address);
        std::memcpy(&calls, &address, sizeof calls);
    }
    Check(calls != nullptr, "the recording library loads");
    if (calls == nullptr) {
        return;
    }
    {
        Rs232Loader loader("rs232_recorder.dll", korvel::serial::ProgramFolder());
        loader.DTR(1, 0);
        loader.RTS(1, 0);
        loader.CLOSECOM(1);
    }
    const std::string recorded = calls();
    std::string shown = recorded;
    std::replace(shown.begin(), shown.end(), '\n', ';');
    Check(recorded == "DTR 1 0\nRTS 1 0\nCLOSECOM 1\n",
          "the loader's unload calls nothing: the library saw " + shown);
    FreeLibrary(recorder);
}

}  // namespace

int main() {
    CheckUnloadCallsNothing();
    auto library = std::make_unique<Rs232Loader>(korvel::serial::kLibraryName,
                                                 korvel::serial::ProgramFolder());
    Run(*library);
    // Unloading with a port open ends its reader thread and returns.
    Check(library->OPENCOM(1, 9600, 0, 8, 0, 100, 1) == 1, "COM1 opens again");
    library.reset();
    Check(true,
          "the loader lets go of the library with a port open (the port's thread keeps it loaded)");
    Step("done");
    std::printf("rs232_wine_check: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
