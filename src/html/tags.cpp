#include "html/tags.h"

#include "base/keyword_text.h"

namespace qm::html {

namespace {
constexpr bool sorted() {
    for (std::size_t i = 1; i < detail::kTagCount; ++i)
        if (!(detail::kTags[i - 1].name < detail::kTags[i].name)) return false;
    return true;
}
static_assert(sorted(), "the tag table must stay sorted for the binary search");
static_assert(tag_id("table") != 0 && tag_id("xmp") == detail::kTagCount && tag_id("nope") == 0);
}  // namespace

namespace {

constexpr std::size_t kLongestName = 16;
constexpr std::size_t kSlots = 512;  // power of two, well above the table size

std::uint32_t hash_name(std::string_view lower) noexcept {
    std::uint32_t hash = 2166136261u;
    for (char c : lower) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Open addressing over the tag table, built once: one hash and usually one comparison per lookup.
struct TagHash {
    std::array<TagId, kSlots> slots{};
    TagHash() {
        for (std::size_t i = 0; i < detail::kTagCount; ++i) {
            std::size_t slot = hash_name(detail::kTags[i].name) & (kSlots - 1);
            while (slots[slot] != 0) slot = (slot + 1) & (kSlots - 1);
            slots[slot] = static_cast<TagId>(i + 1);
        }
    }
};

const TagHash& tag_hash() {
    static const TagHash table;
    return table;
}

}  // namespace

TagId lookup_tag(std::string_view name) noexcept {
    const std::size_t size = name.size();
    if (size == 0 || size > kLongestName) return 0;
    // Lower-cases and hashes in one pass; the names are short, so a byte loop beats memcmp.
    char lower[kLongestName];
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = ascii_lower(name[i]);
        lower[i] = c;
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    const TagHash& table = tag_hash();
    std::size_t slot = hash & (kSlots - 1);
    while (TagId id = table.slots[slot]) {
        const std::string_view candidate = detail::kTags[id - 1].name;
        if (candidate.size() == size) {
            std::size_t i = 0;
            while (i < size && candidate[i] == lower[i]) ++i;
            if (i == size) return id;
        }
        slot = (slot + 1) & (kSlots - 1);
    }
    return 0;
}

}  // namespace qm::html
