#pragma once
// The records of compiled-flow pages: the replacement texts of a record's text commands, where
// their runs land in a rendered page, the paint programs cut from rendered pages, and the page
// jobs that wait for parallel encoding.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "canvas/page_info.h"
#include "canvas/pt.h"

namespace qm::pdf {

// The text of each glyph a show draws: a flat list, since a record's shows are built and read
// once each. Readers keep the first text listed for a glyph; a show may list a glyph again, the
// lists a record merges per font are sorted by glyph with one entry per glyph. An empty text
// lists a glyph that stands for none of its cluster's characters alone (the cluster carries
// its text as replacement text): the glyph is embedded all the same, and the first text it is
// given later takes the empty one's place.
using GlyphTextList = std::vector<std::pair<std::uint16_t, std::string>>;

using GlyphTexts = std::map<std::uint16_t, std::string>;

// Records the glyph's text in the map by the rule above.
inline void add_glyph_text(GlyphTexts& texts, std::uint16_t glyph, std::string_view text) {
    const auto [at, added] = texts.try_emplace(glyph, text);
    if (!added && at->second.empty()) at->second = text;
}

// A show operation already encoded for a composite font, with the text of each glyph it uses.
struct EncodedShow {
    std::shared_ptr<const std::string> show;
    std::shared_ptr<const GlyphTextList> glyph_texts;
};

// A show and its glyph texts made for one record: held in one allocation that both share.
[[nodiscard]] inline EncodedShow make_encoded_show(std::string show, GlyphTextList glyph_texts) {
    struct Parts {
        std::string show;
        GlyphTextList glyph_texts;
    };
    auto parts = std::make_shared<const Parts>(Parts{std::move(show), std::move(glyph_texts)});
    const std::string* show_part = &parts->show;
    const GlyphTextList* texts_part = &parts->glyph_texts;
    return EncodedShow{std::shared_ptr<const std::string>(parts, show_part),
                       std::shared_ptr<const GlyphTextList>(std::move(parts), texts_part)};
}

// The replacement text of one text command of a compiled-flow page.
struct CompiledTextOverride {
    std::uint32_t command_index = 0;
    bool transformed = false;  // the target is DrawStringTransformed, else DrawString
    std::shared_ptr<const std::string> text;
    canvas::Pt x;
    std::optional<EncodedShow> encoded_show;
    std::uint8_t encoding_kind = 0;  // 2: the text cannot be written with the slot's face
    std::uint32_t count = 0;         // non-zero when the text is not empty
};

// Where an overridden text run landed in the content.
struct CompiledTextSlot {
    bool transformed = false;
    float m00 = 1.0f, m01 = 0.0f, m10 = 0.0f, m11 = 1.0f;
    canvas::Pt y;
    std::string font_name;
    std::uint32_t command_index = 0;
    canvas::I32F32 font_size;
    std::uint32_t content_start = 0;
    std::uint32_t content_end = 0;
};

// The encoding of an override text that cannot be written with its face: the slot stays empty.
inline constexpr std::uint8_t kTextNotEncodable = 2;

struct PaintSlot {
    bool transformed = false;
    float m00 = 1.0f, m01 = 0.0f, m10 = 0.0f, m11 = 1.0f;  // with transformed
    canvas::Pt y;
    std::string font_name;
    std::uint32_t command_index = 0;
    canvas::I32F32 font_size;
    std::shared_ptr<const std::string> prefix;  // "BT\n/F1 12 Tf\n" and, for Tm, the four factors
    std::shared_ptr<const std::string> suffix;  // " {y} Td\n" or " {y} Tm\n"
    bool composite = false;
};

struct PaintProgram {
    std::vector<std::shared_ptr<const std::string>> segments;  // slots.size() + 1
    std::vector<PaintSlot> slots;
    std::shared_ptr<const std::vector<std::string>> fonts;  // every font the page selects
    bool cacheable = false;  // the page draws only text and vector paint in its fonts
    std::uint32_t capacity_hint = 0;
    // The geometry read from the page it was cut from, whose commands every later record of the
    // program shares, with what it was read against.
    canvas::PageInfo page_info;
    canvas::Pt fallback_width, fallback_height;
    std::size_t command_count = 0;
};

struct PageKey {
    std::uint32_t document_identity = 0;
    std::uint32_t page_index = 0;
    friend bool operator==(const PageKey&, const PageKey&) = default;
};

struct PageKeyHash {
    std::size_t operator()(const PageKey& key) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{key.document_identity} << 32) | key.page_index);
    }
};

// The glyphs one slot text of a record draws in its font, with the text each glyph shows.
struct SlotFontUse {
    std::string font;
    std::shared_ptr<const GlyphTextList> glyph_texts;
};

// A font that the programs of a cache select, with the glyphs its writer had recorded. Programs
// name fonts by resource name ("/F2"), so a writer that reuses them resolves these fonts first,
// in this order, before anything else.
struct FontLinkRecord {
    std::string name;
    std::uint32_t number = 0;  // of its resource name
    std::shared_ptr<const GlyphTexts> glyph_texts;
};

struct CompiledFlowCache {
    mutable std::shared_mutex lock;
    std::unordered_map<PageKey, std::shared_ptr<const PaintProgram>, PageKeyHash> programs;
    // Set in a snapshot only: every font of the writer the programs were cut on, by resource number.
    std::vector<FontLinkRecord> font_links;
};

// Page content as stored: Flate-compressed or raw, with its unencoded length.
struct EncodedPageStream {
    std::shared_ptr<const std::string> data;
    std::size_t raw_length = 0;
    bool flate = false;
};

struct CompiledPageJob {
    std::shared_ptr<const PaintProgram> program;
    std::vector<CompiledTextOverride> overrides;
    canvas::PageInfo info;
};

// Raw content, a compiled page to assemble, or content already encoded.
using PageEncodeJob = std::variant<std::string, CompiledPageJob, EncodedPageStream>;

struct PageEncodeSettings {
    bool compress = true;
    std::uint32_t min_bytes = 128;
    bool compact = false;
};

// One queued page: its job and the numbers and place reserved for it.
struct PendingPageEncode {
    PageEncodeJob job;
    std::uint32_t content_object = 0;
    std::uint32_t page_object = 0;
    std::uint32_t page_tree_node = 0;
    std::uint32_t page_index = 0;
    canvas::PageInfo page_info;
};

}  // namespace qm::pdf
