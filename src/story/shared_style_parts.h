#pragma once
// SharedStyleParts: while a story is built, alike boxes share their style parts. The items of a
// long list or the blocks of a long article mostly have the same box and text styles, so each
// container boxed and each paragraph made during the build gives its record or text style to one
// table, which hands back the storage of an equal one made earlier. The tables live as long as
// the build on its thread; boxes made outside a build keep their own parts.

#include "base/shared_part.h"
#include "layout/container_flowable.h"
#include "layout/list_marker_flowables.h"
#include "text/paragraph.h"

namespace qm::story {

class SharedStyleParts {
public:
    SharedStyleParts();
    ~SharedStyleParts();
    SharedStyleParts(const SharedStyleParts&) = delete;
    SharedStyleParts& operator=(const SharedStyleParts&) = delete;

    layout::ContainerRecordInterner& container_records() { return container_records_; }
    PartInterner<text::ParagraphStyle, text::ParagraphStyleHash>& paragraph_styles() { return paragraph_styles_; }
    PartInterner<layout::ListBullet, layout::ListBulletHash>& list_bullets() { return list_bullets_; }

private:
    layout::ContainerRecordInterner container_records_;
    PartInterner<text::ParagraphStyle, text::ParagraphStyleHash> paragraph_styles_;
    PartInterner<layout::ListBullet, layout::ListBulletHash> list_bullets_;
    // The build this one is nested in, if any, made current again at the end.
    SharedStyleParts* enclosing_;
};

// Shares the container's record with an equal one of the build running on this thread. Call it
// once the container's style fields are set: a later write clones the record again.
void share_style_parts(layout::ContainerFlowable& container);
// The same for a paragraph's text style.
void share_style_parts(text::Paragraph& paragraph);
// The same for a list item's bullet.
void share_style_parts(layout::ListBulletFlowable& bullet);

}  // namespace qm::story
