#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace korvel::device {

// What a stream mode sends: the bytes of a file, or sensor lines made up on the spot.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Fills the front of `buffer`. Returns the count, 0 at the end of the stream, or -1 when
    // reading failed (Error() says why).
    virtual std::ptrdiff_t Read(std::span<char> buffer) = 0;
    virtual const std::string& Error() const = 0;
    // One line for the start-up banner.
    virtual std::string Describe() const = 0;
};

}  // namespace korvel::device
