#include "story/standalone_styles.h"

#include "style/stylesheet_compiler.h"

namespace qm::story {

StandaloneStyles::StandaloneStyles(std::string_view author_css, trace::EventLog* cascade_log) {
    style::CompileContext compile;
    compile.event_log = cascade_log;
    compile.environment.width = canvas::pt_from_milli(595000);
    compile.environment.height = canvas::pt_from_milli(842000);
    cascade_ = std::make_unique<style::CascadeContext>(
        style::compile_document_styles(kStandaloneDefaultCss, author_css, compile), canvas::pt_from_milli(12000).value,
        compile.environment.width, compile.environment.height, nullptr, cascade_log);
}

BuildInputs StandaloneStyles::inputs() const {
    BuildInputs inputs;
    inputs.cascade = cascade_.get();
    return inputs;
}

}  // namespace qm::story
