// The run-time loader against stand-in libraries built for these tests and against our own
// librs232.so. The test runs with LD_LIBRARY_PATH naming the folder of the recording stand-in only.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "pty_pair.h"
#include "rs232_loader.h"

namespace korvel::serial {
namespace {

// The recorder is found through LD_LIBRARY_PATH alone; the partial one is found only when the
// loader is also given PARTIAL_DIR.
constexpr const char* kRecorder = "librs232_recorder.so";         // on the search path
constexpr const char* kPartial = "librs232_recorder_partial.so";  // in PARTIAL_DIR only

// The recording stand-in's own query routines, reached through the copy the loader loaded.
class Recording {
public:
    // RTLD_NOLOAD yields a handle only for a library already in the process, so Recording must be
    // made after the loader has loaded it, and its queries then see the calls made through that
    // same loaded copy.
    explicit Recording(const char* library) : handle_(dlopen(library, RTLD_NOW | RTLD_NOLOAD)) {
        if (handle_ == nullptr) {
            throw std::runtime_error(std::string(library) + " is not loaded");
        }
        // rs232_stand_in_calls returns every call recorded so far as text, one call per line,
        // which Calls splits again.
        calls_ = reinterpret_cast<const char* (*)()>(dlsym(handle_, "rs232_stand_in_calls"));
        setResult_ =
            reinterpret_cast<void (*)(std::int16_t)>(dlsym(handle_, "rs232_stand_in_set_result"));
        if (calls_ == nullptr || setResult_ == nullptr) {
            throw std::runtime_error("the stand-in lacks its query routines");
        }
    }
    // dlopen with RTLD_NOLOAD still takes a reference, which this dlclose gives back.
    ~Recording() { dlclose(handle_); }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    std::vector<std::string> Calls() const {
        std::vector<std::string> lines;
        std::istringstream text(calls_());
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    void SetResult(std::int16_t value) const { setResult_(value); }

private:
    void* handle_;
    const char* (*calls_)() = nullptr;
    void (*setResult_)(std::int16_t) = nullptr;
};

TEST(Rs232Loader, FindsTheLibraryThroughTheSystemSearch) {
    const char* searchPath = std::getenv("LD_LIBRARY_PATH");
    ASSERT_NE(searchPath, nullptr) << "run through ctest, which sets LD_LIBRARY_PATH";
    // An empty folder leaves only the system's own library search.
    Rs232Loader loader(kRecorder, "");
    EXPECT_TRUE(loader.Loaded()) << loader.Error();
    EXPECT_EQ(loader.Error(), "");
}

TEST(Rs232Loader, FallsBackToTheGivenFolder) {
    // Without a folder the search fails, and the error names the library it looked for.
    Rs232Loader searchOnly(kPartial, "");
    EXPECT_FALSE(searchOnly.Loaded());
    EXPECT_NE(searchOnly.Error().find(kPartial), std::string::npos) << searchOnly.Error();

    Rs232Loader withFolder(kPartial, PARTIAL_DIR);
    EXPECT_TRUE(withFolder.Loaded()) << withFolder.Error();
    EXPECT_EQ(withFolder.Error(), "");
}

TEST(Rs232Loader, ProgramFolderIsTheFolderOfTheRunningProgram) {
    // equivalent compares the files themselves, so a symlinked or differently spelled build path
    // still matches.
    EXPECT_TRUE(std::filesystem::equivalent(ProgramFolder(), TEST_BINARY_DIR)) << ProgramFolder();
}

TEST(Rs232Loader, PassesEveryArgumentAndResultAtItsWidth) {
    Rs232Loader loader(kRecorder, "");
    ASSERT_TRUE(loader.Loaded()) << loader.Error();
    Recording recording(kRecorder);

    struct Case {
        std::int16_t result;  // what the library returns, where it returns anything
        std::function<std::int16_t()> call;
        std::string recorded;
    };
    // The arguments sit at the limits of their widths: 70000 and INT32_MIN do not fit in 16 bits,
    // while 32767 and -32768 are the 16-bit bounds, so a narrowed argument or result shows up in
    // the recorded text or in the returned value.
    const std::vector<Case> cases = {
        {-1, [&] { return loader.OPENCOM(-1, 70000, -2, 32767, -32768, 100, 10000); },
         "OPENCOM -1 70000 -2 32767 -32768 100 10000"},
        {32767, [&] { return loader.OPENCOM(7, INT32_MIN, 4, 5, 2, 100, 1); },
         "OPENCOM 7 -2147483648 4 5 2 100 1"},
        {1, [&] { return loader.OPENCOM(1, INT32_MAX, 0, 8, 0, 100, -1); },
         "OPENCOM 1 2147483647 0 8 0 100 -1"},
        {0, [&] { return (loader.CLOSECOM(-32768), std::int16_t{0}); }, "CLOSECOM -32768"},
        {0, [&] { return (loader.DTR(3, -1), std::int16_t{0}); }, "DTR 3 -1"},
        {0, [&] { return (loader.RTS(4, 32767), std::int16_t{0}); }, "RTS 4 32767"},
        {0, [&] { return (loader.SENDBYTE(5, 255), std::int16_t{0}); }, "SENDBYTE 5 255"},
        {255, [&] { return loader.READBYTE(6); }, "READBYTE 6"},
        {-32768, [&] { return loader.READBYTE(-2); }, "READBYTE -2"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        recording.SetResult(c.result);
        EXPECT_EQ(c.call(), c.result) << c.recorded;
        expected.push_back(c.recorded);
    }
    EXPECT_EQ(recording.Calls(), expected);
    EXPECT_EQ(loader.Error(), "");
}

// A library with only the six routines knows no reason for a failed open, and lacking the
// seventh is no error of the loader.
TEST(Rs232Loader, AForeignLibraryWithoutReasonsStillWorks) {
    Rs232Loader loader(kRecorder, "");
    ASSERT_TRUE(loader.Loaded()) << loader.Error();
    Recording recording(kRecorder);
    recording.SetResult(0);
    EXPECT_EQ(loader.OPENCOM(1, 9600, 0, 8, 0, 100, 1), 0);
    EXPECT_EQ(loader.LastOpenFailure(1), core::OpenFailure{});
    EXPECT_EQ(loader.PortOverview(), "") << "no port overview, so no tooltip";
    recording.SetResult(1);
    EXPECT_EQ(loader.OPENCOM(1, 9600, 0, 8, 0, 100, 1), 1);
    EXPECT_EQ(loader.Error(), "");
    // Both calls reach the library whatever they return, so a failed open is neither cached nor
    // blocked.
    EXPECT_EQ(recording.Calls(), (std::vector<std::string>{"OPENCOM 1 9600 0 8 0 100 1",
                                                           "OPENCOM 1 9600 0 8 0 100 1"}));
}

// Our own library's reason reaches the caller through the loader.
TEST(Rs232Loader, OurLibrarysReasonReachesTheCaller) {
    // COM2 names a path that does not exist, so our library's open fails with ENOENT and records
    // kNoDevice together with that error's message.
    setenv("RS232_COM2", "/dev/korvel-absent", 1);
    Rs232Loader loader(kLibraryName, KORVEL_OUTPUT_DIR);
    ASSERT_TRUE(loader.Loaded()) << loader.Error();
    EXPECT_EQ(loader.OPENCOM(2, 9600, 0, 8, 0, 100, 1), 0);
    EXPECT_EQ(loader.LastOpenFailure(2),
              (core::OpenFailure{core::OpenFailureReason::kNoDevice,
                                 std::error_code(ENOENT, std::generic_category()).message()}));
    // A number that was never opened keeps the default, empty failure.
    EXPECT_EQ(loader.LastOpenFailure(3), core::OpenFailure{}) << "never opened";
    // The port overview, through PORTINFO, names what each number opens now.
    const std::string overview = loader.PortOverview();
    // The COM2 line followed directly by the COM3 line shows that the setting above decides what
    // COM2 opens.
    EXPECT_NE(overview.find("\nCOM2 → /dev/korvel-absent (není připojen)\nCOM3 → "),
              std::string::npos)
        << overview;
    EXPECT_EQ(loader.Error(), "");
    unsetenv("RS232_COM2");
}

TEST(Rs232Loader, MissingLibraryFailsTheOpenAndIgnoresTheRest) {
    // The library is in neither the search path nor the given folder.
    Rs232Loader loader("librs232_absent.so", PARTIAL_DIR);
    EXPECT_FALSE(loader.Loaded());
    EXPECT_NE(loader.Error().find("librs232_absent.so"), std::string::npos) << loader.Error();
    // With nothing loaded, OPENCOM reports failure with 0, READBYTE reports no byte with -1, and
    // the routines that return nothing do nothing.
    EXPECT_EQ(loader.OPENCOM(1, 9600, 0, 8, 0, 100, 1), 0);
    loader.DTR(1, 0);
    loader.RTS(1, 0);
    loader.SENDBYTE(1, 65);
    loader.CLOSECOM(1);
    EXPECT_EQ(loader.READBYTE(1), -1);
    EXPECT_EQ(loader.LastOpenFailure(1), core::OpenFailure{});
}

TEST(Rs232Loader, MissingRoutineDisablesOnlyThatRoutine) {
    Rs232Loader loader(kPartial, PARTIAL_DIR);
    ASSERT_TRUE(loader.Loaded()) << loader.Error();
    Recording recording(kPartial);
    recording.SetResult(5);

    EXPECT_EQ(loader.OPENCOM(2, 9600, 0, 8, 0, 100, 1), 5);
    EXPECT_EQ(loader.Error(), "") << "routines are looked up at their first call";
    // A missing routine answers -1, and only then does Error name it.
    EXPECT_EQ(loader.READBYTE(2), -1);
    EXPECT_NE(loader.Error().find("READBYTE"), std::string::npos) << loader.Error();
    loader.SENDBYTE(2, 7);
    EXPECT_EQ(loader.READBYTE(2), -1);
    // No READBYTE line is recorded, while SENDBYTE still reaches the library after READBYTE was
    // found missing.
    EXPECT_EQ(recording.Calls(),
              (std::vector<std::string>{"OPENCOM 2 9600 0 8 0 100 1", "SENDBYTE 2 7"}));
}

// Our own library, found in the program's folder: a port works through the loader, and unloading
// the library ends its reader thread and lets go of the device.
TEST(Rs232Loader, UnloadingOurLibraryClosesItsPorts) {
    test::PtyPair pty;
    setenv("RS232_COM1", pty.SlavePath().c_str(), 1);
    // Taken before the library is loaded, so the count after unloading can be compared with it.
    const int threads = test::BaselineThreadCount();
    const int descriptors = test::DescriptorCount();

    auto loader = std::make_unique<Rs232Loader>(kLibraryName, KORVEL_OUTPUT_DIR);
    ASSERT_TRUE(loader->Loaded()) << loader->Error();
    ASSERT_EQ(loader->OPENCOM(1, 9600, 0, 8, 0, 100, 1), 1);
    // Opening the port starts exactly one reader thread.
    EXPECT_EQ(test::ThreadCount(), threads + 1);
    // While the port is open the library holds the device's lock.
    EXPECT_FALSE(pty.DeviceFree());

    loader->SENDBYTE(1, 'A');
    EXPECT_EQ(pty.Read(1), std::vector<std::uint8_t>{'A'});
    pty.Write({'B'});
    std::int16_t received = -1;
    // The reader thread takes the byte in the background, so READBYTE is polled, up to 200 tries
    // of 10 ms each (about two seconds), until it stops returning -1.
    for (int tries = 0; tries < 200 && received < 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        received = loader->READBYTE(1);
    }
    EXPECT_EQ(received, 'B');

    // Destroying the loader unloads the library; the thread count, the descriptor count and the
    // lock must all be back where they were before it was loaded.
    loader.reset();
    EXPECT_EQ(test::ThreadCount(), threads);
    EXPECT_EQ(test::DescriptorCount(), descriptors);
    EXPECT_TRUE(pty.DeviceFree());
    unsetenv("RS232_COM1");
}

}  // namespace
}  // namespace korvel::serial
