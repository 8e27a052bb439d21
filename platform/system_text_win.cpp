/*
 * Converts text between UTF-8 and the system's wide form in two calls: the first asks for the size
 * and the second fills a buffer of that size. Error codes are worded by FormatMessageW, whose wide
 * text is turned into UTF-8 here.
 */
#include "system_text_win.h"

namespace korvel::platform {

std::wstring Widen(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // A failed size query gives 0, so the buffer is empty, and the second call with size 0 writes
    // nothing. The result is then an empty text.
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::string SystemText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = length > 0 ? Narrow(std::wstring_view(text, length)) : std::string();
    // Frees the buffer that FormatMessageW allocated because of FORMAT_MESSAGE_ALLOCATE_BUFFER.
    LocalFree(text);
    // Strips trailing CR, LF, blanks and full stops, so "Access is denied.\r\n" becomes "Access is
    // denied".
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                               result.back() == ' ' || result.back() == '.')) {
        result.pop_back();
    }
    // A code with no text, or with nothing left after stripping, gives for example "system error
    // 1234".
    return result.empty() ? "system error " + std::to_string(code) : result;
}

}  // namespace korvel::platform
