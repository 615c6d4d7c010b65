// Commands that draw document resources: images (ISO 32000-1 §8.9), forms (§8.10), shadings
// (§8.7.4.5), and forms drawn through soft masks (§11.6.5). Each resource is written once per
// document and named from its own counter.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "base/elapsed_time.h"
#include "base/angles.h"
#include "base/hex_text.h"
#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/panic.h"
#include "base/parallel.h"
#include "base/utf8.h"
#include "canvas/command_walk.h"
#include "canvas/form_digest.h"
#include "canvas/page_matrix.h"
#include "pdf/content_state.h"
#include "pdf/gradient_shading.h"
#include "pdf/image_data.h"
#include "pdf/pdf_color.h"
#include "pdf/pdf_format.h"
#include "pdf/resource_keys.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::pdf {

namespace {

constexpr float kOpaqueAlpha = 0.9999999f;
constexpr std::string_view kIsolatedGroup = " /Group << /S /Transparency /I true /K false >>";
// Resources made ahead go to the workers in lots of about this many per worker, so that what a
// lot holds is counted before the next is made.
constexpr std::size_t kResourcesAheadPerWorker = 4;

std::size_t encoded_bytes(const ImageXObjectData& image) {
    return image.data.size() + (image.soft_mask ? image.soft_mask->data.size() : 0);
}

std::size_t encoded_bytes(const std::optional<ImageXObjectData>& image) { return image ? encoded_bytes(*image) : 0; }

std::string placement(canvas::Pt page_height, std::string_view sx, std::string_view sy, canvas::Pt x, canvas::Pt y,
                      canvas::Pt height, std::string_view name) {
    const std::int64_t bottom = flipped_milli(page_height, canvas::pt_add(y, height));
    return "q\n" + std::string(sx) + " 0 0 " + std::string(sy) + " " + length_text(x) + " " + format_milli(bottom) +
           " cm\n/" + std::string(name) + " Do\nQ\n";
}

// Clips whose edges and drawn size agree to the milli-point cut the same pixels.
std::string clipped_image_key(std::string_view source, const canvas::ImageSourceClip& clip, canvas::Pt width,
                              canvas::Pt height) {
    std::string key(source);
    key += '\0';
    key += "quillmark-source-clip";
    for (canvas::Pt v : {clip.left, clip.top, clip.right, clip.bottom, width, height}) {
        key += ':';
        key += std::to_string(canvas::pt_to_milli(v));
    }
    return key;
}

std::string current_directory_text() {
    std::error_code error;
    const std::string path = std::filesystem::current_path(error).string();
    return error || !is_valid_utf8(path) ? "<unknown>" : path;
}

// Whether some command meets the test, directly or inside a form the commands define (a drawn
// form is not looked into).
bool holds_command(const std::vector<canvas::CanvasCommand>& commands,
                   bool (*test)(const canvas::CanvasCommand& command)) {
    bool found = false;
    canvas::visit_commands_deep(commands, [&](const canvas::CanvasCommand& command) { found = found || test(command); });
    return found;
}

bool holds_filtered_form(const std::vector<canvas::CanvasCommand>& commands) {
    return holds_command(commands, [](const canvas::CanvasCommand& command) {
        return command.kind() == canvas::CommandKind::DrawFilteredForm;
    });
}

bool draws_forms(const std::vector<canvas::CanvasCommand>& commands) {
    return holds_command(commands, [](const canvas::CanvasCommand& command) { return canvas::drawn_form_id(command) != nullptr; });
}

// Whether content written into this state takes structure tags: tagged and outside any artifact.
bool takes_tags(const ContentState& state) {
    return state.tagged && !state.artifacts.inside() && state.suppressed_tags == 0;
}

// Forms start from the canvas defaults of the tracked state, whatever the drawing place set.
std::string form_content_defaults(bool cmyk) {
    return format_fill_color({}, cmyk) + format_stroke_color({}, cmyk) + "1 w\n0 J\n0 j\n";
}

std::string form_dictionary(canvas::Pt width, canvas::Pt height, bool isolated) {
    return "/Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 " + length_text(width) + " " + length_text(height) +
           "] /Resources 3 0 R" + std::string(isolated ? kIsolatedGroup : std::string_view());
}

// The per-mille opacity of a fan band or wedge.
std::uint16_t alpha_per_mille(float alpha) { return opacity_per_mille(std::min(alpha, 1.0f)); }

}  // namespace

void PdfDocumentWriter::report_known_loss(std::string_view code, std::string_view detail) {
    if (!jit_log_ || !known_losses_reported_.emplace(code).second) return;
    jit_log_->write_line(trace::JsonLine("jit.known_loss").text("code", code).text("detail", detail).finish());
    std::string counter = "jit.known_loss.";
    for (char c : code) counter.push_back(ascii_lower(c));
    jit_log_->add_count(counter, 1);
}

// ---- images ---------------------------------------------------------------------------------

WriterResult<std::string> PdfDocumentWriter::write_image_xobject(std::string_view key, ImageXObjectData image) {
    if (auto it = image_names_.find(key); it != image_names_.end()) return it->second;
    const std::uint64_t hash = hash_image_key(image);
    if (options_.dedupe_by_content()) {
        if (auto it = image_content_names_.find(hash); it != image_content_names_.end()) {
            image_names_.emplace(std::string(key), it->second.first);
            return it->second.first;
        }
    }
    const std::optional<std::uint32_t> mask_object =
        image.soft_mask ? std::optional<std::uint32_t>(next_object_number()) : std::nullopt;
    const std::uint32_t object = next_object_number();
    std::string name = "Im" + std::to_string(next_image_number_++);
    stats_.image_bytes = saturating_add(stats_.image_bytes, saturating_u32(image.data.size()));
    std::string mask_entry;
    if (image.soft_mask) {
        const SoftMaskPlane& mask = *image.soft_mask;
        stats_.image_bytes = saturating_add(stats_.image_bytes, saturating_u32(mask.data.size()));
        TRY(write_raw_stream_object(*mask_object,
                                    "/Type /XObject /Subtype /Image /Width " + std::to_string(mask.width) + " /Height " +
                                        std::to_string(mask.height) + " /ColorSpace /DeviceGray /BitsPerComponent " +
                                        std::to_string(mask.bits_per_component) + " /Interpolate false /Filter " +
                                        mask.filter,
                                    bytes_as_text(mask.data)));
        mask_entry = " /SMask " + std::to_string(*mask_object) + " 0 R";
    }
    const std::string decode = image.decode ? " /Decode " + *image.decode : "";
    const std::string intent =
        !image.soft_mask && options_.pdf_profile == PdfProfile::PdfVt1 ? " /Intent /RelativeColorimetric" : "";
    TRY(write_raw_stream_object(object,
                                "/Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
                                    std::to_string(image.height) + " /ColorSpace " + image.color_space +
                                    " /BitsPerComponent " + std::to_string(image.bits_per_component) +
                                    " /Interpolate false /Filter " + image.filter + mask_entry + decode + intent,
                                bytes_as_text(image.data)));
    image_xobjects_.emplace_back(name, object);
    image_names_.emplace(std::string(key), name);
    if (options_.dedupe_by_content()) image_content_names_.emplace(hash, std::make_pair(name, object));
    return name;
}

std::string PdfDocumentWriter::draw_image_key(const canvas::DrawImage& command) {
    // A clipped image embeds only the pixels its clip selects, so each clip is an image of its own.
    const std::string_view source = command.resource_id.view();
    return command.source_clip ? clipped_image_key(source, *command.source_clip, command.width, command.height)
                               : std::string(source);
}

std::size_t PdfDocumentWriter::image_source_bytes(const canvas::DrawImage& command) const {
    const std::string_view source = command.resource_id.view();
    const auto resource = image_lookup_ ? image_lookup_(source) : nullptr;
    // A data URI's text is longer than the bytes it holds.
    return resource ? resource->bytes.size() : source.size();
}

PdfDocumentWriter::EncodedDrawImage PdfDocumentWriter::encode_draw_image(const canvas::DrawImage& command) const {
    const std::string_view source = command.resource_id.view();
    const std::optional<canvas::ImageSourceClip>& clip = command.source_clip;
    EncodedDrawImage encoded;
    std::optional<std::pair<std::string, std::vector<std::uint8_t>>> uri;
    const auto resource = image_lookup_ ? image_lookup_(source) : nullptr;
    if (!resource) uri = parse_data_uri(source);
    if (!resource && !uri) return encoded;
    const std::span<const std::uint8_t> bytes = resource ? std::span<const std::uint8_t>(resource->bytes)
                                                         : std::span<const std::uint8_t>(uri->second);
    if (!clip) {
        encoded.image = image_xobject_from_bytes(bytes);
    } else if (auto cut = image_xobject_from_bytes_clipped(bytes, *clip, command.width, command.height)) {
        encoded.image = std::move(cut->image);
        encoded.window = cut->window;
    }
    return encoded;
}

WriterResult<Unit> PdfDocumentWriter::write_draw_image(ContentState& state, const canvas::DrawImage& command) {
    const std::string_view source = command.resource_id.view();
    const std::optional<canvas::ImageSourceClip>& clip = command.source_clip;
    const std::string clip_key = clip ? draw_image_key(command) : std::string();
    const std::string_view key = clip ? std::string_view(clip_key) : source;
    std::optional<std::string> name;
    std::optional<canvas::ImageCropWindow> window;
    if (auto it = image_names_.find(key); it != image_names_.end()) {
        name = it->second;
        // Only a clipped image has a crop window.
        if (clip)
            if (auto cut = image_crop_windows_.find(key); cut != image_crop_windows_.end()) window = cut->second;
    } else if (state.deferred_text == nullptr) {
        // A worker finds every image its page's registration embedded: one it does not find is
        // missing, and it neither decodes nor reports it again.
        const auto started = std::chrono::steady_clock::now();
        EncodedDrawImage encoded;
        if (auto ahead = made_images_.find(key); ahead != made_images_.end()) {
            encoded = std::move(ahead->second);
            made_images_.erase(ahead);
            made_ahead_bytes_ -= encoded_bytes(encoded.image);
        } else {
            encoded = encode_draw_image(command);
        }
        window = encoded.window;
        if (perf_log_) log_image_decode(started, encoded.image ? &*encoded.image : nullptr, clip.has_value(), window);
        if (encoded.image) {
            name = TRY(write_image_xobject(key, std::move(*encoded.image)));
            if (window) image_crop_windows_.emplace(key, *window);
        }
    }
    if (!name) {
        // A relative path resolves against the working directory, so unclipped sources name it.
        // The counter puts the miss into the operation's debug summary.
        if (jit_log_) {
            jit_log_->add_count("pdf.image.missing", 1);
            trace::JsonLine line("pdf.image.missing");
            line.text("source", source);
            if (!clip) line.text("cwd", current_directory_text());
            jit_log_->write_line(line.finish());
        }
        state.content += format_fill_color(state.fill, options_.cmyk_output());
        return Unit{};
    }
    // The cut pixels are placed where they lie in the whole image; the box's own clip hides the
    // parts of edge pixels that reach past the source clip.
    const canvas::Rect placed = window ? canvas::place_image_crop(*window, *clip, command.x, command.y, command.width,
                                                                  command.height)
                                       : canvas::Rect{command.x, command.y, command.width, command.height};
    state.content += placement(state.page_height, length_text(placed.width), length_text(placed.height), placed.x,
                               placed.y, placed.height, *name);
    return Unit{};
}

void PdfDocumentWriter::log_image_decode(std::chrono::steady_clock::time_point started, const ImageXObjectData* image,
                                         bool clipped, const std::optional<canvas::ImageCropWindow>& window) {
    const std::string_view span = clipped ? "image.decode.crop" : "image.decode";
    perf_log_->log_span(span, std::nullopt, ms_since(started));
    if (!image) {
        perf_log_->log_counts(span, std::nullopt, {{"missing", 1}});
    } else if (clipped) {
        const std::uint64_t embedded = std::uint64_t{image->width} * image->height;
        const std::uint64_t whole = window ? std::uint64_t{window->image_width} * window->image_height : embedded;
        perf_log_->log_counts(span, std::nullopt, {{"source_pixels", whole}, {"embedded_pixels", embedded}});
    } else {
        perf_log_->log_counts(span, std::nullopt, {{"bytes", encoded_bytes(*image)}});
    }
}

// ---- forms ----------------------------------------------------------------------------------

void PdfDocumentWriter::register_form(bool isolated, const std::string& key, canvas::Pt width, canvas::Pt height,
                                      std::span<const canvas::CanvasCommand> commands) {
    if (!registered_forms_.contains(key))
        registered_forms_.emplace(key, RegisteredForm{width, height, {commands.begin(), commands.end()}});
    isolated_forms_.try_emplace(key, isolated);
}

WriterResult<std::optional<std::string>> PdfDocumentWriter::write_registered_form(const std::string& key) {
    auto it = registered_forms_.find(key);
    if (it == registered_forms_.end()) return std::optional<std::string>();
    if (auto named = form_names_.find(key); named != form_names_.end()) return std::optional<std::string>(named->second);
    const auto isolated = isolated_forms_.find(key);
    // A copy: writing the form may register further forms and move the map's nodes' neighbours.
    const RegisteredForm form = it->second;
    return write_form_xobject(key, form.width, form.height, form.commands,
                              isolated != isolated_forms_.end() && isolated->second);
}

WriterResult<std::optional<std::string>> PdfDocumentWriter::write_form_xobject(
    const std::string& key, canvas::Pt width, canvas::Pt height, const std::vector<canvas::CanvasCommand>& commands,
    bool isolated, std::array<canvas::Pt, 2> origin) {
    register_form(isolated, key, width, height, commands);
    if (auto it = form_names_.find(key); it != form_names_.end()) return std::optional<std::string>(it->second);
    // A form that draws itself, directly or through other forms, is drawn once: the inner
    // reference writes nothing.
    if (!forms_in_progress_.insert(key).second) return std::optional<std::string>();
    std::string content = form_content_defaults(options_.cmyk_output());
    auto replayed = write_page_content(commands, {width, height}, false, 0, {}, nullptr, origin);
    forms_in_progress_.erase(key);
    if (replayed.is_err()) return make_err(std::move(replayed).error());
    content += replayed.value();
    std::string hashed(1, isolated ? '\1' : '\0');
    hashed += content;
    const std::uint64_t hash = hash_bytes_key(text_as_bytes(hashed));
    if (options_.dedupe_by_content()) {
        if (auto it = form_content_names_.find(hash); it != form_content_names_.end()) {
            form_names_.emplace(key, it->second.first);
            return std::optional<std::string>(it->second.first);
        }
    }
    const std::uint32_t object = next_object_number();
    std::string name = "Fm" + std::to_string(next_form_number_++);
    TRY(write_stream_object(object, form_dictionary(width, height, isolated), content));
    form_xobjects_.emplace_back(name, object);
    form_names_.emplace(key, name);
    if (options_.dedupe_by_content()) form_content_names_.emplace(hash, std::make_pair(name, object));
    return std::optional<std::string>(name);
}

WriterResult<Unit> PdfDocumentWriter::place_form(ContentState& state, const std::string& key, canvas::Pt x,
                                                 canvas::Pt y, canvas::Pt width, canvas::Pt height,
                                                 std::string_view soft_mask) {
    const auto found = registered_forms_.find(key);
    if (found == registered_forms_.end()) return Unit{};
    // Forms are never removed, so the reference outlives the writing below.
    const RegisteredForm& form = found->second;
    const bool tagged = takes_tags(state) && registered_form_holds_tags(key);
    if (state.text_only && !tagged) return Unit{};
    const std::optional<std::string> name =
        tagged ? TRY(write_tagged_form(state, key, form)) : TRY(write_registered_form(key));
    if (!name) return Unit{};
    float sx = 1.0f, sy = 1.0f;
    constexpr double kTinySize = 7.006492321624085e-46;  // 2^-150
    if (canvas::pt_to_f64(form.width) > kTinySize) sx = canvas::pt_to_f32(width) / canvas::pt_to_f32(form.width);
    if (canvas::pt_to_f64(form.height) > kTinySize) sy = canvas::pt_to_f32(height) / canvas::pt_to_f32(form.height);
    std::string drawn = placement(state.page_height, factor_text(sx), factor_text(sy), x, y, height, *name);
    if (!soft_mask.empty()) drawn.insert(drawn.find(" cm\n") + 4, "/" + std::string(soft_mask) + " gs\n");
    if (tagged && state.copy_steps != nullptr) {
        TaggedCopyStep& step = state.copy_steps->emplace_back();
        step.kind = TaggedCopyStep::Kind::DrawForm;
        step.at = state.content.size() + drawn.rfind(*name);
        step.form_key = key;
        step.name_size = name->size();
        step.text_only = state.text_only;
    }
    state.content += drawn;
    return Unit{};
}

bool PdfDocumentWriter::draws_tagged_form(const ContentState& state, const canvas::CanvasCommand& command) {
    if (!takes_tags(state)) return false;
    const std::string* drawn = canvas::drawn_form_id(command);
    return drawn != nullptr && registered_form_holds_tags(*drawn);
}

WriterResult<Unit> PdfDocumentWriter::place_text_layer(ContentState& state, const std::string& key, canvas::Pt x,
                                                       canvas::Pt y, canvas::Pt width, canvas::Pt height) {
    if (!takes_tags(state) || !registered_form_holds_tags(key)) return Unit{};
    state.text_only = true;
    auto placed = place_form(state, key, x, y, width, height, "");
    state.text_only = false;
    return placed;
}

bool PdfDocumentWriter::registered_form_holds_tags(const std::string& key) {
    const auto found = registered_forms_.find(key);
    return found != registered_forms_.end() && form_holds_tags(key, found->second.commands);
}

bool PdfDocumentWriter::form_holds_tags(const std::string& key, std::span<const canvas::CanvasCommand> commands) {
    if (const auto known = forms_holding_tags_.find(key); known != forms_holding_tags_.end()) return known->second;
    // A form that draws itself adds no tags through that reference.
    forms_holding_tags_.emplace(key, false);
    bool holds = false;
    for (const canvas::CanvasCommand& command : commands) {
        if (command.is<canvas::BeginTag>() || command.is<canvas::BeginTagActualText>()) holds = true;
        else if (const auto defined = canvas::form_definition(command))
            holds = form_holds_tags(std::string(defined->resource_id), defined->commands);
        else if (const std::string* drawn = canvas::drawn_form_id(command))
            holds = registered_form_holds_tags(*drawn);
        if (holds) break;
    }
    forms_holding_tags_[key] = holds;
    return holds;
}

void PdfDocumentWriter::count_form_definitions(std::span<const canvas::CanvasCommand> commands) {
    canvas::visit_commands_deep(commands, [&](const canvas::CanvasCommand& command) {
        if (const auto defined = canvas::form_definition(command)) ++form_definitions_[std::string(defined->resource_id)];
    });
}

WriterResult<Unit> PdfDocumentWriter::count_tagged_form_copy(const std::string& key) {
    const std::uint64_t copies = ++tagged_form_copies_[key];
    const auto defined = form_definitions_.find(key);
    const std::uint64_t definitions = defined == form_definitions_.end() ? 1 : std::max<std::uint64_t>(defined->second, 1);
    if (copies <= definitions * kMaxTaggedFormCopiesPerDefinition) return Unit{};
    return make_err(WriterIoError::invalid_input(
        "tagged form \"" + key + "\" is drawn more than " + std::to_string(kMaxTaggedFormCopiesPerDefinition) +
        " times per definition (" + std::to_string(definitions) +
        " defined): each drawing copies its structure, and forms drawing one another multiply the copies"));
}

std::string PdfDocumentWriter::tagged_copy_circumstances(const ContentState& state) const {
    std::string circumstances(1, state.text_only ? 't' : 'p');
    for (const std::uint32_t open : state.open_tags) circumstances += structure_elements_[open].mcid ? 'm' : 'g';
    for (const std::string& key : forms_in_progress_) {
        circumstances += '\0';
        circumstances += key;
    }
    return circumstances;
}

WriterResult<Unit> PdfDocumentWriter::replay_tagged_copy(ContentState& inner, const TaggedCopyRecording& recording,
                                                         std::vector<std::pair<std::size_t, std::size_t>>& names) {
    const bool text_only = inner.text_only;
    std::size_t from = 0;
    for (const TaggedCopyStep& step : recording.steps) {
        inner.content.append(recording.content, from, step.at - from);
        from = step.at;
        switch (step.kind) {
            case TaggedCopyStep::Kind::OpenElement:
                open_structure_element(inner, step.element, step.figure_without_alternative);
                break;
            case TaggedCopyStep::Kind::CloseElement:
                inner.open_tags.pop_back();
                break;
            case TaggedCopyStep::Kind::DrawForm: {
                const auto found = registered_forms_.find(step.form_key);
                QM_VERIFY(found != registered_forms_.end());
                inner.text_only = step.text_only;
                const std::optional<std::string> name = TRY(write_tagged_form(inner, step.form_key, found->second));
                inner.text_only = text_only;
                // The forms in progress are those of the recording, so the form is copied as it was then.
                QM_VERIFY(name.has_value());
                names.emplace_back(inner.content.size(), name->size());
                inner.content += *name;
                from += step.name_size;
                break;
            }
        }
    }
    inner.content.append(recording.content, from);
    return Unit{};
}

WriterResult<std::optional<std::string>> PdfDocumentWriter::write_tagged_form(const ContentState& state,
                                                                             const std::string& key,
                                                                             const RegisteredForm& form) {
    if (forms_in_progress_.contains(key)) return std::optional<std::string>();
    TRY(count_tagged_form_copy(key));
    // Only a form copied before is recorded: most are copied once, and records stay small.
    const bool copied_before = tagged_form_copies_[key] > 1;
    // A form registered since the recordings may change what any of them draws.
    if (tagged_copy_recordings_forms_ != registered_forms_.size()) {
        tagged_copy_recordings_.clear();
        tagged_copy_recordings_forms_ = registered_forms_.size();
    }
    const std::size_t forms_at_start = registered_forms_.size();
    std::string recording_key;
    std::shared_ptr<const TaggedCopyRecording> recorded;
    if (copied_before) {
        recording_key = key + '\0' + tagged_copy_circumstances(state);
        if (const auto found = tagged_copy_recordings_.find(recording_key); found != tagged_copy_recordings_.end())
            recorded = found->second;
    }
    forms_in_progress_.insert(key);
    const std::uint32_t object = next_object_number();
    ContentState inner;
    inner.page_width = form.width;
    inner.page_height = form.height;
    inner.page_index = state.page_index;
    inner.tagged = true;
    inner.open_tags = state.open_tags;
    inner.form_stream = TaggedFormStream{object, next_parent_tree_key_++};
    inner.text_only = state.text_only;
    std::vector<TaggedCopyStep> steps;
    if (recorded == nullptr) inner.copy_steps = &steps;
    // Where the names of the tagged forms drawn are in the content.
    std::vector<std::pair<std::size_t, std::size_t>> names;
    auto written =
        recorded != nullptr ? replay_tagged_copy(inner, *recorded, names) : write_commands(inner, form.commands);
    forms_in_progress_.erase(key);
    if (written.is_err()) return make_err(std::move(written).error());
    stats_.tagged_form_copies = saturating_add(stats_.tagged_form_copies, 1u);
    if (recorded == nullptr) stats_.tagged_form_copies_formatted = saturating_add(stats_.tagged_form_copies_formatted, 1u);
    const auto isolated = isolated_forms_.find(key);
    const std::string prefix = form_content_defaults(options_.cmyk_output()) + (inner.text_only ? "3 Tr\n" : "");
    const std::string stream = prefix + inner.content;
    for (const TaggedCopyStep& step : steps)
        if (step.kind == TaggedCopyStep::Kind::DrawForm) names.emplace_back(step.at, step.name_size);
    for (auto& [at, size] : names) at += prefix.size();
    std::span<const codec::DeflateStretch> known;
    if (recorded != nullptr) known = recorded->stretches;
    std::optional<CompressedCopy> compressed = compress_tagged_copy(stream, names, known);
    TRY(write_encoded_stream_object(object,
                                    form_dictionary(form.width, form.height,
                                                    isolated != isolated_forms_.end() && isolated->second) +
                                        " /StructParents " + std::to_string(inner.form_stream->parent_tree_key),
                                    stream, compressed ? &compressed->stream : nullptr));
    // A copy that registered forms drew with fewer known than a replay would.
    if (copied_before && recorded == nullptr && forms_at_start == registered_forms_.size())
        tagged_copy_recordings_[recording_key] = std::make_shared<const TaggedCopyRecording>(TaggedCopyRecording{
            std::move(inner.content), std::move(steps),
            compressed ? std::move(compressed->stretches) : std::vector<codec::DeflateStretch>()});
    std::string name = "Fm" + std::to_string(next_form_number_++);
    form_xobjects_.emplace_back(name, object);
    return std::optional<std::string>(std::move(name));
}

namespace {

std::string milli_text(canvas::Pt length) { return canvas::format_i64_decimal(canvas::pt_to_milli(length)); }

// What a group raster depends on besides its content and effect: the page, the box and where
// the content lies on the page.
std::string group_raster_key(std::string_view kind, const ContentState& state, const std::string& resource_id,
                             const std::array<canvas::Pt, 4>& box) {
    std::string key = std::string(kind) + ":" + resource_id + ":" + milli_text(state.page_width) + ":" +
                      milli_text(state.page_height);
    for (const canvas::Pt v : box) key += ":" + milli_text(v);
    if (state.origin_x != canvas::Pt{} || state.origin_y != canvas::Pt{})
        key += "@" + milli_text(state.origin_x) + ":" + milli_text(state.origin_y);
    return key;
}


// ":{mode}{composite}{id}" per layer: form ids name their content, so this names the mask.
std::string layers_key(std::span<const canvas::CompiledMaskLayer> layers) {
    std::string key;
    for (const canvas::CompiledMaskLayer& layer : layers)
        key += ":" + std::to_string(static_cast<int>(layer.mode)) + std::to_string(static_cast<int>(layer.composite)) +
               layer.resource_id;
    return key;
}


// A drawing at most a millionth away from the form's own size is unscaled.
bool unscaled(canvas::Pt drawn, canvas::Pt own) {
    const double ratio = canvas::pt_to_f64(own) > 0 ? canvas::pt_to_f64(drawn) / canvas::pt_to_f64(own) : 1.0;
    return std::fabs(ratio - 1.0) <= 1e-6;
}

std::string filter_offset_key(const std::string& key, canvas::Pt dx, canvas::Pt dy) {
    return key + "#filter-offset:" + milli_text(dx) + ":" + milli_text(dy);
}

}  // namespace

WriterResult<std::optional<std::string>> PdfDocumentWriter::write_filter_offset_form(const std::string& key,
                                                                                    canvas::Pt dx, canvas::Pt dy) {
    const auto found = registered_forms_.find(key);
    if (found == registered_forms_.end()) return std::optional<std::string>();
    // Each variant has a key of its own, so a form drawing itself would nest variants without
    // end: while a variant is written its form counts as in progress, and drawing it again
    // inside writes nothing, as for any form that draws itself.
    if (!forms_in_progress_.insert(key).second) return std::optional<std::string>();
    // A copy: writing the variant registers it and may register further forms.
    const RegisteredForm form = found->second;
    const auto isolated = isolated_forms_.find(key);
    auto written = write_form_xobject(filter_offset_key(key, dx, dy), form.width, form.height, form.commands,
                                      isolated != isolated_forms_.end() && isolated->second, {dx, dy});
    forms_in_progress_.erase(key);
    return written;
}

WriterResult<Unit> PdfDocumentWriter::write_draw_form(ContentState& state, const canvas::DrawForm& form) {
    const auto found = registered_forms_.find(form.resource_id);
    if (found != registered_forms_.end() && holds_filtered_form(found->second.commands) &&
        unscaled(form.width, found->second.width) && unscaled(form.height, found->second.height)) {
        const canvas::Pt dx = canvas::pt_add(state.origin_x, form.x), dy = canvas::pt_add(state.origin_y, form.y);
        if (TRY(write_filter_offset_form(form.resource_id, dx, dy)))
            return place_form(state, filter_offset_key(form.resource_id, dx, dy), form.x, form.y, form.width,
                              form.height, "");
    }
    return place_form(state, form.resource_id, form.x, form.y, form.width, form.height, "");
}

RasterContext PdfDocumentWriter::raster_context() const {
    return RasterContext{&registered_forms_, &isolated_forms_, font_registry_.get(), &image_lookup_,
                         options_.shaped_text()};
}

WriterResult<std::optional<std::string>> PdfDocumentWriter::write_image_xobject_once(
    std::string_view key, const std::function<std::optional<ImageXObjectData>()>& encode) {
    if (auto it = image_names_.find(key); it != image_names_.end()) return std::optional<std::string>(it->second);
    std::optional<ImageXObjectData> image = encode();
    if (!image) return std::optional<std::string>();
    return std::optional<std::string>(TRY(write_image_xobject(key, std::move(*image))));
}

void PdfDocumentWriter::draw_group_raster(ContentState& state, const PlacedGroupRaster& raster, canvas::Pt x,
                                          canvas::Pt y) {
    const double pixel = 72.0 / raster.dpi;
    const double x_px = static_cast<double>(canvas::pt_to_f32(canvas::pt_add(raster.x, x))) / pixel;
    const double y_px = static_cast<double>(canvas::pt_to_f32(canvas::pt_add(raster.y, y))) / pixel;
    const double bottom = y_px + raster.height;
    // Among tagged content and outside any element, the picture is an artifact: its text and
    // structure follow in a text layer.
    const bool artifact = takes_tags(state) && state.open_tags.empty() && !state.artifact_open;
    if (artifact) state.content += "/Artifact BMC\n";
    state.content += "q\n";
    if (is_integral_tile_grid(x_px, y_px, raster.width, raster.height)) {
        const double page_height = canvas::pt_to_f32(state.page_height);
        state.content += format_pdf_real(raster.width * pixel, 9) + " 0 0 " + format_pdf_real(raster.height * pixel, 9) +
                         " " + format_pdf_real(x_px * pixel, 9) + " " +
                         format_pdf_real(page_height - pixel * bottom, 9) + " cm\n";
    } else {
        // The raster's pixel grid as user space, y down, then the image on its pixels.
        state.content += factor_text(static_cast<float>(pixel)) + " 0 0 -" + factor_text(static_cast<float>(pixel)) +
                         " 0 " + length_text(state.page_height) + " cm\n" + std::to_string(raster.width) + " 0 0 -" +
                         std::to_string(raster.height) + " " + format_pdf_real(x_px, 9) + " " +
                         format_pdf_real(bottom, 9) + " cm\n";
    }
    state.content += "/" + raster.image + " Do\nQ\n";
    if (artifact) state.content += "EMC\n";
}

WriterResult<const std::optional<PdfDocumentWriter::PlacedGroupRaster>*> PdfDocumentWriter::group_raster(
    const GroupRasterSlot& slot, const GroupRasterKind& kind, std::uint32_t dpi,
    const std::function<GroupRasterResult()>& make) {
    if (auto cached = group_rasters_.find(slot.key); cached != group_rasters_.end()) return &cached->second;
    std::optional<MadeGroupRaster> ahead;
    if (auto found = made_group_rasters_.find(slot.key); found != made_group_rasters_.end()) {
        ahead = std::move(found->second);
        made_group_rasters_.erase(found);
        made_ahead_bytes_ -= encoded_bytes(ahead->image);
    }
    GroupRasterResult made = ahead ? std::move(ahead->made) : make();
    if (made.is_err())
        return make_err(WriterIoError::invalid_data(std::string(kind.failure) + " rasterization failed: " + made.error()));
    std::optional<PlacedGroupRaster> placed;
    if (const std::optional<RasterizedGroup>& raster = made.value()) {
        const std::uint64_t pixels_key = ahead ? ahead->pixels_key : hash_bytes_key(raster->pixels);
        const std::string image_key = std::string(kind.image_prefix) + hex16(pixels_key) + "_" +
                                      std::to_string(raster->width) + "x" + std::to_string(raster->height);
        std::optional<std::string> image = TRY(write_image_xobject_once(image_key, [&] {
            return ahead ? std::move(ahead->image) : encode_image_xobject(raster->width, raster->height, raster->pixels);
        }));
        if (image)
            placed = PlacedGroupRaster{std::move(*image), canvas::pt_sub(raster->x, slot.anchor_x),
                                       canvas::pt_sub(raster->y, slot.anchor_y), raster->width, raster->height, dpi};
    }
    return &group_rasters_.emplace(slot.key, std::move(placed)).first->second;
}

PdfDocumentWriter::GroupRasterSlot PdfDocumentWriter::filtered_raster_slot(const ContentState& state,
                                                                           const canvas::DrawFilteredForm& form,
                                                                           const RegisteredForm& content,
                                                                           std::uint32_t dpi) {
    // The filter as the command prints it, without the box's place and the form's name.
    const std::string filter = hex16(canvas::form_commands_digest(
        {canvas::DrawFilteredForm{{}, {}, form.width, form.height, "", form.filter, form.css_shadow}}));
    const std::int64_t pixel = 72000 / dpi;
    const std::int64_t x = canvas::pt_to_milli(form.x), y = canvas::pt_to_milli(form.y);
    // The area's pixels start at the pixel holding its origin on the page, so a box within two
    // pixels of the area's edge may be cut; such a raster holds only for its own place.
    const std::int64_t margin = 2 * pixel;
    if (x < 0 || y < 0 || x + canvas::pt_to_milli(form.width) + margin > canvas::pt_to_milli(state.page_width) ||
        y + canvas::pt_to_milli(form.height) + margin > canvas::pt_to_milli(state.page_height))
        return {group_raster_key("filtered", state, form.resource_id, {form.x, form.y, form.width, form.height}) + ":" +
                    filter,
                {},
                {}};
    auto digest = form_digests_.find(form.resource_id);
    if (digest == form_digests_.end())
        digest = form_digests_.emplace(form.resource_id, canvas::form_commands_digest(content.commands)).first;
    // The box's phase on the page's pixel grid.
    auto phase = [pixel](std::int64_t milli) { return (milli % pixel + pixel) % pixel; };
    const std::int64_t phase_x = phase(canvas::pt_to_milli(state.origin_x) + x);
    const std::int64_t phase_y = phase(canvas::pt_to_milli(state.origin_y) + y);
    // Blurred below the writer's resolution, half a pixel is an eighth of the blur at most: such a
    // group is drawn from the corner of its pixel, so that boxes of one size share one raster.
    const bool snapped = dpi < kWriterRasterDpi;
    return {hex16(digest->second) + filter + ":" + milli_text(content.width) + ":" + milli_text(content.height) + ":" +
                std::to_string(dpi) + ":" + std::to_string(snapped ? 0 : phase_x) + ":" +
                std::to_string(snapped ? 0 : phase_y),
            canvas::pt_from_milli(x - phase_x), canvas::pt_from_milli(y - phase_y), snapped};
}

GroupRasterRequest PdfDocumentWriter::filtered_group_request(const ContentState& state,
                                                              const canvas::DrawFilteredForm& form,
                                                              const RegisteredForm& content, const GroupRasterSlot& slot,
                                                              std::uint32_t dpi) {
    return GroupRasterRequest{{state.page_width, state.page_height},
                              &content,
                              {slot.snapped ? slot.anchor_x : form.x, slot.snapped ? slot.anchor_y : form.y, form.width,
                               form.height},
                              state.origin_x,
                              state.origin_y,
                              &form.filter,
                              form.css_shadow,
                              {},
                              dpi};
}

std::size_t PdfDocumentWriter::make_resources_ahead(std::span<const canvas::Page> pages,
                                                   std::span<const PageScan> scans, std::size_t first) {
    struct RasterJob {
        std::string key;
        GroupRasterRequest request;
    };
    struct ImageJob {
        std::string key;
        const canvas::DrawImage* command = nullptr;
    };
    const std::size_t lot_size = kResourcesAheadPerWorker * spawn_worker_count();
    std::size_t page = first;
    while (page < pages.size() && made_ahead_bytes_ < kMaxHeldObjectBytes) {
        std::vector<RasterJob> rasters;
        std::vector<ImageJob> images;
        std::set<std::string> queued;
        std::set<std::string, std::less<>> queued_images;
        // An image's source bytes stand for its encoding until it is made: both pass through
        // for a JPEG, and compress alike for the others.
        std::size_t expected_bytes = made_ahead_bytes_;
        // The forms are registered in drawing order; each page defines the forms it draws before them.
        for (; page < pages.size() && expected_bytes < kMaxHeldObjectBytes && images.size() + rasters.size() < lot_size;
             ++page) {
            ContentState state;
            state.page_width = scans[page].info.width;
            state.page_height = scans[page].info.height;
            for (const auto& registration : scans[page].registrations) {
                const auto* index = std::get_if<std::uint32_t>(&registration);
                if (index == nullptr) continue;
                const canvas::CanvasCommand& command = pages[page].commands[*index];
                if (const std::optional<canvas::FormDefinitionView> definition = canvas::form_definition(command)) {
                    register_form(definition->isolated, std::string(definition->resource_id), definition->width,
                                  definition->height, definition->commands);
                    continue;
                }
                // A decode timed in the log is timed where registration does it.
                if (command.kind() == canvas::CommandKind::DrawImage && perf_log_ == nullptr) {
                    const auto& draw = command.get<canvas::DrawImage>();
                    std::string key = draw_image_key(draw);
                    if (image_names_.contains(key) || made_images_.contains(key) || queued_images.contains(key))
                        continue;
                    queued_images.insert(key);
                    images.push_back({std::move(key), &draw});
                    expected_bytes = saturating_add(expected_bytes, image_source_bytes(draw));
                    continue;
                }
                if (command.kind() != canvas::CommandKind::DrawFilteredForm) continue;
                const auto& form = command.get<canvas::DrawFilteredForm>();
                const auto found = registered_forms_.find(form.resource_id);
                QM_VERIFY(found != registered_forms_.end());
                // A raster of forms drawing forms reads the registry as it is when it is made.
                if (draws_forms(found->second.commands)) continue;
                const std::uint32_t dpi = filtered_raster_dpi(form.filter);
                const GroupRasterSlot slot = filtered_raster_slot(state, form, found->second, dpi);
                if (group_rasters_.contains(slot.key) || made_group_rasters_.contains(slot.key) ||
                    !queued.insert(slot.key).second)
                    continue;
                rasters.push_back({slot.key, filtered_group_request(state, form, found->second, slot, dpi)});
            }
        }
        // Images first: one decode often costs more than a raster, and dealt first it ends sooner.
        using Job = std::variant<const ImageJob*, const RasterJob*>;
        std::vector<Job> jobs;
        jobs.reserve(images.size() + rasters.size());
        for (const ImageJob& job : images) jobs.emplace_back(&job);
        for (const RasterJob& job : rasters) jobs.emplace_back(&job);
        using Made = std::variant<EncodedDrawImage, MadeGroupRaster>;
        const auto make = [this](std::uint32_t, const Job& job) -> Made {
            if (const auto* image = std::get_if<const ImageJob*>(&job)) return encode_draw_image(*(*image)->command);
            const RasterJob& raster_job = *std::get<const RasterJob*>(job);
            MadeGroupRaster raster{raster_services_.filtered_group(raster_context(), raster_job.request), std::nullopt,
                                   0};
            if (raster.made.is_ok() && raster.made.value()) {
                RasterizedGroup& pixels = *raster.made.value();
                raster.image = encode_image_xobject(pixels.width, pixels.height, pixels.pixels);
                raster.pixels_key = hash_bytes_key(pixels.pixels);
                // Embedding takes the image and the key; the pixels go here, on the thread that made them.
                ZeroedBytes().swap(pixels.pixels);
            }
            return raster;
        };
        std::vector<Made> made = parallel_map_dealt(std::span<const Job>(jobs), make);
        for (std::size_t i = 0; i < images.size(); ++i) {
            EncodedDrawImage& image = std::get<EncodedDrawImage>(made[i]);
            made_ahead_bytes_ += encoded_bytes(image.image);
            made_images_.emplace(std::move(images[i].key), std::move(image));
        }
        for (std::size_t i = 0; i < rasters.size(); ++i) {
            MadeGroupRaster& raster = std::get<MadeGroupRaster>(made[images.size() + i]);
            made_ahead_bytes_ += encoded_bytes(raster.image);
            made_group_rasters_.emplace(std::move(rasters[i].key), std::move(raster));
        }
    }
    return page;
}

void PdfDocumentWriter::drop_resources_made_ahead() {
    made_group_rasters_.clear();
    made_images_.clear();
    made_ahead_bytes_ = 0;
}

WriterResult<Unit> PdfDocumentWriter::write_filtered_form(ContentState& state, const canvas::DrawFilteredForm& form) {
    const auto found = registered_forms_.find(form.resource_id);
    if (found == registered_forms_.end()) return Unit{};
    if (state.text_only) return place_form(state, form.resource_id, form.x, form.y, form.width, form.height, "");
    if (!raster_services_.filtered_group) {
        // Without a rasteriser the form is drawn as vector content, unfiltered.
        report_known_loss("FILTER_NOT_RASTERIZED", form.resource_id);
        return place_form(state, form.resource_id, form.x, form.y, form.width, form.height, "");
    }
    const std::uint32_t dpi = filtered_raster_dpi(form.filter);
    const GroupRasterSlot slot = filtered_raster_slot(state, form, found->second, dpi);
    const std::optional<PlacedGroupRaster>* raster =
        TRY(group_raster(slot, {"filtered form", "__quillmark_filter_"}, dpi, [&] {
            return raster_services_.filtered_group(raster_context(),
                                                   filtered_group_request(state, form, found->second, slot, dpi));
        }));
    if (*raster) draw_group_raster(state, **raster, slot.anchor_x, slot.anchor_y);
    return place_text_layer(state, form.resource_id, form.x, form.y, form.width, form.height);
}

WriterResult<Unit> PdfDocumentWriter::write_masked_raster(ContentState& state, const canvas::DrawMaskedForm& form,
                                                          const RegisteredForm& content) {
    const GroupRasterSlot slot{
        group_raster_key("filtered-mask", state, form.resource_id, {form.x, form.y, form.width, form.height}) +
            layers_key(form.layers),
        {},
        {}};
    const std::optional<PlacedGroupRaster>* raster =
        TRY(group_raster(slot, {"filtered masked form", "__quillmark_filtered_mask_"}, kWriterRasterDpi, [&] {
            const GroupRasterRequest request{{state.page_width, state.page_height},
                                             &content,
                                             {form.x, form.y, form.width, form.height},
                                             state.origin_x,
                                             state.origin_y,
                                             nullptr,
                                             false,
                                             form.layers};
            return raster_services_.masked_group(raster_context(), request);
        }));
    if (*raster) draw_group_raster(state, **raster, {}, {});
    return place_text_layer(state, form.resource_id, form.x, form.y, form.width, form.height);
}

namespace {

// What the commands leave in effect for an image placed after them: the transform (the page
// matrix of the content, y down) and whether an opacity or a blend mode was set.
struct PlacementState {
    canvas::AffineMatrix transform;
    bool transformed = false;
    bool opacity_set = false;
    bool blend_set = false;
};

PlacementState placement_after(std::span<const canvas::CanvasCommand> commands, canvas::Pt page_height) {
    using canvas::CommandKind;
    std::vector<PlacementState> levels{PlacementState{}};
    for (const canvas::CanvasCommand& command : commands) {
        switch (command.kind()) {
            case CommandKind::SaveState: levels.push_back(levels.back()); break;
            case CommandKind::RestoreState:
                if (levels.size() > 1) levels.pop_back();
                break;
            case CommandKind::Translate: case CommandKind::CssTransformOrigin: case CommandKind::Scale:
            case CommandKind::Rotate: case CommandKind::ConcatMatrix:
                levels.back().transform = canvas::matrix_then(*canvas::css_transform_to_matrix(command, page_height),
                                                              levels.back().transform);
                levels.back().transformed = true;
                break;
            case CommandKind::SetOpacity: levels.back().opacity_set = true; break;
            case CommandKind::SetBlendMode: levels.back().blend_set = true; break;
            default: break;
        }
    }
    return levels.back();
}

// The smallest rectangle holding the rectangle mapped by m.
canvas::Rect mapped_bounds(const canvas::AffineMatrix& m, const canvas::Rect& r) {
    const float x0 = canvas::pt_to_f32(r.x), y0 = canvas::pt_to_f32(r.y);
    const float x1 = x0 + canvas::pt_to_f32(r.width), y1 = y0 + canvas::pt_to_f32(r.height);
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}}) {
        const float px = m.a * x + m.c * y + m.e, py = m.b * x + m.d * y + m.f;
        left = std::fmin(left, px), right = std::fmax(right, px);
        top = std::fmin(top, py), bottom = std::fmax(bottom, py);
    }
    const canvas::Pt x = canvas::pt_from_f32(std::floor(left)), y = canvas::pt_from_f32(std::floor(top));
    return canvas::Rect{x, y, canvas::pt_sub(canvas::pt_from_f32(std::ceil(right)), x),
                        canvas::pt_sub(canvas::pt_from_f32(std::ceil(bottom)), y)};
}

// The cm operator that undoes a content's page matrix, given the inverse m of that matrix (both
// y down), in the y-up frame of a content of the given height.
std::string undo_transform_cm(const canvas::AffineMatrix& m, canvas::Pt page_height) {
    const double h = canvas::pt_to_f64(page_height);
    // Adding zero writes a negative zero as 0.
    auto n = [](double v) { return format_pdf_real(v + 0.0, 9); };
    return n(m.a) + " " + n(-m.b) + " " + n(-m.c) + " " + n(m.d) + " " + n(m.c * h + m.e) + " " +
           n(h - m.d * h - m.f) + " cm\n";
}

// The clip to a backdrop filter's region: its rectangle, the corners rounded by quarter circles
// of one cubic each (the same outline the rasteriser fills).
std::string backdrop_region_clip(const canvas::ApplyBackdropFilter& backdrop, canvas::Pt page_height) {
    const double w = canvas::pt_to_f64(backdrop.width), h = canvas::pt_to_f64(backdrop.height);
    const double left = canvas::pt_to_f64(backdrop.x);
    const double bottom = canvas::pt_to_f64(page_height) - canvas::pt_to_f64(backdrop.y) - h;
    const double r = std::clamp(canvas::pt_to_f64(backdrop.radius), 0.0, std::min(w, h) / 2);
    auto n = [](double v) { return format_pdf_real(v, 3); };
    if (!(r > 0)) return n(left) + " " + n(bottom) + " " + n(w) + " " + n(h) + " re\nW\nn\n";
    const double k = 0.5522848 * r, right = left + w, top = bottom + h;
    auto curve = [&](double x1, double y1, double x2, double y2, double x, double y) {
        return n(x1) + " " + n(y1) + " " + n(x2) + " " + n(y2) + " " + n(x) + " " + n(y) + " c\n";
    };
    return n(left + r) + " " + n(bottom) + " m\n" + n(right - r) + " " + n(bottom) + " l\n" +
           curve(right - r + k, bottom, right, bottom + r - k, right, bottom + r) + n(right) + " " + n(top - r) +
           " l\n" + curve(right, top - r + k, right - r + k, top, right - r, top) + n(left + r) + " " + n(top) +
           " l\n" + curve(left + r - k, top, left, top - r + k, left, top - r) + n(left) + " " + n(bottom + r) +
           " l\n" + curve(left, bottom + r - k, left + r - k, bottom, left + r, bottom) + "h\nW\nn\n";
}

}  // namespace

WriterResult<Unit> PdfDocumentWriter::write_backdrop_filter(ContentState& state,
                                                            const std::vector<canvas::CanvasCommand>& commands,
                                                            std::size_t index) {
    const auto& backdrop = commands[index].get<canvas::ApplyBackdropFilter>();
    if (state.text_only || canvas::filter_is_identity(backdrop.filter)) return Unit{};
    if (!(backdrop.width > canvas::Pt{}) || !(backdrop.height > canvas::Pt{})) return Unit{};
    if (!raster_services_.backdrop) {
        // PDF has no backdrop filter: without a raster of what lies behind, nothing is filtered.
        report_known_loss("BACKDROP_FILTER_NOT_RASTERIZED", "backdrop-filter");
        return Unit{};
    }
    const PlacementState placement =
        placement_after(std::span<const canvas::CanvasCommand>(commands.data(), index), state.page_height);
    // The image is placed on the content's own pixels: under a transform through its inverse.
    std::optional<canvas::AffineMatrix> undo;
    if (placement.transformed) {
        undo = canvas::matrix_inverse(placement.transform);
        // A region squashed to nothing filters no pixel.
        if (!undo) return Unit{};
    }
    // The area as painted up to and with the filter, over the filter's region; drop shadows fall
    // beside the region, so then the raster reaches as far as they do and is not clipped.
    canvas::Pt reach;
    for (const canvas::FilterDropShadowSpec& shadow : backdrop.filter.drop_shadows)
        reach = canvas::pt_max(reach, canvas::pt_add(canvas::pt_max(canvas::pt_abs(shadow.offset_x),
                                                                    canvas::pt_abs(shadow.offset_y)),
                                                     canvas::pt_mul_int(canvas::pt_max(shadow.blur_radius, {}), 3)));
    canvas::Rect window{canvas::pt_sub(backdrop.x, reach), canvas::pt_sub(backdrop.y, reach),
                        canvas::pt_add(backdrop.width, canvas::pt_mul_int(reach, 2)),
                        canvas::pt_add(backdrop.height, canvas::pt_mul_int(reach, 2))};
    if (placement.transformed) window = mapped_bounds(placement.transform, window);
    const RegisteredForm painted{state.page_width, state.page_height,
                                 std::vector<canvas::CanvasCommand>(commands.begin(), commands.begin() + index + 1)};
    const std::uint32_t dpi = filtered_raster_dpi(backdrop.filter);
    const GroupRasterSlot slot{
        group_raster_key("backdrop", state, hex16(canvas::form_commands_digest(painted.commands)),
                         {window.x, window.y, window.width, window.height}) +
            ":" + std::to_string(dpi),
        {},
        {}};
    const std::optional<PlacedGroupRaster>* raster = TRY(group_raster(slot, {"backdrop", "__quillmark_backdrop_"}, dpi, [&] {
        const GroupRasterRequest request{{state.page_width, state.page_height},
                                         &painted,
                                         window,
                                         state.origin_x,
                                         state.origin_y,
                                         &backdrop.filter,
                                         false,
                                         {},
                                         dpi};
        return raster_services_.backdrop(raster_context(), request);
    }));
    if (!*raster) return Unit{};
    // The raster holds the filtered pixels as written back: whole, not faded or blended again.
    const bool clipped = backdrop.filter.drop_shadows.empty();
    const bool own_state = clipped || undo || placement.opacity_set || placement.blend_set;
    if (own_state) state.content += "q\n";
    if (clipped) state.content += backdrop_region_clip(backdrop, state.page_height);
    if (placement.opacity_set) state.content += "/" + TRY(opacity_ext_gstate(1000, 1000)) + " gs\n";
    if (placement.blend_set) state.content += "/" + TRY(blend_ext_gstate(canvas::BlendMode::Normal)) + " gs\n";
    if (undo) state.content += undo_transform_cm(*undo, state.page_height);
    draw_group_raster(state, **raster, {}, {});
    if (own_state) state.content += "Q\n";
    return Unit{};
}

WriterResult<std::optional<std::string>> PdfDocumentWriter::raster_soft_mask(const canvas::DrawMaskedForm& form,
                                                                            const RegisteredForm& content) {
    const std::string key = "raster:" + milli_text(content.width) + ":" + milli_text(content.height) + ":" +
                            milli_text(form.width) + ":" + milli_text(form.height) + layers_key(form.layers);
    if (auto it = soft_mask_ext_gstates_.find(key); it != soft_mask_ext_gstates_.end())
        return std::optional<std::string>(it->second);
    auto cached = mask_coverages_.find(key);
    if (cached == mask_coverages_.end())
        cached = mask_coverages_
                     .emplace(key, raster_services_.mask_image(raster_context(), form.layers, {form.width, form.height}))
                     .first;
    if (!cached->second) return std::optional<std::string>();
    const MaskImage coverage = *cached->second;
    return coverage_soft_mask_ext_gstate(key, coverage, content.width, content.height);
}

WriterResult<Unit> PdfDocumentWriter::write_masked_form(ContentState& state, const canvas::DrawMaskedForm& form) {
    auto found = registered_forms_.find(form.resource_id);
    if (found == registered_forms_.end()) return Unit{};
    // Forms are never removed, so the reference outlives the writing below.
    const RegisteredForm& content = found->second;
    for (const canvas::CompiledMaskLayer& layer : form.layers)
        if (!registered_forms_.contains(layer.resource_id)) return Unit{};
    if (state.text_only) return place_form(state, form.resource_id, form.x, form.y, form.width, form.height, "");
    if (raster_services_.masked_group && holds_filtered_form(content.commands))
        return write_masked_raster(state, form, content);
    std::string soft_mask;
    if (form.layers.size() == 1 && form.layers[0].mode != canvas::MaskMode::Luminance) {
        const RegisteredForm& layer = registered_forms_.at(form.layers[0].resource_id);
        if (auto rewritten = vector_mask_commands(layer.commands)) {
            std::string key = "vector:" + milli_text(content.width) + ":" + milli_text(content.height) + ":" +
                              milli_text(form.width) + ":" + milli_text(form.height) + ":" + form.layers[0].resource_id;
            soft_mask = TRY(vector_soft_mask_ext_gstate(key, *rewritten, layer.width, layer.height, content.width,
                                                        content.height))
                            .value_or("");
        }
    }
    if (soft_mask.empty() && raster_services_.mask_image) {
        const std::optional<std::string> coverage = TRY(raster_soft_mask(form, content));
        // A mask that hides everything hides the form.
        if (!coverage) return Unit{};
        soft_mask = *coverage;
    }
    // Without a rasteriser the form is drawn unmasked.
    if (soft_mask.empty()) report_known_loss("MASK_NOT_RASTERIZED", form.resource_id);
    return place_form(state, form.resource_id, form.x, form.y, form.width, form.height, soft_mask);
}

WriterResult<std::optional<std::string>> PdfDocumentWriter::vector_soft_mask_ext_gstate(
    const std::string& key, const std::vector<canvas::CanvasCommand>& commands, canvas::Pt layer_width,
    canvas::Pt layer_height, canvas::Pt target_width, canvas::Pt target_height) {
    if (auto it = soft_mask_ext_gstates_.find(key); it != soft_mask_ext_gstates_.end())
        return std::optional<std::string>(it->second);
    const canvas::Pt zero{};
    if (layer_width <= zero || layer_height <= zero || target_width <= zero || target_height <= zero)
        return std::optional<std::string>();
    std::string content = TRY(write_page_content(commands, {layer_width, layer_height}, false, 0, {}, nullptr));
    const float zx = canvas::pt_to_f32(target_width) / canvas::pt_to_f32(layer_width);
    const float zy = canvas::pt_to_f32(target_height) / canvas::pt_to_f32(layer_height);
    if (std::fabs(zx - 1.0f) > 1e-6f || std::fabs(zy - 1.0f) > 1e-6f)
        content = "q\n" + factor_text(zx) + " 0 0 " + factor_text(zy) + " 0 0 cm\n" + content + "Q\n";
    const std::uint32_t group = next_object_number();
    TRY(write_stream_object(group,
                            "/Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 " + length_text(target_width) + " " +
                                length_text(target_height) +
                                "] /Resources 3 0 R /Group << /S /Transparency /CS /DeviceRGB /I true /K false >>",
                            content));
    return std::optional<std::string>(TRY(luminosity_soft_mask(key, group, "[0 0 0]")));
}

WriterResult<std::optional<std::string>> PdfDocumentWriter::coverage_soft_mask_ext_gstate(const std::string& key,
                                                                                         const MaskImage& coverage,
                                                                                         canvas::Pt target_width,
                                                                                         canvas::Pt target_height) {
    if (auto it = soft_mask_ext_gstates_.find(key); it != soft_mask_ext_gstates_.end())
        return std::optional<std::string>(it->second);
    const std::string image_key = "__quillmark_mask_coverage_" + hex16(hash_bytes_key(coverage.values)) + "_" +
                                  std::to_string(coverage.width) + "x" + std::to_string(coverage.height);
    const std::optional<std::string> image_name = TRY(write_image_xobject_once(
        image_key, [&] { return encode_gray_image_xobject(coverage.width, coverage.height, coverage.values); }));
    if (!image_name) return std::optional<std::string>();
    const auto image_object = std::find_if(image_xobjects_.begin(), image_xobjects_.end(),
                                           [&](const auto& entry) { return entry.first == *image_name; });
    if (image_object == image_xobjects_.end()) return std::optional<std::string>();
    // The coverage covers the form's whole box, whatever its pixel size.
    const std::uint32_t group = next_object_number();
    TRY(write_stream_object(group,
                            "/Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 " + length_text(target_width) + " " +
                                length_text(target_height) + "] /Resources << /XObject << /" + *image_name + " " +
                                std::to_string(image_object->second) +
                                " 0 R >> >> /Group << /S /Transparency /CS /DeviceGray /I true /K false >>",
                            "q\n" + length_text(target_width) + " 0 0 " + length_text(target_height) + " 0 0 cm\n/" +
                                *image_name + " Do\nQ\n"));
    return std::optional<std::string>(TRY(luminosity_soft_mask(key, group, "[0]")));
}

WriterResult<std::string> PdfDocumentWriter::luminosity_soft_mask(const std::string& key, std::uint32_t group,
                                                                  std::string_view backdrop) {
    const std::uint32_t object = next_object_number();
    std::string name = "GS" + std::to_string(next_extgstate_number_++);
    TRY(write_object(object, "<< /Type /ExtGState /SMask << /S /Luminosity /G " + std::to_string(group) + " 0 R /BC " +
                                 std::string(backdrop) + " >> /AIS false >>"));
    ext_gstates_.emplace_back(name, object);
    soft_mask_ext_gstates_.emplace(key, name);
    return name;
}

// ---- shadings -------------------------------------------------------------------------------

WriterResult<Unit> PdfDocumentWriter::write_shading_fill(ContentState& state, const canvas::Shading& shading) {
    if (const auto* conic = std::get_if<canvas::Shading::Conic>(&shading.value)) return write_conic_fan(state, *conic);
    const std::uint64_t key = hash_paint_key(shading, state.page_height);
    std::string name;
    std::string mask;
    if (auto it = shading_names_.find(key); it != shading_names_.end()) {
        name = it->second;
        if (auto m = shading_mask_ext_gstates_.find(key); m != shading_mask_ext_gstates_.end()) mask = m->second;
    } else {
        name = "Sh" + std::to_string(shading_counter_++);
        bool transparent = false;
        for (const canvas::ShadingStop& stop : shading_stops(shading)) transparent = transparent || stop.alpha < kOpaqueAlpha;
        const bool cmyk = options_.cmyk_output();
        auto write_objects = [&](const canvas::Shading& colour, bool in_cmyk) -> WriterResult<std::uint32_t> {
            const std::uint32_t first = next_object_number_;
            GradientShadingObjects objects = write_gradient_shading(colour, first, state.page_height, in_cmyk);
            reserve_object_numbers(objects.next_free - first);
            for (std::size_t i = 0; i < objects.bodies.size(); ++i)
                TRY(write_object(first + static_cast<std::uint32_t>(i), objects.bodies[i]));
            return objects.shading_object;
        };
        const std::uint32_t object =
            TRY(write_objects(transparent ? gradient_stops_premultiplied(shading) : shading, cmyk));
        shadings_.emplace_back(name, object);
        shading_names_.emplace(key, name);
        if (transparent) {
            const std::uint32_t mask_shading = TRY(write_objects(gradient_alpha_as_gray(shading), false));
            const std::uint32_t form = next_object_number();
            TRY(write_raw_stream_object(form,
                                        "/Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 " +
                                            length_text(page_size_.width) + " " + length_text(state.page_height) +
                                            "] /Resources << /Shading << /MaskSh " + std::to_string(mask_shading) +
                                            " 0 R >> >> /Group << /S /Transparency /CS /DeviceRGB /I true /K false >>",
                                        "/MaskSh sh\n"));
            const std::uint32_t gstate = reserve_object_numbers(1);
            mask = "GS" + std::to_string(next_extgstate_number_++);
            TRY(write_object(gstate, "<< /Type /ExtGState /SMask << /S /Luminosity /G " + std::to_string(form) +
                                         " 0 R /BC [0 0 0] >> /AIS false >>"));
            ext_gstates_.emplace_back(mask, gstate);
            shading_mask_ext_gstates_.emplace(key, mask);
        }
    }
    state.content += mask.empty() ? "/" + name + " sh\n" : "q\n/" + mask + " gs\n/" + name + " sh\nQ\n";
    return Unit{};
}

WriterResult<Unit> PdfDocumentWriter::write_conic_fan(ContentState& state, const canvas::Shading::Conic& conic) {
    const std::vector<canvas::ShadingStop>& stops = conic.stops;
    if (stops.size() < 2 || !(conic.radius > 0.0f)) return Unit{};
    const float cy = static_cast<float>(canvas::pt_to_f64(state.page_height)) - conic.center_y;
    const float cx = conic.center_x;
    const float radius = 4.0f * conic.radius;
    const bool cmyk = options_.cmyk_output();
    auto point = [&](float t) {
        const float theta = (conic.start_angle_deg + 360.0f * t) * kDegToRad;
        return factor_text(cx + radius * std::sin(theta)) + " " + factor_text(cy + radius * std::cos(theta));
    };
    const std::string centre = factor_text(cx) + " " + factor_text(cy);
    std::string& out = state.content;
    out += "q\n";
    if (conic.hard_stops) {
        for (std::size_t i = 1; i < stops.size(); ++i) {
            const float o0 = stops[i - 1].offset, o1 = stops[i].offset, a0 = stops[i - 1].alpha;
            if (!(o1 - o0 > 0.000001f) || !(a0 > 0.000001f)) continue;
            const float start = o0 > 0.0f ? o0 + 0.00001f : 0.0f;
            const float end = o1 < 1.0f ? o1 + 0.00001f : 1.0f;
            if (!(end - start > 0.0000001f)) continue;
            // Offsets beyond 0..1 change nothing visible; clamping them bounds the points per band.
            const float span = std::min(o1, 1.0f) - std::max(o0, 0.0f);
            const int k = std::max(1, static_cast<int>(std::ceil(8.0f * std::clamp(span, 0.0f, 1.0f))));
            const std::string gs = TRY(opacity_ext_gstate(alpha_per_mille(a0), alpha_per_mille(a0)));
            out += format_fill_color(stops[i - 1].color, cmyk) + "/" + gs + " gs\n" + centre + " m\n";
            for (int j = 0; j <= k; ++j) out += point(start + static_cast<float>(j) * (end - start) / static_cast<float>(k)) + " l\n";
            out += "h\nf\n";
        }
    } else {
        const float wedges = round_half_away(static_cast<float>(M_PI) * conic.radius);
        const int n = static_cast<int>(std::clamp(wedges, 128.0f, 720.0f));
        for (int i = 0; i < n; ++i) {
            const float fi = static_cast<float>(i), fn = static_cast<float>(n);
            const float t0 = fi / fn - 0.4f / fn, t1 = (fi + 1.0f) / fn + 0.4f / fn;
            const float tm = std::min(((fi + 1.0f) / fn + fi / fn) / 2.0f, 1.0f);
            canvas::Color color = stops.back().color;
            float alpha = stops.back().alpha;
            if (tm <= stops.front().offset) {
                color = stops.front().color;
                alpha = stops.front().alpha;
            } else {
                for (std::size_t s = 1; s < stops.size(); ++s) {
                    if (stops[s].offset < tm) continue;
                    const canvas::ShadingStop& a = stops[s - 1];
                    const canvas::ShadingStop& b = stops[s];
                    const float span = b.offset - a.offset;
                    const float t = span > 0.000001f ? std::clamp((tm - a.offset) / span, 0.0f, 1.0f) : 1.0f;
                    color = {a.color.r + (b.color.r - a.color.r) * t, a.color.g + (b.color.g - a.color.g) * t,
                             a.color.b + (b.color.b - a.color.b) * t};
                    alpha = a.alpha + (b.alpha - a.alpha) * t;
                    break;
                }
            }
            if (!(t1 - t0 > 0.0000001f) || !(alpha > 0.000001f)) continue;
            const std::string gs = TRY(opacity_ext_gstate(alpha_per_mille(alpha), alpha_per_mille(alpha)));
            out += format_fill_color(color, cmyk) + "/" + gs + " gs\n" + centre + " m\n" + point(t0) + " l\n" +
                   point(t1) + " l\nh\nf\n";
        }
    }
    out += "Q\n";
    return Unit{};
}

}  // namespace qm::pdf
