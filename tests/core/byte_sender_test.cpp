#include "byte_sender.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "recording_library.h"

namespace korvel::core {
namespace {

struct SendCase {
    std::string text;
    std::optional<std::uint8_t> byte;
};

const SendCase kSendCases[] = {
    // Lines ended with Enter.
    {"65\r\n", 65},
    {"65\r\n12\r\n", 12},
    {"7\r\n", 7},
    {"65\r\n7\r\n", 7},
    {"1234\r\n", 234},  // only the last three characters before Enter count
    {"x\r\n", 0},
    // Enter on an empty line reads the last five characters: "5\r\n\r\n".
    {"65\r\n\r\n", 5},
    {"\r\n", 0},
    // Wrapping to the low 8 bits.
    {"256\r\n", 0},
    {"300\r\n", 44},
    {"-1\r\n", 255},
    {"9E8\r\n", 0},
    {"&HFF\n", 255},
    // Rounding, a tie to the even neighbour.
    {"2.5\r\n", 2},
    {"3.5\r\n", 4},
    {"2.7\r\n", 3},
    {".5\r\n", 0},
    {"1.5\r\n", 2},
    {"-.5\n", 0},
    // Nothing: no finished line, or a value that does not fit 32 bits.
    {"", std::nullopt},
    {" ", std::nullopt},
    {"65", std::nullopt},
    {"65\r", std::nullopt},
    {"65\r\nx", std::nullopt},
    {"9E9\r\n", std::nullopt},
    {"-9E9\n", std::nullopt},
    {"1E10\n", std::nullopt},
    {"3D9\r\n", std::nullopt},
};

TEST(ByteSenderTest, ByteToSendFollowsTheSendRule) {
    for (const SendCase& c : kSendCases) {
        EXPECT_EQ(ByteToSend(c.text), c.byte) << '"' << c.text << '"';
    }
}

TEST(ByteSenderTest, SendTypedByteCallsSendbyteWithComPortEvenWhenNoneIsOpen) {
    test::RecordingLibrary library;
    SendTypedByte(library, 0, "65\r\n");
    SendTypedByte(library, 3, "1\r\n300\r\n");
    SendTypedByte(library, 3, "65");
    SendTypedByte(library, 3, "9E9\r\n");
    EXPECT_EQ(library.calls,
              (std::vector<test::LibraryCall>{{"SENDBYTE", {0, 65}}, {"SENDBYTE", {3, 44}}}));
}

}  // namespace
}  // namespace korvel::core
