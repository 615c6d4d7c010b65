// The template_binding option: a dict of a default template id, a feature prefix and two maps.
#include "engine/option_parsing.h"

#include "base/keyword_text.h"

namespace qm::engine {
namespace {

constexpr std::string_view kNotADictMessage =
    "template_binding must be a dict like {'default_template_id':'tpl-default','by_page_template':{'Page1':'tpl-a'},"
    "'by_feature':{'i9':'tpl-b'},'feature_prefix':'qm.feature.'}";

OptionError binding_error(std::string_view field, std::string_view complaint) {
    return OptionError{"template_binding." + std::string(field) + " " + std::string(complaint)};
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// A non-blank text for `field`.
Result<std::string, OptionError> required_text(const OptionValue& value, std::string_view field) {
    if (!value.as_str) return make_err(binding_error(field, "must be a string"));
    if (is_blank(*value.as_str)) return make_err(binding_error(field, "cannot be empty"));
    return *value.as_str;
}

Result<std::map<std::string, std::string>, OptionError> text_map(const OptionValue& value, std::string_view field) {
    if (!value.dict) return make_err(binding_error(field, "must be a dict[str, str]"));
    std::map<std::string, std::string> out;
    for (const OptionDictEntry& entry : *value.dict) {
        if (!entry.key.as_str) return make_err(binding_error(field, "keys must be strings"));
        if (!entry.value.as_str) return make_err(binding_error(field, "values must be strings"));
        if (is_blank(*entry.key.as_str) || is_blank(*entry.value.as_str)) {
            return make_err(binding_error(field, "entries cannot be empty"));
        }
        out.insert_or_assign(*entry.key.as_str, *entry.value.as_str);
    }
    return out;
}

}  // namespace

Result<TemplateBindingConfig, OptionError> template_binding_from_py(const OptionValue& value) {
    if (!value.dict) return make_err(OptionError{std::string(kNotADictMessage)});
    TemplateBindingConfig config;
    if (const OptionValue* id = value.lookup("default_template_id")) {
        config.default_template_id = TRY(required_text(*id, "default_template_id"));
    }
    if (const OptionValue* prefix = value.lookup("feature_prefix")) {
        config.feature_prefix = TRY(required_text(*prefix, "feature_prefix"));
    }
    if (const OptionValue* by_page = value.lookup("by_page_template")) {
        config.by_page_template = TRY(text_map(*by_page, "by_page_template"));
    }
    if (const OptionValue* by_feature = value.lookup("by_feature")) {
        config.by_feature = TRY(text_map(*by_feature, "by_feature"));
    }
    return config;
}

}  // namespace qm::engine
