/*
 * Gives CaptureRefusal values an error category of their own, so a refusal travels in a
 * std::error_code beside system errors and reads as a short phrase.
 */
#include "capture_file.h"

namespace korvel::core {
namespace {

class CaptureRefusalCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "capture file"; }
    std::string message(int value) const override {
        switch (static_cast<CaptureRefusal>(value)) {
            case CaptureRefusal::kSymbolicLink:
                return "is a symbolic link";
            case CaptureRefusal::kNotRegularFile:
                return "is not a regular file";
        }
        // A value outside the enumeration still gets a message.
        return "refused";
    }
};

}  // namespace

std::error_code make_error_code(CaptureRefusal refusal) {
    static const CaptureRefusalCategory category;
    return {static_cast<int>(refusal), category};
}

}  // namespace korvel::core
