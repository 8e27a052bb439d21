"""Reads a Windows shortcut (.lnk), the Shell Link Binary File Format that Microsoft documents as
[MS-SHLLINK]: the target's path, the working folder, the arguments, the icon and the description.

    link = read_shell_link(data)
    link.target, link.working_dir, link.icon_location, link.icon_index

The target comes from the LinkInfo structure (its local base path and common path suffix); a
shortcut that names its target by an ID list alone has target None. Counted strings are read as
the format says and any NUL at their end dropped, since some writers count the terminator too.
"""

import struct
from dataclasses import dataclass

HEADER_SIZE = 0x4C
LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")

# LinkFlags
HAS_LINK_TARGET_ID_LIST = 0x01
HAS_LINK_INFO = 0x02
HAS_NAME = 0x04
HAS_RELATIVE_PATH = 0x08
HAS_WORKING_DIR = 0x10
HAS_ARGUMENTS = 0x20
HAS_ICON_LOCATION = 0x40
IS_UNICODE = 0x80

# LinkInfoFlags
VOLUME_ID_AND_LOCAL_BASE_PATH = 0x01


class ShellLinkError(ValueError):
    """The data is not a shell link, or one of its structures runs past the end."""


@dataclass
class ShellLink:
    target: str | None
    working_dir: str | None
    arguments: str | None
    icon_location: str | None
    icon_index: int
    description: str | None
    relative_path: str | None
    show_command: int


def read_shell_link(data, ansi_code_page="cp1252"):
    """Parses the bytes of a .lnk file. ANSI strings (the LinkInfo's paths, and every string of a
    link without IS_UNICODE) are decoded with `ansi_code_page`."""
    if len(data) < HEADER_SIZE:
        raise ShellLinkError(f"{len(data)} bytes, shorter than the header")
    header_size, clsid, flags = struct.unpack_from("<I16sI", data, 0)
    if header_size != HEADER_SIZE or clsid != LINK_CLSID:
        raise ShellLinkError("not a shell link: wrong header size or class")
    icon_index, show_command = struct.unpack_from("<iI", data, 0x38)
    pos = HEADER_SIZE

    if flags & HAS_LINK_TARGET_ID_LIST:
        (size,) = _unpack("<H", data, pos)
        pos += 2 + size

    target = None
    if flags & HAS_LINK_INFO:
        target = _link_info_target(data, pos, ansi_code_page)
        (size,) = _unpack("<I", data, pos)
        pos += size

    strings = {}
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION):
        if flags & flag:
            (count,) = _unpack("<H", data, pos)
            pos += 2
            length = count * 2 if flags & IS_UNICODE else count
            raw = _slice(data, pos, length)
            pos += length
            text = raw.decode("utf-16-le" if flags & IS_UNICODE else ansi_code_page)
            strings[flag] = text.rstrip("\0")

    return ShellLink(target=target,
                     working_dir=strings.get(HAS_WORKING_DIR),
                     arguments=strings.get(HAS_ARGUMENTS),
                     icon_location=strings.get(HAS_ICON_LOCATION),
                     icon_index=icon_index,
                     description=strings.get(HAS_NAME),
                     relative_path=strings.get(HAS_RELATIVE_PATH),
                     show_command=show_command)


def _link_info_target(data, start, code_page):
    size, header_size, info_flags, _, base_offset, _, suffix_offset = _unpack("<7I", data, start)
    if not info_flags & VOLUME_ID_AND_LOCAL_BASE_PATH:
        return None  # a network path only
    info = _slice(data, start, size)
    if header_size >= 0x24:
        # The Unicode forms of the two paths follow in a longer header.
        base_unicode, suffix_unicode = _unpack("<2I", info, 0x1C)
        return _wide_string(info, base_unicode) + _wide_string(info, suffix_unicode)
    return _ansi_string(info, base_offset, code_page) + _ansi_string(info, suffix_offset, code_page)


def _ansi_string(data, offset, code_page):
    end = data.find(b"\0", offset)
    if end < 0:
        raise ShellLinkError("an ANSI string runs past its structure")
    return data[offset:end].decode(code_page)


def _wide_string(data, offset):
    end = offset
    while data[end:end + 2] != b"\0\0":
        if end + 2 > len(data):
            raise ShellLinkError("a Unicode string runs past its structure")
        end += 2
    return data[offset:end].decode("utf-16-le")


def _unpack(layout, data, offset):
    _slice(data, offset, struct.calcsize(layout))
    return struct.unpack_from(layout, data, offset)


def _slice(data, offset, length):
    if offset + length > len(data):
        raise ShellLinkError(f"{length} bytes at {offset} run past the end ({len(data)} bytes)")
    return data[offset:offset + length]
