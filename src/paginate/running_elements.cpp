#include "paginate/running_elements.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "canvas/command_walk.h"

namespace qm::paginate {

namespace {

using canvas::CanvasCommand;
using canvas::Meta;

struct FormSize {
    Pt width;
    Pt height;
};

using FormSizes = std::unordered_map<std::string, FormSize>;

FormSizes collect_form_sizes(std::span<const canvas::Page> pages) {
    FormSizes sizes;
    for (const canvas::Page& page : pages) {
        for (const CanvasCommand& command : page.commands) {
            if (const auto form = canvas::form_definition(command))
                sizes.try_emplace(std::string(form->resource_id), FormSize{form->width, form->height});
        }
    }
    return sizes;
}

// Occurrences of one name on one page, in command order.
template <class T>
using Occurrences = std::unordered_map<std::string, std::vector<T>>;

// Folds one page's occurrences with the values carried from earlier pages into the page's
// map, and carries each occurring name's last value on.
template <class T>
std::unordered_map<std::string, RunningValues<T>> fold_page(
    Occurrences<T>& occurrences, std::unordered_map<std::string, T>& carried) {
    std::unordered_map<std::string, RunningValues<T>> values;
    values.reserve(occurrences.size() + carried.size());
    for (auto& [name, carried_value] : carried) {
        if (occurrences.count(name) != 0) continue;
        RunningValues<T>& slots = values[name];
        slots.slot(css::RunningPick::Start) = carried_value;
        slots.slot(css::RunningPick::First) = carried_value;
        slots.slot(css::RunningPick::Last) = carried_value;
        slots.slot(css::RunningPick::FirstExcept) = carried_value;
    }
    for (auto& [name, list] : occurrences) {
        RunningValues<T>& slots = values[name];
        auto entry = carried.find(name);
        slots.slot(css::RunningPick::Start) = entry != carried.end() ? entry->second : list.front();
        slots.slot(css::RunningPick::First) = list.front();
        slots.slot(css::RunningPick::Last) = list.back();
        if (entry != carried.end()) {
            entry->second = std::move(list.back());
        } else {
            carried.emplace(name, std::move(list.back()));
        }
    }
    return values;
}

}  // namespace

std::vector<PageRunningValues> collect_running_elements(std::span<const canvas::Page> pages) {
    const FormSizes form_sizes = collect_form_sizes(pages);
    std::unordered_map<std::string, RunningElementRef> carried_elements;
    std::unordered_map<std::string, std::string> carried_strings;
    std::vector<PageRunningValues> result;
    result.reserve(pages.size());
    for (const canvas::Page& page : pages) {
        Occurrences<RunningElementRef> elements;
        Occurrences<std::string> strings;
        for (const CanvasCommand& command : page.commands) {
            const auto* meta = command.get_if<Meta>();
            if (meta == nullptr) continue;
            const std::string_view key = meta->key;
            if (key.starts_with(kMetaRunningElementPrefix)) {
                auto form = form_sizes.find(meta->value);
                if (form == form_sizes.end()) continue;
                elements[std::string(key.substr(kMetaRunningElementPrefix.size()))].push_back(
                    RunningElementRef{meta->value, form->second.width, form->second.height});
            } else if (key.starts_with(kMetaNamedStringPrefix)) {
                strings[std::string(key.substr(kMetaNamedStringPrefix.size()))].push_back(
                    meta->value);
            }
        }
        PageRunningValues values;
        values.running_elements = fold_page(elements, carried_elements);
        values.named_strings = fold_page(strings, carried_strings);
        result.push_back(std::move(values));
    }
    return result;
}

PageDependentDrawings collect_page_dependent_forms(std::span<const canvas::Page> pages) {
    PageDependentDrawings drawings;
    for (const canvas::Page& page : pages)
        for (const auto& [id, form] : page.page_dependent_forms) drawings.try_emplace(id, form);
    return drawings;
}

void draw_page_numbered_elements(canvas::Canvas& canvas, RunningElementMap& elements,
                                 const PageDependentDrawings& drawings, layout::PageNumbers numbers) {
    if (drawings.empty()) return;
    // In name order, so that the forms are defined alike on every run.
    std::vector<std::pair<const std::string*, RunningValues<RunningElementRef>*>> named;
    named.reserve(elements.size());
    for (auto& [name, values] : elements) named.emplace_back(&name, &values);
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    // One drawing per form the slots of a name point at.
    std::unordered_map<std::string, std::optional<RunningElementRef>> drawn;
    for (auto& [name, values] : named) {
        drawn.clear();
        for (std::optional<RunningElementRef>& slot : values->slots) {
            if (!slot) continue;
            auto drawing = drawings.find(slot->resource_id);
            if (drawing == drawings.end()) continue;
            auto [entry, fresh] = drawn.try_emplace(slot->resource_id);
            if (fresh) {
                if (std::optional<canvas::PageForm> form = drawing->second->form_for(numbers.page, numbers.pages)) {
                    std::string id = layout::running_element_form_id(*name, form->width, form->height, form->commands);
                    entry->second = RunningElementRef{id, form->width, form->height};
                    canvas::canvas_define_form(canvas, std::move(id), form->width, form->height,
                                               std::move(form->commands));
                }
            }
            slot = entry->second;
        }
    }
}

namespace {

template <class T>
const std::optional<T>& lookup(const std::unordered_map<std::string, RunningValues<T>>& map,
                               std::string_view name, css::RunningPick pick) {
    static const std::optional<T> kNone;
    auto entry = map.find(std::string(name));
    return entry == map.end() ? kNone : entry->second.at(pick);
}

}  // namespace

const std::optional<RunningElementRef>& running_element_for(const RunningElementMap& map,
                                                            std::string_view name,
                                                            css::RunningPick pick) {
    return lookup(map, name, pick);
}

const std::optional<std::string>& named_string_for(const NamedStringMap& map,
                                                   std::string_view name, css::RunningPick pick) {
    return lookup(map, name, pick);
}

}  // namespace qm::paginate
