/*
 * Fills a DCB from the program's line settings. Parity and stop bits are mapped onto the system's
 * codes, and every flow-control and character-replacement flag is set explicitly.
 */
#include "dcb_settings_win.h"

namespace korvel::serial {

namespace {

BYTE ParityCode(Parity parity) {
    switch (parity) {
        case Parity::kOdd:
            return ODDPARITY;
        case Parity::kEven:
            return EVENPARITY;
        case Parity::kMark:
            return MARKPARITY;
        case Parity::kSpace:
            return SPACEPARITY;
        case Parity::kNone:
            break;
    }
    // kNone, and any value outside the enum, falls through to NOPARITY.
    return NOPARITY;
}

BYTE StopBitsCode(StopBits stopBits, int dataBits) {
    if (stopBits == StopBits::kOne) {
        return ONESTOPBIT;
    }
    // Every setting other than kOne is handled alike: with 5 data bits it becomes ONE5STOPBITS,
    // and with any other word size TWOSTOPBITS.
    return dataBits == 5 ? ONE5STOPBITS : TWOSTOPBITS;
}

}  // namespace

void ApplyLineSettings(const LineSettings& settings, DCB& dcb) {
    // Only the fields assigned here are written, so the others, such as XonLim, XoffLim and
    // EvtChar, keep whatever the caller's DCB held.
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = static_cast<DWORD>(settings.baud);
    dcb.ByteSize = static_cast<BYTE>(settings.dataBits);
    dcb.Parity = ParityCode(settings.parity);
    dcb.StopBits = StopBitsCode(settings.stopBits, settings.dataBits);
    dcb.fBinary = TRUE;
    // Parity is sent, but a byte with a parity error is still delivered, as on Linux.
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
}

}  // namespace korvel::serial
