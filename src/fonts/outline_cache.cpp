#include "fonts/outline_cache.h"

#include "base/panic.h"

namespace qm::fonts {

FaceOutlineTables read_face_outline_tables(const SfntTableDirectory& dir) {
    if (find_sfnt_table(dir, make_tag("glyf")) && find_sfnt_table(dir, make_tag("loca"))) return {};
    if (find_sfnt_table(dir, make_tag("CFF "))) return {read_cff_table(dir), std::nullopt};
    return {std::nullopt, read_cff2_table(dir)};
}

std::shared_ptr<const FaceOutlineTables> FaceOutlineCache::tables(const SfntTableDirectory& dir) const {
    QM_VERIFY(slot_ != nullptr);  // a moved-from cache is never asked
    {
        std::lock_guard guard(slot_->lock);
        if (slot_->holds(dir.font_data)) return slot_->tables;
    }
    auto fresh = std::make_shared<const FaceOutlineTables>(read_face_outline_tables(dir));
    std::lock_guard guard(slot_->lock);
    if (!slot_->holds(dir.font_data)) {
        slot_->source = dir.font_data;
        slot_->tables = std::move(fresh);
    }
    return slot_->tables;
}

}  // namespace qm::fonts
