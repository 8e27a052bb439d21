/*
 * rs232.h - the six routines of the serial-port library that the program loads at run time.
 *
 * How this works: the program opens a port by number (COM1 to COM7), then polls it for received
 * bytes one at a time and sends single bytes. The library holds every received byte until it is
 * read, so the caller may poll as seldom as every 100 ms without losing data.
 *
 * Error rule: no routine reports an error except OPENCOM (result 0). Every call on port 0, or on a
 * port that is not open, returns harmlessly. No C++ exception ever crosses this boundary.
 *
 * Thread rule: all routines are called from one thread, one call at a time.
 *
 * The program looks each routine up by the name given here, so these names and the argument widths
 * (16-bit signed by value; the baud rate 32-bit signed) are the contract with any implementation.
 */
#ifndef KORVEL_RS232_H
#define KORVEL_RS232_H

#include <stdint.h>

#if defined(_WIN32)
#define RS232_API __declspec(dllexport)
#define RS232_CALL __stdcall
#else
#define RS232_API __attribute__((visibility("default")))
#define RS232_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opens port `port` (1 to 7) with the given line settings.
 * parity: 0 none, 1 odd, 2 even, 3 mark, 4 space; data_bits: 5 to 8;
 * stop_bits: 0 one, 1 one and a half, 2 two; mode: always 100 (unused);
 * buffer_size: a hint for the receive buffer, never a limit.
 * Returns 0 when the port could not be opened, otherwise a non-zero value.
 * A port that is already open is closed first and reopened with the new settings. */
RS232_API int16_t RS232_CALL OPENCOM(int16_t port, int32_t baud, int16_t parity, int16_t data_bits,
                                     int16_t stop_bits, int16_t mode, int16_t buffer_size);

/* Closes the port; harmless for port 0 or a port that is not open. */
RS232_API void RS232_CALL CLOSECOM(int16_t port);

/* Sets the DTR line: 0 off, any other value on. A device without modem lines ignores it. */
RS232_API void RS232_CALL DTR(int16_t port, int16_t state);

/* Sets the RTS line, as DTR. */
RS232_API void RS232_CALL RTS(int16_t port, int16_t state);

/* Sends one byte (0 to 255). */
RS232_API void RS232_CALL SENDBYTE(int16_t port, int16_t value);

/* Returns the next received byte (0 to 255) in arrival order, or -1 when none is waiting. */
RS232_API int16_t RS232_CALL READBYTE(int16_t port);

/* Pointer types of the routines, for a caller that looks them up by name. */
typedef int16_t(RS232_CALL* rs232_opencom_fn)(int16_t, int32_t, int16_t, int16_t, int16_t, int16_t,
                                              int16_t);
typedef void(RS232_CALL* rs232_closecom_fn)(int16_t);
typedef void(RS232_CALL* rs232_line_fn)(int16_t, int16_t);
typedef void(RS232_CALL* rs232_sendbyte_fn)(int16_t, int16_t);
typedef int16_t(RS232_CALL* rs232_readbyte_fn)(int16_t);

#ifdef __cplusplus
}
#endif

#endif /* KORVEL_RS232_H */
