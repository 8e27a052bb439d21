/*
 * rs232.h - the routines of the serial-port library that the program loads at run time: the six
 * that every implementation has, and OPENFAILURE and PORTINFO, our own, which a caller may do
 * without.
 *
 * How this works: the program opens a port by number (COM1 to COM7), then polls it for received
 * bytes one at a time and sends single bytes. The library holds every received byte until it is
 * read, so the caller may poll as seldom as every 100 ms without losing data.
 *
 * Error rule: no routine reports an error except OPENCOM (result 0). Every call on port 0, or on a
 * port that is not open, returns harmlessly. No C++ exception ever crosses this boundary.
 *
 * Thread rule: all routines are called from one thread, one call at a time. Our library gives each
 * open port a thread of its own, which alone uses the device: it reads, writes, and reopens a
 * device that was unplugged. So only OPENCOM and CLOSECOM ever wait on a device; READBYTE only
 * takes bytes already received, and SENDBYTE, DTR and RTS only queue their request. A port left
 * open when the program unloads the library is closed then on Linux; on Windows the port's
 * thread keeps the library loaded, and the port is closed when the program ends.
 *
 * Our library's trace: with the environment variable RS232_TRACE=1 when a port is opened, it
 * writes one line per event of that port to the standard error stream (device gone, reopen
 * attempts and their result, reading paused and resumed, the send queue full); a run of reopen
 * attempts that fail the same way is one line. A failed open is written there in any case.
 *
 * The program looks each routine up by the name given here, so these names and the argument widths
 * (16-bit signed by value; the baud rate 32-bit signed) are the contract with any implementation.
 * This header is also the one list of the routines: the build makes the library's export lists
 * from the RS232_API declarations below, and the export checks compare against them.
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

/* Closes the port; harmless for port 0 or a port that is not open. Bytes still queued get half a
 * second to reach the device; what it has not taken by then is dropped. The queued DTR and RTS
 * changes take effect in any case, and the device gets back the settings it had before OPENCOM. */
RS232_API void RS232_CALL CLOSECOM(int16_t port);

/* Sets the DTR line: 0 off, any other value on, in order with the bytes sent before. A device
 * without modem lines ignores it; one that is unplugged gets the last state when it is back. */
RS232_API void RS232_CALL DTR(int16_t port, int16_t state);

/* Sets the RTS line, as DTR. */
RS232_API void RS232_CALL RTS(int16_t port, int16_t state);

/* Sends one byte (0 to 255): queues it and returns at once; the port's thread writes the queued
 * bytes in order as fast as the device takes them. The queue holds 4096 bytes: while it is full
 * (the device has stopped taking bytes, or flow control holds it) a further byte is dropped, and
 * the trace says so once. While an unplugged device is away, bytes are dropped too. */
RS232_API void RS232_CALL SENDBYTE(int16_t port, int16_t value);

/* Returns the next received byte (0 to 255) in arrival order, or -1 when none is waiting. */
RS232_API int16_t RS232_CALL READBYTE(int16_t port);

/* Why the last OPENCOM of `port` failed: one of the RS232_REASON_ codes, RS232_REASON_NONE when
 * it succeeded or none was made (a reason belongs to the port until its next OPENCOM). When
 * `detail` is not null and `detail_size` above 0, also writes there a NUL-terminated UTF-8 text
 * of at most `detail_size` bytes, cut short if need be:
 *   RS232_REASON_HELD: the name of the program that holds the device, when the system can tell
 *     (from its lock or its open descriptors); empty otherwise;
 *   RS232_REASON_PERMISSION: the group whose members may use the device (on Linux usually
 *     "dialout"), when known; empty otherwise;
 *   any other reason: the system's words for it, or the library's own.
 * Our own routine, not one of the six: a caller must treat a library without it as one that
 * knows no reason, and keep to OPENCOM's result for whether the port is open. */
RS232_API int16_t RS232_CALL OPENFAILURE(int16_t port, char* detail, int16_t detail_size);

/* Describes the serial ports for a person choosing one: a line for each of COM1 to COM7 saying
 * which device it opens now, then the system's other serial ports, for instance
 *   COM1 → /dev/ttyUSB0: FT232R USB UART, sériové číslo A50285BI
 *   COM2 → (nic)
 *   Další porty: COM12 – USB-SERIAL CH340 (nastavte RS232_COM2=COM12)
 * Writes the lines (joined by "\n") as a NUL-terminated UTF-8 text of at most `text_size` bytes to
 * `text`, cut short if need be; returns the length of the whole text in bytes (at most 32767), so
 * a caller with too little room may ask again. Looks at the system afresh at every call and
 * takes no port; it may take some milliseconds. Our own routine, as OPENFAILURE: a caller must
 * do without it. */
RS232_API int16_t RS232_CALL PORTINFO(char* text, int16_t text_size);

#define RS232_REASON_NONE 0       /* no failure, or none known */
#define RS232_REASON_NO_DEVICE 1  /* no such device (not plugged in, no such port) */
#define RS232_REASON_PERMISSION 2 /* the user may not use the device */
#define RS232_REASON_HELD 3       /* another program holds the device */
#define RS232_REASON_NOT_SERIAL 4 /* the device is not a serial port (or is a console) */
#define RS232_REASON_SETTINGS 5   /* the device or the library refuses the line settings */
#define RS232_REASON_OTHER 6      /* anything else: see the detail */

/* Pointer types of the routines, for a caller that looks them up by name. */
typedef int16_t(RS232_CALL* rs232_opencom_fn)(int16_t, int32_t, int16_t, int16_t, int16_t, int16_t,
                                              int16_t);
typedef void(RS232_CALL* rs232_closecom_fn)(int16_t);
typedef void(RS232_CALL* rs232_line_fn)(int16_t, int16_t);
typedef void(RS232_CALL* rs232_sendbyte_fn)(int16_t, int16_t);
typedef int16_t(RS232_CALL* rs232_readbyte_fn)(int16_t);
typedef int16_t(RS232_CALL* rs232_openfailure_fn)(int16_t, char*, int16_t);
typedef int16_t(RS232_CALL* rs232_portinfo_fn)(char*, int16_t);

#ifdef __cplusplus
}
#endif

#endif /* KORVEL_RS232_H */
