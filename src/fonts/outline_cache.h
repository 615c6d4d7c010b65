#pragma once
// The outline tables of a face parsed once. A CFF or CFF2 face's INDEX objects, Private DICTs,
// subroutine INDEXes, FDSelect and variation store are read on the first outline or bounds
// query and then shared, read-only, by every later query on any thread: reading them per glyph
// costs more than running the glyph's charstring.

#include <memory>
#include <mutex>
#include <optional>

#include "fonts/cff.h"
#include "fonts/sfnt.h"

namespace qm::fonts {

// The parsed table a face's outlines come from. It views the face's bytes and must not outlive
// them. Both members are absent for a TrueType face and for an unreadable table.
struct FaceOutlineTables {
    std::optional<CffTable> cff;
    std::optional<Cff2Table> cff2;
};

// Reads only the table an outline would come from: nothing for a face with 'glyf' and 'loca',
// 'CFF ' when the face has one (an unreadable 'CFF ' does not fall back to 'CFF2'), else 'CFF2'.
[[nodiscard]] FaceOutlineTables read_face_outline_tables(const SfntTableDirectory& dir);

// The tables of one registered face, built on first use. Held beside the face's bytes: a copy
// starts empty (its bytes live elsewhere), and tables asked for other bytes than the cached
// ones are read afresh and replace them.
class FaceOutlineCache {
public:
    // Inline so that areas which only hold faces need not link the font readers.
    FaceOutlineCache() : slot_(std::make_shared<Slot>()) {}
    FaceOutlineCache(const FaceOutlineCache&) : FaceOutlineCache() {}
    FaceOutlineCache& operator=(const FaceOutlineCache& other) {
        if (this != &other) slot_ = std::make_shared<Slot>();
        return *this;
    }
    FaceOutlineCache(FaceOutlineCache&& other) noexcept = default;
    FaceOutlineCache& operator=(FaceOutlineCache&& other) noexcept = default;
    ~FaceOutlineCache() = default;

    // The tables of `dir`, a face parsed from the bytes this cache sits beside. Two threads that
    // miss at once may both read; the first to finish is kept and both get it.
    [[nodiscard]] std::shared_ptr<const FaceOutlineTables> tables(const SfntTableDirectory& dir) const;

private:
    struct Slot {
        std::mutex lock;
        Bytes source;  // the bytes `tables` views
        std::shared_ptr<const FaceOutlineTables> tables;
        [[nodiscard]] bool holds(Bytes bytes) const {
            return tables && source.data() == bytes.data() && source.size() == bytes.size();
        }
    };
    std::shared_ptr<Slot> slot_;
};

}  // namespace qm::fonts
