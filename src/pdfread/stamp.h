#pragma once
// Stamping: pages of an overlay PDF drawn, as Form XObjects, above pages of a template PDF, and
// the template written again as a new file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdfread/finalize_blocks.h"

namespace qm::pdfread {

// One stamp: the template page it goes on and the overlay page it shows, both 0-based.
struct PageMapItem {
    std::uint32_t template_index = 0;
    std::uint32_t overlay_index = 0;
    friend bool operator==(const PageMapItem&, const PageMapItem&) = default;
};

// (0, 0), (1, 1), … when the counts agree; an error when they differ.
[[nodiscard]] FinalizeResult<std::vector<PageMapItem>> default_page_map(std::uint32_t template_count,
                                                                        std::uint32_t overlay_count);

// Stamps every item of the page map (the default map when absent), each overlay page shifted by
// (dx, dy), and writes the template to the output path; returns the number of items. Nothing is
// read or written when an offset is not finite, and nothing is written on any failure. A template
// whose trailer leads to no page tree is refused: its catalog is the output's.
[[nodiscard]] FinalizeResult<std::uint32_t> stamp_pdf_overlay(const std::string& template_path,
                                                              const std::string& overlay_path,
                                                              const std::string& output_path,
                                                              const std::optional<std::vector<PageMapItem>>& page_map,
                                                              float dx, float dy);

}  // namespace qm::pdfread
