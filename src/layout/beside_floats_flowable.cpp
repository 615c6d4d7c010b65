#include "layout/beside_floats_flowable.h"

#include <utility>

#include "base/panic.h"
#include "layout/flowable_kinds.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_sub;

}  // namespace

BesideFloatsFlowable::BesideFloatsFlowable(SharedFlowable source, std::vector<Part> parts)
    : source_(std::move(source)), parts_(std::move(parts)) {
    QM_VERIFY(source_ != nullptr);
}

FlowableBox BesideFloatsFlowable::clone_box() const { return std::make_unique<BesideFloatsFlowable>(*this); }

std::string_view BesideFloatsFlowable::type_name() const { return flowable_type_name(FlowableKind::BesideFloats); }

WrapSize BesideFloatsFlowable::wrap(Pt, Pt) const {
    WrapSize size;
    for (const Part& part : parts_) {
        size.width = pt_max(size.width, pt_add(part.shift, part.width));
        size.height = pt_add(size.height, part.height);
    }
    return size;
}

SplitResult BesideFloatsFlowable::split(Pt, Pt avail_h) const {
    Pt top;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const Part& part = parts_[i];
        const Pt bottom = pt_add(top, part.height);
        if (bottom <= avail_h) {
            top = bottom;
            continue;
        }
        std::vector<Part> first(parts_.begin(), parts_.begin() + static_cast<std::ptrdiff_t>(i));
        FlowableBox rest = part.from_here->clone_box();
        const Pt room = pt_sub(avail_h, top);
        if (!part.flowable) {
            // A gap ends where the page does.
            first.push_back(Part{nullptr, part.shift, part.width, room, part.from_here});
        } else if (SplitResult cut = room > Pt{} ? part.from_here->split(part.width, room) : std::nullopt) {
            const Pt first_height = cut->first->wrap(part.width, room).height;
            SharedFlowable shown = share(std::move(cut->first));
            first.push_back(Part{shown, part.shift, part.width, first_height, shown});
            rest = std::move(cut->rest);
        }
        if (first.empty()) return std::nullopt;
        return SplitPair{std::make_unique<BesideFloatsFlowable>(source_, std::move(first)), std::move(rest)};
    }
    return std::nullopt;
}

void BesideFloatsFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt, Pt) const {
    Pt top = y;
    for (const Part& part : parts_) {
        if (part.flowable) part.flowable->draw(canvas, pt_add(x, part.shift), top, part.width, part.height);
        top = pt_add(top, part.height);
    }
}

std::vector<FootnoteEntry> BesideFloatsFlowable::footnotes() const {
    std::vector<FootnoteEntry> entries;
    for (const Part& part : parts_) {
        if (!part.flowable) continue;
        for (FootnoteEntry& entry : part.flowable->footnotes()) entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<Pt> BesideFloatsFlowable::first_baseline(Pt) const {
    Pt top;
    for (const Part& part : parts_) {
        if (part.flowable) {
            const std::optional<Pt> baseline = part.flowable->first_baseline(part.width);
            return baseline ? std::optional<Pt>(pt_add(top, *baseline)) : std::nullopt;
        }
        top = pt_add(top, part.height);
    }
    return std::nullopt;
}

std::optional<VerticalMargins> BesideFloatsFlowable::vertical_margins(Pt avail_w) const {
    return source_->vertical_margins(avail_w);
}

BreakHints BesideFloatsFlowable::break_hints() const { return source_->break_hints(); }

bool BesideFloatsFlowable::is_caption() const { return source_->is_caption(); }

}  // namespace qm::layout
