#include "fonts/cff_subsetter.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <memory>

#include "fonts/sfnt_writer.h"
#include "fonts/subset_cmap.h"

namespace qm::fonts {
namespace {

constexpr const char* kDroppedLayoutTables[] = {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "morx", "kerx"};

struct BlobDeleter {
    void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct FaceDeleter {
    void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
struct InputDeleter {
    void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};
struct PlanDeleter {
    void operator()(hb_subset_plan_t* p) const { hb_subset_plan_destroy(p); }
};

}  // namespace

Result<CffSubsetOutput, std::string> subset_cff_font_data(Bytes font_data, std::span<const std::uint16_t> glyph_ids) {
    if (font_data.size() > 0x7FFFFFFFu) return make_err(std::string("font data too large to subset"));
    std::unique_ptr<hb_blob_t, BlobDeleter> blob(hb_blob_create(reinterpret_cast<const char*>(font_data.data()),
                                                                static_cast<unsigned>(font_data.size()),
                                                                HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    std::unique_ptr<hb_face_t, FaceDeleter> face(hb_face_create(blob.get(), 0));
    std::unique_ptr<hb_subset_input_t, InputDeleter> input(hb_subset_input_create_or_fail());
    if (!face || !input) return make_err(std::string("subsetter unavailable"));
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    for (std::uint16_t g : glyph_ids) hb_set_add(glyphs, g);
    // Validators refuse a CFF of .notdef alone, so a subset keeps at least one glyph besides it.
    const unsigned face_glyphs = hb_face_get_glyph_count(face.get());
    const bool only_notdef = std::none_of(glyph_ids.begin(), glyph_ids.end(),
                                          [&](std::uint16_t g) { return g != 0 && g < face_glyphs; });
    if (only_notdef && face_glyphs >= 2) hb_set_add(glyphs, 1);
    // Glyphs are chosen by id alone: no characters pull in more.
    hb_set_clear(hb_subset_input_unicode_set(input.get()));
    // Text reaching the subset is already shaped, so the layout tables serve no reader; kept,
    // they would also pull every glyph a substitution can reach into the subset.
    hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : kDroppedLayoutTables) hb_set_add(drop, hb_tag_from_string(tag, 4));
    std::unique_ptr<hb_subset_plan_t, PlanDeleter> plan(hb_subset_plan_create_or_fail(face.get(), input.get()));
    if (!plan) return make_err(std::string("subset plan failed"));
    std::unique_ptr<hb_face_t, FaceDeleter> subset(hb_subset_plan_execute_or_fail(plan.get()));
    if (!subset) return make_err(std::string("subsetting failed"));
    std::unique_ptr<hb_blob_t, BlobDeleter> out_blob(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(out_blob.get(), &length);
    if (!data || length == 0) return make_err(std::string("subsetting produced no font"));

    CffSubsetOutput out;
    out.font_data.assign(reinterpret_cast<const std::uint8_t*>(data),
                         reinterpret_cast<const std::uint8_t*>(data) + length);
    const hb_map_t* new_to_old = hb_subset_plan_new_to_old_glyph_mapping(plan.get());
    const unsigned count = hb_map_get_population(new_to_old);
    out.glyph_count = count;
    out.old_ids_in_new_order.reserve(count);
    for (unsigned new_id = 0; new_id < count; ++new_id) {
        const hb_codepoint_t old_id = hb_map_get(new_to_old, new_id);
        if (old_id == HB_MAP_VALUE_INVALID) return make_err(std::string("subset glyph map has gaps"));
        out.old_ids_in_new_order.push_back(old_id);
    }
    // No kept glyph had a Unicode mapping, or the face's only mapping is a symbol one the
    // component does not write: validators refuse a font without a usable 'cmap'.
    auto subset_dir = parse_sfnt_face_tables(out.font_data, 0);
    if (!subset_dir) return make_err(std::string("subset is not a readable font"));
    if (!has_cmap_subtable(*subset_dir)) {
        auto source_dir = parse_sfnt_face_tables(font_data, 0);
        if (!source_dir) return make_err(std::string("font data is not a readable font"));
        const std::vector<std::uint8_t> cmap = subset_fallback_cmap(*source_dir, out.old_ids_in_new_order);
        auto rewritten = replace_sfnt_table(out.font_data, make_tag("cmap"), cmap);
        if (!rewritten) return make_err(std::string("subset could not take a 'cmap'"));
        out.font_data = std::move(*rewritten);
    }
    return out;
}

}  // namespace qm::fonts
