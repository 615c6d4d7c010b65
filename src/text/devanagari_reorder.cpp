#include "text/devanagari_reorder.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace qm::text {
namespace {

constexpr std::uint32_t kDottedCircle = 0x25CC;

bool in_run_class(std::uint32_t c) {
    return (c >= 0x0900 && c <= 0x097F) || c == 0x200C || c == 0x200D || c == kDottedCircle ||
           (c >= 0xA8E0 && c <= 0xA8FF);
}
bool is_base(std::uint32_t c) {
    return (c >= 0x0904 && c <= 0x0939) || (c >= 0x0958 && c <= 0x0961) || (c >= 0x0972 && c <= 0x097F) ||
           c == kDottedCircle;
}
bool is_dependent_sign(std::uint32_t c) {
    return (c >= 0x0900 && c <= 0x0903) || (c >= 0x093A && c <= 0x093C) || (c >= 0x093E && c <= 0x094F) ||
           (c >= 0x0955 && c <= 0x0957) || (c >= 0x0962 && c <= 0x0963);
}
bool joins_cluster(std::uint32_t c) {
    return is_dependent_sign(c) || c == 0x200C || c == 0x200D || (c >= 0xA8E0 && c <= 0xA8FF);
}
bool is_pre_base_matra(std::uint32_t c) { return c == 0x093F || c == 0x094E; }
bool is_late_sign(std::uint32_t c) { return (c >= 0x0900 && c <= 0x0903) || (c >= 0x0951 && c <= 0x0957); }

struct Run {
    std::size_t begin;
    std::size_t end;
};

template <typename F>
void for_each_run(GlyphRecords& records, F&& f) {
    std::size_t i = 0;
    while (i < records.size()) {
        if (!in_run_class(records[i].codepoint)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < records.size() && in_run_class(records[end].codepoint)) ++end;
        f(Run{i, end});
        i = end;
    }
}

template <typename Rank>
void sort_run(GlyphRecords& records, Run run, Rank&& rank) {
    std::stable_sort(records.begin() + static_cast<std::ptrdiff_t>(run.begin),
                     records.begin() + static_cast<std::ptrdiff_t>(run.end),
                     [&](const GlyphRecord& a, const GlyphRecord& b) { return rank(a) < rank(b); });
}

}  // namespace

void insert_dotted_circles(const ShapingFace& face, GlyphRecords& records) {
    auto circle = face.glyph(kDottedCircle);
    if (!circle) return;
    GlyphRecords out;
    out.reserve(records.size() + 8);
    std::size_t copied = 0;
    for_each_run(records, [&](Run run) {
        const auto first = records.begin() + static_cast<std::ptrdiff_t>(run.begin);
        const auto last = records.begin() + static_cast<std::ptrdiff_t>(run.end);
        const bool has_sign = std::any_of(first, last, [](const GlyphRecord& r) { return is_dependent_sign(r.codepoint); });
        const bool has_base = std::any_of(first, last, [](const GlyphRecord& r) { return is_base(r.codepoint); });
        if (!has_sign || has_base) return;
        out.insert(out.end(), records.begin() + static_cast<std::ptrdiff_t>(copied), first);
        GlyphRecord dotted;
        dotted.codepoint = kDottedCircle;
        dotted.glyph_id = *circle;
        dotted.cluster = first->cluster;
        out.push_back(dotted);
        copied = run.begin;
    });
    if (copied == 0 && out.empty()) return;
    out.insert(out.end(), records.begin() + static_cast<std::ptrdiff_t>(copied), records.end());
    records = std::move(out);
}

void indic_initial_reorder(GlyphRecords& records) {
    for_each_run(records, [&](Run run) {
        const std::size_t n = run.end - run.begin;
        GlyphRecord* r = records.data() + run.begin;
        if (n >= 3 && r[0].codepoint == 0x0930 && r[1].codepoint == 0x094D && is_base(r[2].codepoint)) r[0].indic_reph = 1;
        std::optional<std::uint32_t> base_cluster;
        std::optional<std::uint32_t> key;
        for (std::size_t i = 0; i < n; ++i) {
            if (is_base(r[i].codepoint)) {
                base_cluster = r[i].cluster;
                key = r[i].cluster;
            } else if (base_cluster && joins_cluster(r[i].codepoint)) {
                r[i].cluster = *base_cluster;
            }
        }
        const std::uint32_t last_base_cluster = key.value_or(r[0].cluster);
        if (n < 2) return;
        sort_run(records, run, [&](const GlyphRecord& g) {
            std::uint32_t rank = 0;
            if (is_pre_base_matra(g.codepoint)) rank = 2;
            else if (is_base(g.codepoint)) rank = g.cluster < last_base_cluster ? 3 : 4;
            else if (g.cluster < last_base_cluster) rank = 3;
            else rank = is_late_sign(g.codepoint) ? 14 : 5;
            return std::pair{rank, g.cluster};
        });
    });
}

void indic_final_reorder(GlyphRecords& records) {
    for_each_run(records, [&](Run run) {
        GlyphRecord* r = records.data() + run.begin;
        const std::size_t n = run.end - run.begin;
        if (std::any_of(r, r + n, [](const GlyphRecord& g) { return g.indic_reph == 1; })) {
            std::uint32_t smallest = r[0].cluster;
            for (std::size_t i = 0; i < n; ++i) smallest = std::min(smallest, r[i].cluster);
            for (std::size_t i = 0; i < n; ++i) r[i].cluster = smallest;
        }
        if (n >= 2) {
            sort_run(records, run, [](const GlyphRecord& g) {
                if (is_pre_base_matra(g.codepoint)) return 0;
                return g.indic_reph == 1 ? 2 : 1;
            });
        }
        // Clusters never decrease: a smaller cluster pulls the larger ones before it down.
        for (std::size_t i = 1; i < n; ++i) {
            if (r[i].cluster >= r[i - 1].cluster) continue;
            for (std::size_t j = i; j-- > 0 && r[j].cluster > r[i].cluster;) r[j].cluster = r[i].cluster;
        }
    });
}

}  // namespace qm::text
