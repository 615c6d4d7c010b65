#pragma once
// Styles for story builds outside a render (tests, fuzz targets, benchmarks): the cascade of one
// small default stylesheet, which gives the common elements their display and a few text
// defaults, and the author CSS, on an A4 page with 12 pt text. A render prepares its own.

#include <memory>
#include <string_view>

#include "story/build_env.h"
#include "style/cascade.h"

namespace qm::trace {
class EventLog;
}

namespace qm::story {

inline constexpr std::string_view kStandaloneDefaultCss =
    "html,body,div,p,h1,h2,h3,h4,h5,h6,ul,ol,pre,blockquote,section,article,header,footer,nav,main,aside,"
    "figure,figcaption,dl,dt,dd,form,address,hr{display:block}"
    "li{display:list-item} head,style,script,title{display:none} pre{white-space:pre}"
    "h1{font-size:2em} b{font-weight:bold} sub{vertical-align:sub} sup{vertical-align:super}";

class StandaloneStyles {
public:
    // `cascade_log` receives the cascade's own records (stylesheet errors, matches).
    explicit StandaloneStyles(std::string_view author_css = "", trace::EventLog* cascade_log = nullptr);

    const style::CascadeContext& cascade() const { return *cascade_; }
    // Build inputs holding this cascade and nothing else.
    [[nodiscard]] BuildInputs inputs() const;

private:
    std::unique_ptr<style::CascadeContext> cascade_;
};

}  // namespace qm::story
