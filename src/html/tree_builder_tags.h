#pragma once
// The tags whose insertion-mode rules the tree builder and its table rules test for
// (HTML Living Standard §13.2.6).

#include "html/tags.h"

namespace qm::html::builder_tags {

inline constexpr TagId kA = tag_id("a");
inline constexpr TagId kBody = tag_id("body");
inline constexpr TagId kBr = tag_id("br");
inline constexpr TagId kButton = tag_id("button");
inline constexpr TagId kCaption = tag_id("caption");
inline constexpr TagId kCol = tag_id("col");
inline constexpr TagId kColgroup = tag_id("colgroup");
inline constexpr TagId kDd = tag_id("dd");
inline constexpr TagId kDt = tag_id("dt");
inline constexpr TagId kForm = tag_id("form");
inline constexpr TagId kFrameset = tag_id("frameset");
inline constexpr TagId kHead = tag_id("head");
inline constexpr TagId kHr = tag_id("hr");
inline constexpr TagId kHtml = tag_id("html");
inline constexpr TagId kImage = tag_id("image");
inline constexpr TagId kImg = tag_id("img");
inline constexpr TagId kInput = tag_id("input");
inline constexpr TagId kKeygen = tag_id("keygen");
inline constexpr TagId kLi = tag_id("li");
inline constexpr TagId kListing = tag_id("listing");
inline constexpr TagId kMenu = tag_id("menu");
inline constexpr TagId kNobr = tag_id("nobr");
inline constexpr TagId kOl = tag_id("ol");
inline constexpr TagId kOptgroup = tag_id("optgroup");
inline constexpr TagId kOption = tag_id("option");
inline constexpr TagId kP = tag_id("p");
inline constexpr TagId kPre = tag_id("pre");
inline constexpr TagId kRp = tag_id("rp");
inline constexpr TagId kRt = tag_id("rt");
inline constexpr TagId kScript = tag_id("script");
inline constexpr TagId kSelect = tag_id("select");
inline constexpr TagId kTable = tag_id("table");
inline constexpr TagId kTbody = tag_id("tbody");
inline constexpr TagId kTd = tag_id("td");
inline constexpr TagId kTemplate = tag_id("template");
inline constexpr TagId kTextarea = tag_id("textarea");
inline constexpr TagId kTfoot = tag_id("tfoot");
inline constexpr TagId kTh = tag_id("th");
inline constexpr TagId kThead = tag_id("thead");
inline constexpr TagId kTr = tag_id("tr");
inline constexpr TagId kUl = tag_id("ul");

}  // namespace qm::html::builder_tags
