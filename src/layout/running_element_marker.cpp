#include "layout/running_element_marker.h"

#include <cstdint>
#include <utility>

#include "base/fnv1a.h"
#include "base/panic.h"
#include "canvas/canvas.h"
#include "canvas/debug_text.h"
#include "layout/container_children.h"
#include "layout/flowable_kinds.h"

namespace qm::layout {

namespace {

void hash_milli(Fnv1a64& hash, Pt value) {
    const auto milli = static_cast<std::uint64_t>(canvas::pt_to_milli(value));
    for (int shift = 0; shift < 64; shift += 8) hash.update_byte(static_cast<std::uint8_t>(milli >> shift));
}

// The content at the size of its form: its natural width when it has one, else w, and the
// height it wraps to there; none when either is not positive.
std::optional<canvas::PageForm> draw_running_content(const Flowable& content, Pt w) {
    const std::optional<Pt> natural = content.natural_width();
    const Pt form_w = natural && *natural > Pt{} ? *natural : w;
    if (form_w <= Pt{}) return std::nullopt;
    const Pt form_h = content.wrap(form_w, canvas::kPtUnbounded).height;
    if (form_h <= Pt{}) return std::nullopt;

    Canvas form = canvas::canvas_new(form_w, form_h);
    content.draw(form, Pt{}, Pt{}, form_w, form_h);
    canvas::Document document = canvas::canvas_finish(std::move(form));
    canvas::PageForm drawn{form_w, form_h, {}};
    if (!document.pages.empty()) drawn.commands = std::move(document.pages.front().commands);
    return drawn;
}

// Content that shows page counters, drawn again for each page that shows it.
class PageNumberedContent final : public canvas::PageDependentForm {
public:
    PageNumberedContent(std::shared_ptr<const Flowable> content, Pt width)
        : content_(std::move(content)), width_(width) {}

    std::optional<canvas::PageForm> form_for(std::int32_t page, std::int32_t pages) const override {
        const FlowableBox shown = content_->with_page_numbers(PageNumbers{page, pages});
        return draw_running_content(shown ? *shown : *content_, width_);
    }

private:
    std::shared_ptr<const Flowable> content_;
    Pt width_;
};

void hash_drawing(Fnv1a64& hash, const std::vector<canvas::CanvasCommand>& commands) {
    std::string text;
    for (const canvas::CanvasCommand& command : commands) {
        text.clear();
        canvas::append_debug_text(text, command);
        hash.update(text);
    }
}

std::string form_id_of(const Fnv1a64& hash) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id = "css-running-";
    for (int shift = 60; shift >= 0; shift -= 4) id += kHex[(hash.digest() >> shift) & 0xF];
    return id;
}

Fnv1a64 form_hash(std::string_view name, Pt width, Pt height, const std::vector<canvas::CanvasCommand>& commands) {
    Fnv1a64 hash;
    hash.update(name);
    hash_milli(hash, width);
    hash_milli(hash, height);
    hash_drawing(hash, commands);
    return hash;
}

// Page counters all draw 0 before pagination, whether they show the page or the page count and
// in whichever counter style: the id of such content also takes its drawing at numbers that tell
// these apart, so that two of them never share one form.
constexpr PageNumbers kDistinguishingNumbers{2, 3};

}  // namespace

std::string running_element_form_id(std::string_view name, Pt width, Pt height,
                                    const std::vector<canvas::CanvasCommand>& commands) {
    return form_id_of(form_hash(name, width, height, commands));
}

RunningElementMarkerFlowable::RunningElementMarkerFlowable(BreakHints break_hints, FlowableBox inner,
                                                           std::shared_ptr<const std::string> name,
                                                           std::shared_ptr<const MetadataPairs> named_strings)
    : break_hints_(break_hints),
      inner_(std::move(inner)),
      name_(std::move(name)),
      named_strings_(std::move(named_strings)) {
    QM_VERIFY(inner_ != nullptr && name_ != nullptr && named_strings_ != nullptr);
    if (inner_->with_page_numbers(PageNumbers{}) != nullptr) page_numbered_ = share(inner_->clone_box());
}

RunningElementMarkerFlowable::RunningElementMarkerFlowable(const RunningElementMarkerFlowable& other)
    : break_hints_(other.break_hints_),
      inner_(other.inner_->clone_box()),
      name_(other.name_),
      named_strings_(other.named_strings_),
      page_numbered_(other.page_numbered_) {}

FlowableBox RunningElementMarkerFlowable::clone_box() const {
    return std::make_unique<RunningElementMarkerFlowable>(*this);
}

std::string_view RunningElementMarkerFlowable::type_name() const {
    return flowable_type_name(FlowableKind::RunningElementMarker);
}

void RunningElementMarkerFlowable::draw(Canvas& canvas, Pt, Pt, Pt w, Pt) const {
    std::optional<canvas::PageForm> form = draw_running_content(*inner_, w);
    if (!form) return;
    Fnv1a64 hash = form_hash(*name_, form->width, form->height, form->commands);
    std::shared_ptr<const PageNumberedContent> page_numbered;
    if (page_numbered_ != nullptr) {
        page_numbered = std::make_shared<const PageNumberedContent>(page_numbered_, w);
        if (std::optional<canvas::PageForm> sample =
                page_numbered->form_for(kDistinguishingNumbers.page, kDistinguishingNumbers.pages))
            hash_drawing(hash, sample->commands);
    }
    std::string id = form_id_of(hash);
    if (page_numbered != nullptr) canvas::canvas_keep_page_dependent_form(canvas, id, std::move(page_numbered));
    canvas::canvas_define_form(canvas, id, form->width, form->height, std::move(form->commands));
    canvas::canvas_meta_owned(canvas, std::string(kMetaRunningElementPrefix) + *name_, std::move(id));
    for (const auto& [key, value] : *named_strings_) {
        canvas::canvas_meta(canvas, std::string(kMetaNamedStringPrefix) + key, value);
    }
}

}  // namespace qm::layout
