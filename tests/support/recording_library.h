#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "serial_library.h"

namespace korvel::test {

// One recorded call of a library routine: its name and its arguments in order.
struct LibraryCall {
    std::string routine;
    std::vector<std::int32_t> args;

    friend bool operator==(const LibraryCall&, const LibraryCall&) = default;
    friend std::ostream& operator<<(std::ostream& out, const LibraryCall& call) {
        out << call.routine << '(';
        for (std::size_t i = 0; i < call.args.size(); ++i) {
            out << (i > 0 ? ", " : "") << call.args[i];
        }
        return out << ')';
    }
};

// A serial library that records every call except READBYTE (which only counts, since a drain
// may take millions). READBYTE hands out the codes queued in `received` first, then the bytes
// of `stream` (for large amounts, without a queue entry per byte), then -1.
class RecordingLibrary : public core::SerialLibrary {
public:
    std::int16_t OPENCOM(std::int16_t port, std::int32_t baud, std::int16_t parity,
                         std::int16_t dataBits, std::int16_t stopBits, std::int16_t mode,
                         std::int16_t bufferSize) override {
        calls.push_back({"OPENCOM", {port, baud, parity, dataBits, stopBits, mode, bufferSize}});
        if (onOpen) {
            onOpen();
        }
        return openResult;
    }
    void CLOSECOM(std::int16_t port) override { calls.push_back({"CLOSECOM", {port}}); }
    void DTR(std::int16_t port, std::int16_t state) override {
        calls.push_back({"DTR", {port, state}});
    }
    void RTS(std::int16_t port, std::int16_t state) override {
        calls.push_back({"RTS", {port, state}});
    }
    void SENDBYTE(std::int16_t port, std::int16_t value) override {
        calls.push_back({"SENDBYTE", {port, value}});
    }
    std::int16_t READBYTE(std::int16_t port) override {
        ++readByteCalls;
        lastReadPort = port;
        if (!received.empty()) {
            const std::int16_t code = received.front();
            received.pop_front();
            return code;
        }
        if (streamTaken < stream.size()) {
            return static_cast<std::uint8_t>(stream[streamTaken++]);
        }
        return -1;
    }

    core::OpenFailure LastOpenFailure(std::int16_t /*port*/) override { return openFailure; }

    std::string PortOverview() override {
        ++portOverviewCalls;
        return portOverview;
    }

    // Queues bytes for READBYTE.
    void Receive(std::string_view bytes) {
        for (char byte : bytes) {
            received.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(byte)));
        }
    }

    // The recorded calls of one routine, in order.
    std::vector<LibraryCall> Calls(std::string_view routine) const {
        std::vector<LibraryCall> found;
        for (const LibraryCall& call : calls) {
            if (call.routine == routine) {
                found.push_back(call);
            }
        }
        return found;
    }

    std::int16_t openResult = 1;
    // What LastOpenFailure answers: by default nothing, as a library with only the six routines.
    core::OpenFailure openFailure;
    // What PortOverview answers: by default nothing, as a library without the routine.
    std::string portOverview;
    std::size_t portOverviewCalls = 0;
    // Runs inside OPENCOM, before it returns: lets a test look at the caller's state mid-call.
    std::function<void()> onOpen;
    std::deque<std::int16_t> received;
    // Must outlive the reads; served after `received` runs dry.
    std::string_view stream;
    std::size_t streamTaken = 0;
    std::vector<LibraryCall> calls;
    std::size_t readByteCalls = 0;
    std::int16_t lastReadPort = 0;
};

}  // namespace korvel::test
