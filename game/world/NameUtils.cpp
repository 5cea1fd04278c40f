#include "game/world/NameUtils.h"

#include "game/world/NicknameList.h"
#include "platform/foundation/Random.h"

static_assert(NameUtils::kNameCount == NicknameList::kCount);

namespace {

// Byte length of the UTF-8 sequence starting with this byte, and its UTF-16 units. A
// malformed byte counts as one byte of one unit, so nothing reads past the text.
void sequence(std::string_view text, size_t at, size_t& bytes, size_t& units) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t want = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (at + want > text.size()) want = 1;
    for (size_t i = 1; i < want; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) want = 1;
    bytes = want;
    units = want == 4 ? 2 : 1;
}

}  // namespace

size_t NameUtils::utf16Length(std::string_view text) {
    size_t total = 0;
    for (size_t at = 0, bytes = 0, units = 0; at < text.size(); at += bytes) {
        sequence(text, at, bytes, units);
        total += units;
    }
    return total;
}

std::string NameUtils::shortenedName(std::string_view name) {
    if (utf16Length(name) < 10) return std::string(name);
    // Keep whole characters only: a character that would reach past the 9th unit is left out.
    size_t at = 0, kept = 0;
    while (at < name.size()) {
        size_t bytes = 0, units = 0;
        sequence(name, at, bytes, units);
        if (kept + units > 9) break;
        kept += units;
        at += bytes;
    }
    return std::string(name.substr(0, at));
}

std::string_view NameUtils::nameAt(size_t index) {
    return NicknameList::all()[index % kNameCount];
}

std::string NameUtils::randomName() {
    const size_t index = platform::Random::next32() % kNameCount;
    return shortenedName(nameAt(index));
}
