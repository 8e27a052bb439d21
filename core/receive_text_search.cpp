#include "receive_text_search.h"

#include <algorithm>
#include <string>

#include "byte_text.h"

namespace korvel::core {

namespace {

// Starting places tried per block read from the store.
constexpr std::size_t kBlock = std::size_t{1} << 16;

// A character as a small letter where it is a capital of Latin-1 or Latin Extended-A.
char16_t FoldedCase(char16_t c) {
    const auto smaller = static_cast<char16_t>(c + 1);
    if (c >= u'A' && c <= u'Z') {
        return static_cast<char16_t>(c + 0x20);
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {  // À to Þ, without ×
        return static_cast<char16_t>(c + 0x20);
    }
    // Latin Extended-A pairs a capital with the small letter after it: from Ā on at even codes,
    // from Ĺ and from Ź on at odd ones. Ÿ's small letter is ÿ of Latin-1; İ and ı are no pair.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
        return c % 2 == 0 ? smaller : c;
    }
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
        return c % 2 == 1 ? smaller : c;
    }
    return c == 0x178 ? char16_t{0xFF} : c;
}

}  // namespace

std::optional<ReceiveTextModel::Range> FindShownText(const DisplayStore& store,
                                                     ReceiveTextModel::Range within,
                                                     std::u16string_view needle, bool backward,
                                                     bool ignoreCase) {
    within.end = std::min(within.end, store.Size());
    within.begin = std::min(within.begin, within.end);
    const std::size_t length = needle.size();
    if (length == 0 || length > within.end - within.begin) {
        return std::nullopt;
    }
    std::u16string pattern(needle);
    if (ignoreCase) {
        std::transform(pattern.begin(), pattern.end(), pattern.begin(), FoldedCase);
    }

    // Each block holds the starting places [first, first + count) and the characters after the
    // last of them that a match there covers.
    const std::size_t places = within.end - within.begin - length + 1;
    std::u16string text;
    for (std::size_t done = 0; done < places; done += kBlock) {
        const std::size_t count = std::min(kBlock, places - done);
        const std::size_t first =
            backward ? within.begin + places - done - count : within.begin + done;
        text.resize(count + length - 1);
        text.resize(static_cast<std::size_t>(
            CopiedText(store, first, first + text.size(), CopiedLineBreak::kCrLf, text.data()) -
            text.data()));
        if (ignoreCase) {
            std::transform(text.begin(), text.end(), text.begin(), FoldedCase);
        }
        const auto found =
            backward ? std::find_end(text.begin(), text.end(), pattern.begin(), pattern.end())
                     : std::search(text.begin(), text.end(), pattern.begin(), pattern.end());
        if (found != text.end()) {
            const std::size_t at = first + static_cast<std::size_t>(found - text.begin());
            return ReceiveTextModel::Range{at, at + length};
        }
    }
    return std::nullopt;
}

}  // namespace korvel::core
