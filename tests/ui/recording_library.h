/*
 * A serial library double and a fixed clock for UI tests. Each overridden routine but READBYTE
 * appends its name and integer arguments to `calls`, so tests compare the whole sequence or filter
 * it with Calls. READBYTE drains `received` first, then advances `streamTaken` through `stream`,
 * and gives -1 once both are spent. OPENCOM answers whatever `openResult` holds, so a test sets it
 * before the open.
 */
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "capture_log.h"
#include "serial_library.h"

namespace korvel::ui::test {

// Records every library call except READBYTE and hands out the received bytes: first those queued
// in `received`, then the bytes of `stream` (for large amounts, without a queue entry per byte).
class RecordingLibrary final : public core::SerialLibrary {
public:
    struct Call {
        std::string routine;
        std::vector<int> args;
        // Defaulted equality compares routine, then args element by element, so tests can compare
        // whole call lists.
        bool operator==(const Call&) const = default;
    };

    std::int16_t OPENCOM(std::int16_t port, std::int32_t baud, std::int16_t parity,
                         std::int16_t dataBits, std::int16_t stopBits, std::int16_t mode,
                         std::int16_t bufferSize) override {
        calls.push_back({"OPENCOM", {port, baud, parity, dataBits, stopBits, mode, bufferSize}});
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
    std::int16_t READBYTE(std::int16_t /*port*/) override {
        if (!received.empty()) {
            const std::int16_t code = received.front();
            received.pop_front();
            return code;
        }
        if (streamTaken < stream.size()) {
            // The cast through uint8_t turns bytes 0x80 to 0xFF into 128 to 255, never negative,
            // so none can be mistaken for the -1 end marker.
            return static_cast<std::uint8_t>(stream[streamTaken++]);
        }
        return -1;
    }

    // Keeps the matching calls in the order they were recorded.
    std::vector<Call> Calls(const std::string& routine) const {
        std::vector<Call> found;
        for (const Call& call : calls) {
            if (call.routine == routine) {
                found.push_back(call);
            }
        }
        return found;
    }

    std::vector<Call> calls;
    std::deque<std::int16_t> received;
    // A string_view owns nothing: the string it views must outlive every READBYTE that reads it.
    std::string_view stream;
    std::size_t streamTaken = 0;
    std::int16_t openResult = 1;
};

class FixedClock final : public core::Clock {
public:
    core::TimeOfDay Now() const override { return {9, 5, 7}; }
};

}  // namespace korvel::ui::test
