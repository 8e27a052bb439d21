#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <limits>
#include <string>

#include "capture_file.h"
#include "system_text_win.h"
#include "unique_handle_win.h"

namespace korvel::core {

using platform::LastSystemError;
using platform::SystemError;
using platform::UniqueHandle;

struct CaptureFile::Handle {
    UniqueHandle file;
};

namespace {

SystemError WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto chunk = static_cast<DWORD>(
            std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max()));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            return {"write", LastSystemError()};
        }
        if (written == 0) {
            return {"write", std::error_code(ERROR_WRITE_FAULT, std::system_category())};
        }
        bytes.remove_prefix(written);
    }
    return {};
}

// A symbolic link, a junction or a mount point: a name for something elsewhere. Other reparse
// points (files kept in the cloud, deduplicated files) are files of their own and are followed.
bool NamesElsewhere(HANDLE entry, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return false;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    // When the tag cannot be read, the entry counts as a link: refusing is the safe side.
    return !GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag) ||
           IsReparseTagNameSurrogate(tag.ReparseTag);
}

bool SameFile(HANDLE first, HANDLE second) {
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    return GetFileInformationByHandle(first, &a) && GetFileInformationByHandle(second, &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

UniqueHandle OpenForAppending(const std::wstring& name, DWORD disposition) {
    return UniqueHandle(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

CaptureFile::CaptureFile() = default;
CaptureFile::~CaptureFile() = default;

SystemError CaptureFile::Open(const std::string& path) {
    handle_.reset();
    const std::wstring name = platform::Widen(path);
    // First the entry under the name itself, without following it, so that a link is seen (a
    // dangling one too) before anything is created through it.
    const UniqueHandle entry(
        CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    UniqueHandle file;
    if (!entry) {
        const std::error_code code = LastSystemError();
        if (code.value() != ERROR_FILE_NOT_FOUND) {
            return {"open", code};
        }
        // Nothing there: create the file, and only while nothing is there still.
        file = OpenForAppending(name, CREATE_NEW);
        if (!file) {
            return {"open", LastSystemError()};
        }
    } else {
        BY_HANDLE_FILE_INFORMATION information{};
        if (!GetFileInformationByHandle(entry.Get(), &information)) {
            return {"open", LastSystemError()};
        }
        if (NamesElsewhere(entry.Get(), information.dwFileAttributes)) {
            return {"open", CaptureRefusal::kSymbolicLink};
        }
        if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return {"open", CaptureRefusal::kNotRegularFile};
        }
        file = OpenForAppending(name, OPEN_EXISTING);
        if (!file) {
            return {"open", LastSystemError()};
        }
        // The name was changed between the two opens, perhaps into a link.
        if (!SameFile(entry.Get(), file.Get())) {
            return {"open", CaptureRefusal::kSymbolicLink};
        }
    }
    // A pipe or a device could make the writes wait for good.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        return {"open", CaptureRefusal::kNotRegularFile};
    }
    handle_ = std::make_unique<Handle>(Handle{std::move(file)});
    return {};
}

SystemError CaptureFile::AppendWhole(const Pieces& next) {
    HANDLE file = handle_->file.Get();
    // The length before this record, to cut a partly written record off again.
    LARGE_INTEGER before{};
    if (!GetFileSizeEx(file, &before) ||
        !SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END)) {
        return {"seek", LastSystemError()};
    }
    SystemError error;
    for (std::string_view piece = next(); !piece.empty() && !error; piece = next()) {
        error = WriteAll(file, piece);
    }
    if (!error && !FlushFileBuffers(file)) {
        // A file system that cannot flush says so, which is no fault.
        const std::error_code code = LastSystemError();
        if (code.value() != ERROR_INVALID_FUNCTION) {
            error = {"flush", code};
        }
    }
    if (error) {
        // The record goes in whole or not at all.
        if (SetFilePointerEx(file, before, nullptr, FILE_BEGIN)) {
            SetEndOfFile(file);
        }
    }
    return error;
}

}  // namespace korvel::core
