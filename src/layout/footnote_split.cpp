#include "layout/footnote_split.h"

namespace qm::layout {

FootnoteSplit split_footnotes_by_height(const std::vector<FootnoteEntry>& entries,
                                        const StackedFootnotesHeight& stacked_height) {
    FootnoteSplit out;
    if (entries.empty()) return out;
    if (!entries.front().area_max_height) {
        out.fitting = clone_footnote_entries(entries);
        return out;
    }
    const canvas::Pt limit = canvas::pt_max(*entries.front().area_max_height, canvas::Pt{});
    bool overflowed = false;
    for (const FootnoteEntry& entry : entries) {
        if (overflowed) {
            out.carried.push_back(entry.clone());
            continue;
        }
        // The accepted copies plus this one are measured in place: one copy per entry rather
        // than a fresh copy of the whole accepted list for every trial.
        out.fitting.push_back(entry.clone());
        if (entry.placed_with_call() || stacked_height(out.fitting) <= limit) continue;
        out.carried.push_back(std::move(out.fitting.back()));
        out.fitting.pop_back();
        overflowed = true;
    }
    return out;
}

}  // namespace qm::layout
