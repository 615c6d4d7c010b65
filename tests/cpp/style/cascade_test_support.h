#pragma once
// Shared helpers of the cascade tests: compile a stylesheet, build element records and resolve
// a chain of elements from the root down, each with its parent's style.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "style/cascade.h"
#include "style/stylesheet_compiler.h"
#include "style/value_texts.h"
#include "style_test_util.h"
#include "trace/event_log.h"

namespace qm::style::testing {

inline css::ElementInfo element(std::string tag, std::vector<std::string> classes = {},
                                std::optional<std::string> id = std::nullopt) {
    css::ElementInfo e;
    e.tag = std::move(tag);
    e.classes = std::move(classes);
    e.id = std::move(id);
    return e;
}

inline css::ElementInfo root_element(std::string tag = "html") {
    css::ElementInfo e = element(std::move(tag));
    e.is_root = 1;
    return e;
}

inline CompileContext page_context(trace::EventLog* log = nullptr) {
    CompileContext context;
    context.event_log = log;
    context.environment.width = canvas::pt_from_milli(600000);
    context.environment.height = canvas::pt_from_milli(800000);
    return context;
}

inline std::shared_ptr<const CompiledStyles> compile(std::string_view author, std::string_view defaults = "",
                                                     trace::EventLog* log = nullptr) {
    return compile_document_styles(defaults, author, page_context(log));
}

inline CascadeContext cascade_context(std::string_view author, std::string_view defaults = "",
                                      trace::EventLog* log = nullptr,
                                      const fonts::FontRegistry* registry = nullptr) {
    const CompileContext compile_context = page_context(log);
    return CascadeContext(compile_document_styles(defaults, author, compile_context), points(12),
                          compile_context.environment.width, compile_context.environment.height, registry, log);
}

// One element of a chain and its style attribute.
struct Node {
    css::ElementInfo info;
    std::optional<std::string> inline_style;
};

// The styles of a chain of elements, the first being the root and each the next one's parent.
inline std::vector<ComputedStyle> resolve_chain(const CascadeContext& context, std::vector<Node> chain) {
    std::vector<ComputedStyle> styles;
    std::vector<css::ElementInfo> ancestors;
    ComputedStyle parent = root_computed_style(context);
    for (Node& node : chain) {
        std::optional<std::string_view> inline_style;
        if (node.inline_style) inline_style = *node.inline_style;
        styles.push_back(resolve_element_style(context, node.info, parent, inline_style, ancestors));
        parent = styles.back();
        ancestors.push_back(node.info);
    }
    return styles;
}

// html > body > the element: the element's style.
inline ComputedStyle style_of(const CascadeContext& context, css::ElementInfo target,
                              std::optional<std::string> inline_style = std::nullopt) {
    auto styles = resolve_chain(context, {{root_element(), std::nullopt},
                                          {element("body"), std::nullopt},
                                          {std::move(target), std::move(inline_style)}});
    return styles.back();
}

inline std::string color_of(const ComputedStyle& style) { return hex_color_text(style.color); }

// A scratch event log in the test temporary directory; `lines` closes it and reads it back.
class ScratchLog {
public:
    explicit ScratchLog(const std::string& name)
        : path_((std::filesystem::temp_directory_path() / ("qm_style_" + name + ".log")).string()) {
        auto opened = trace::EventLog::open(path_, trace::EventLogKind::Jit);
        EXPECT_TRUE(opened.is_ok()) << path_;
        if (opened.is_ok()) log_ = std::move(opened).value();
    }
    ~ScratchLog() {
        log_.reset();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    trace::EventLog* log() const { return log_.get(); }

    // The counters added so far.
    trace::EventLog::Counters counters() const {
        trace::EventLog::Counters copy;
        if (log_) log_->with_counters([&](trace::EventLog::Counters& counters) { copy = counters; });
        return copy;
    }

    // Closes the log and gives its lines.
    std::vector<std::string> lines() {
        log_.reset();
        std::ifstream in(path_, std::ios::binary);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

private:
    std::string path_;
    std::shared_ptr<trace::EventLog> log_;
};

// The lines that begin with the given JSON type.
inline std::vector<std::string> lines_of_type(const std::vector<std::string>& lines, std::string_view type) {
    const std::string prefix = "{\"type\":\"" + std::string(type) + "\"";
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.starts_with(prefix)) out.push_back(line);
    return out;
}

}  // namespace qm::style::testing
