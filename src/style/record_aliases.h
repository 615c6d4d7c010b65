#pragma once
// Names for the composite field types of the style records, and the non-trivial initial values
// of the computed record, so that both pass through the property table's macro arguments.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "style/computed_types.h"
#include "style/cow.h"
#include "style/slot_types.h"
#include "style/value_types.h"

namespace qm::style {

using LengthSides = std::array<CssLength, 4>;  // top, right, bottom, left
using LengthPair = std::array<CssLength, 2>;   // horizontal, vertical
// Horizontal radii of the top-left, top-right, bottom-right and bottom-left corners, then the
// vertical radii in the same order.
using CornerRadiusLengths = std::array<CssLength, 8>;
using BorderStyleSides = std::array<BorderStyle, 4>;
using SideAlphas = std::array<float, 4>;
using SideTexts = std::array<std::optional<std::string>, 4>;
using ScaledSideTexts = std::array<std::optional<ScaledRawText>, 4>;  // top, right, bottom, left

using ByteList = std::vector<std::uint8_t>;
using NameList = std::vector<std::string>;
using SharedStringList = std::vector<SharedString>;
using ImageList = std::vector<CssImage>;
using BackgroundSizeList = std::vector<BackgroundSize>;
using BackgroundPositionList = std::vector<BackgroundPosition>;
using PositionComponentList = std::vector<PositionComponent>;
using BackgroundRepeatList = std::vector<BackgroundRepeat>;
using ShadowList = std::vector<CssShadow>;
using TrackList = std::vector<GridTrackSize>;
using CounterList = std::vector<CounterEntry>;
using QuotePairList = std::vector<QuotePair>;
using ContentItemList = std::vector<ContentItem>;
using StringSetList = std::vector<StringSetEntry>;
using BorderDeclarationList = std::vector<BorderDeclaration>;
using CornerRadiusDeclarationList = std::vector<CornerRadiusDeclaration>;
using HeldDeclarationList = std::vector<HeldDeclaration>;
using SvgPaintDeclarationList = std::vector<SvgPaintDeclaration>;

// A custom-property map, keyed by the ASCII-lower-cased name with its leading "--": the maps
// that the var() resolvers of css/ read.
template <typename V>
using CustomMap = css::CustomPropertyMap<V>;

// One point as an I32F32 factor.
inline constexpr I32F32 kUnitFactor{std::int64_t{1} << 32};
inline constexpr ZIndexValue kAutoZIndex{0, 0};
inline constexpr PageValue kAutoPage{0, 0};
inline constexpr BorderStyleSides kNoBorderStyles{BorderStyle::None, BorderStyle::None,
                                                  BorderStyle::None, BorderStyle::None};
inline constexpr SideAlphas kOpaqueSides{1.0f, 1.0f, 1.0f, 1.0f};

// The initial outline width, 1.5 pt.
inline constexpr std::int64_t kInitialOutlineWidthRaw = std::int64_t{3} << 31;

CssLength zero_length();
LengthSides zero_sides();
// `medium` on every side: a side whose style shows a border has it unless a width is given.
LengthSides initial_border_widths();
LengthPair zero_pair();
CornerRadiusLengths zero_radii();
CssLength initial_outline_width();
// 50% 50%.
BackgroundPosition centered_position();
// The shared "Helvetica", and the one-family list of it. Every record starts with the same
// storage; the first write to a record's list gives that record its own.
SharedString default_font_name();
Cow<SharedStringList> initial_font_families();
// The face cache of the initial family list: one empty slot, no resolved face.
Cow<FontFaceCache> initial_font_face_cache();
// The initial quotes list in shared storage.
Cow<QuotePairList> shared_initial_quotes();

}  // namespace qm::style
