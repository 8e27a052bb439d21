/*
 * Builds the termios state for a serial line from LineSettings and checks afterwards what the
 * driver kept. ApplyLineSettings looks the rate up in a table made from whichever B-constants this
 * system defines, then maps data bits and parity to c_cflag bits. RefusedSetting compares the
 * driver's read-back state with the wanted one and reports the first field that differs.
 */
#include "termios_settings.h"

#include <utility>

namespace korvel::serial {

namespace {

// Only rates whose constant the system's headers define are listed, so on a system without B921600
// a rate of 921600 finds no constant and is refused.
constexpr std::pair<std::int32_t, speed_t> kSpeeds[] = {
    {300, B300},         {600, B600},     {1200, B1200},     {1800, B1800},
    {2400, B2400},       {4800, B4800},   {9600, B9600},     {19200, B19200},
    {38400, B38400},     {57600, B57600}, {115200, B115200},
#ifdef B230400
    {230400, B230400},
#endif
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B500000
    {500000, B500000},
#endif
#ifdef B576000
    {576000, B576000},
#endif
#ifdef B921600
    {921600, B921600},
#endif
#ifdef B1000000
    {1000000, B1000000},
#endif
#ifdef B1152000
    {1152000, B1152000},
#endif
#ifdef B1500000
    {1500000, B1500000},
#endif
#ifdef B2000000
    {2000000, B2000000},
#endif
#ifdef B2500000
    {2500000, B2500000},
#endif
#ifdef B3000000
    {3000000, B3000000},
#endif
#ifdef B3500000
    {3500000, B3500000},
#endif
#ifdef B4000000
    {4000000, B4000000},
#endif
};

// Any count other than 5, 6 or 7 becomes 8 data bits.
tcflag_t SizeFlag(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

tcflag_t ParityFlags(Parity parity) {
    switch (parity) {
        case Parity::kOdd:
            return PARENB | PARODD;
        case Parity::kEven:
            return PARENB;
        case Parity::kMark:  // with CMSPAR, PARODD chooses mark and its absence space
            return PARENB | CMSPAR | PARODD;
        case Parity::kSpace:
            return PARENB | CMSPAR;
        case Parity::kNone:
            break;
    }
    return 0;
}

}  // namespace

std::optional<speed_t> SpeedConstant(std::int32_t baud) {
    for (const auto& [rate, constant] : kSpeeds) {
        if (rate == baud) {
            return constant;
        }
    }
    return std::nullopt;
}

bool ApplyLineSettings(const LineSettings& settings, termios& tio) {
    const auto speed = SpeedConstant(settings.baud);
    if (!speed) {
        return false;
    }
    // Working on a copy lets a failed cfsetispeed or cfsetospeed leave the caller's tio as it was.
    termios raw = tio;
    cfmakeraw(&raw);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY | INPCK);
    // Every size, parity, stop-bit and hardware flow-control bit is cleared before the wanted ones
    // are set, so bits from the device's earlier state cannot mix with the new ones.
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    raw.c_cflag |= CLOCAL | CREAD | SizeFlag(settings.dataBits) | ParityFlags(settings.parity);
    if (settings.stopBits != StopBits::kOne) {
        raw.c_cflag |= CSTOPB;
    }
    // One byte at least per read: a non-blocking read then reports "nothing yet" as EAGAIN, and
    // end of file only after a hang-up.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (cfsetispeed(&raw, *speed) != 0 || cfsetospeed(&raw, *speed) != 0) {
        return false;
    }
    tio = raw;
    return true;
}

std::string_view RefusedSetting(const termios& wanted, const termios& held) {
    // Both directions' speeds are compared, and speed is checked before any other field.
    if (cfgetospeed(&held) != cfgetospeed(&wanted) || cfgetispeed(&held) != cfgetispeed(&wanted)) {
        return "the device does not take this baud rate";
    }
    if ((held.c_cflag & CSIZE) != (wanted.c_cflag & CSIZE)) {
        return "the device does not take this number of data bits";
    }
    // Without parity, the odd and mark/space flags mean nothing and a driver may keep either.
    const tcflag_t parity = (wanted.c_cflag & PARENB) != 0 ? PARENB | PARODD | CMSPAR : PARENB;
    if ((held.c_cflag & parity) != (wanted.c_cflag & parity)) {
        return "the device does not take this parity";
    }
    if ((held.c_cflag & CSTOPB) != (wanted.c_cflag & CSTOPB)) {
        return "the device does not take this number of stop bits";
    }
    return {};
}

}  // namespace korvel::serial
