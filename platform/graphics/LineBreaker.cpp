#include "platform/graphics/LineBreaker.h"

// ICU's C API only: its C++ classes would bring in much more than a break iterator needs.
#define U_SHOW_CPLUSPLUS_API 0
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "platform/foundation/Log.h"

namespace platform::graphics {

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// Opening an iterator reads and builds its rules, which costs far more than a short text's
// breaks: each thread keeps one and points it at each new text.
UBreakIterator* lineIterator() {
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* opened = ubrk_open(UBRK_LINE, "zh", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            Log::error(format("text: cannot load the line breaking rules: %s", u_errorName(status)));
            if (opened) ubrk_close(opened);
            opened = nullptr;
        }
        return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(opened);
    }();
    return iterator.get();
}

}  // namespace

std::vector<bool> LineBreaker::breakOpportunities(std::string_view utf8) {
    std::vector<bool> breaks(utf8.size() + 1, false);
    breaks[utf8.size()] = true;
    UBreakIterator* iterator = lineIterator();
    if (!iterator || utf8.empty() || utf8.size() > size_t(std::numeric_limits<int32_t>::max())) return breaks;
    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, utf8.data(), int64_t(utf8.size()), &status);
    if (U_SUCCESS(status)) ubrk_setUText(iterator, text, &status);
    if (U_SUCCESS(status)) {
        // Over UTF-8 text the iterator's offsets are byte offsets.
        for (int32_t at = ubrk_first(iterator); at != UBRK_DONE; at = ubrk_next(iterator))
            if (at > 0 && size_t(at) <= utf8.size()) breaks[size_t(at)] = true;
    } else {
        Log::error(format("text: cannot find where lines may break: %s", u_errorName(status)));
    }
    // The iterator must not keep pointing at a text that is about to go.
    UErrorCode reset = U_ZERO_ERROR;
    UText* empty = utext_openUTF8(nullptr, "", 0, &reset);
    if (U_SUCCESS(reset)) ubrk_setUText(iterator, empty, &reset);
    utext_close(text);
    utext_close(empty);
    return breaks;
}

}  // namespace platform::graphics
