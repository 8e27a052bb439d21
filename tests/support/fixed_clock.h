#pragma once

#include "capture_log.h"

namespace korvel::test {

// A clock that always tells `time`, so capture headers can be compared byte for byte.
class FixedClock final : public core::Clock {
public:
    core::TimeOfDay Now() const override { return time; }

    core::TimeOfDay time{9, 5, 7};
};

}  // namespace korvel::test
