#pragma once
// Page templates as pagination sees them, and the page context handed to their painters.
//
// A template names one kind of page (the first page, left pages, a named page's right pages...)
// with its size, its frames (the page area the story flows into), its print presentation, the
// page-counter settings of its @page rules and two painter chains: `painter`, run at the start
// of every page before content, and `margin_painter`, run over the finished pages once the page
// count, the running elements and the named strings are known.
//
// Templates are immutable once built and copied freely: a copy shares its painters.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/pt.h"
#include "css/page_style.h"

namespace qm::paginate {

using canvas::Canvas;
using canvas::PagePresentation;
using canvas::Pt;
using canvas::Rect;

// The kind codes are stable: they travel in the template names' meaning and in traces.
enum class PageTemplateKind : std::uint32_t {
    Positional = 0,
    Default = 1,
    First = 2,
    Left = 3,
    Right = 4,
    BlankLeft = 5,
    BlankRight = 6,
    Named = 7,
    NamedFirst = 8,
    NamedLeft = 9,
    NamedRight = 10,
    NamedBlankLeft = 11,
    NamedBlankRight = 12,
};

// The four values a running element or named string has on one page, indexed by the pick of
// the margin-box content that shows it: start, first, last, first-except.
template <class T>
struct RunningValues {
    std::array<std::optional<T>, 4> slots;

    // A pick code outside the four reads as an empty slot.
    const std::optional<T>& at(css::RunningPick pick) const {
        static const std::optional<T> kNone;
        const auto index = static_cast<std::size_t>(pick);
        return index < slots.size() ? slots[index] : kNone;
    }
    std::optional<T>& slot(css::RunningPick pick) { return slots.at(static_cast<std::size_t>(pick)); }
    friend bool operator==(const RunningValues&, const RunningValues&) = default;
};

// A running element captured in the flow: the form holding its drawing and the form's size.
struct RunningElementRef {
    std::string resource_id;
    Pt width;
    Pt height;
    friend bool operator==(const RunningElementRef&, const RunningElementRef&) = default;
};

using RunningElementMap = std::unordered_map<std::string, RunningValues<RunningElementRef>>;
using NamedStringMap = std::unordered_map<std::string, RunningValues<std::string>>;

// What a painter knows of the page it paints. At page start the maps are empty, page_count is
// the page number and page_counter the page number (capped at INT32_MAX); in the margin pass
// they hold the page's running values, the document's page count and the CSS page counter.
struct PageContext {
    std::string template_name;
    RunningElementMap running_elements;
    NamedStringMap named_strings;
    std::uint32_t page_number = 0;
    std::uint32_t page_count = 0;
    std::int32_t page_counter = 0;
    // Tagged output: what the margin pass draws is marked as pagination artifacts.
    bool marks_artifacts = false;
};

// One link of a painter chain. A painter that holds a previous painter runs it first, so a
// chain paints from its base to its head. Painters are immutable and shared between threads.
class PagePainter {
public:
    virtual ~PagePainter() = default;
    virtual void paint(Canvas& canvas, const PageContext& context) const = 0;
};

using PagePaintCallback = std::shared_ptr<const PagePainter>;

// Runs `painter` when there is one.
void run_painter(const PagePaintCallback& painter, Canvas& canvas, const PageContext& context);

struct PageTemplate {
    PageTemplateKind kind = PageTemplateKind::Default;
    // Positional templates apply from this page number on, up to the next one's.
    std::uint32_t first_page = 1;
    // FNV-1a 64 of the page name for the named kinds; 0 otherwise.
    std::uint64_t named_page_key = 0;
    std::string name;
    std::optional<std::int32_t> page_counter_reset;
    std::optional<std::int32_t> page_counter_increment;
    std::vector<Rect> frames;
    PagePresentation presentation;
    Pt page_width;
    Pt page_height;
    PagePaintCallback painter;
    PagePaintCallback margin_painter;
};

// The template names the builder gives each kind; named kinds prefix "Named:" and the name.
inline constexpr std::string_view kTemplateNameDefault = "Page";
inline constexpr std::string_view kTemplateNameFirst = "First";
inline constexpr std::string_view kTemplateNameLeft = "Left";
inline constexpr std::string_view kTemplateNameRight = "Right";
inline constexpr std::string_view kTemplateNameBlankLeft = "BlankLeft";
inline constexpr std::string_view kTemplateNameBlankRight = "BlankRight";

// "Named:{name}" for kind Named, "Named:{name}:{suffix}" for the other named kinds.
[[nodiscard]] std::string named_template_name(std::string_view page_name, PageTemplateKind kind);

// The marker that names a page's template; later passes find the template and the start of the
// page's content by it.
inline constexpr std::string_view kMetaPageTemplate = "qm.page_template";

}  // namespace qm::paginate
