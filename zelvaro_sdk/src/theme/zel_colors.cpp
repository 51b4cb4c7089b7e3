/*
 * Reaches the colour tokens by number and blends palettes and ramps step by step. The numbered
 * lookups count from 1 and go through arrays of member pointers, so the order of those arrays is
 * what gives a position its meaning. Blending walks the same step array, which keeps lookup and
 * blend in agreement.
 */
#include "zel_colors.h"

#include "zel_colors_tables.h"

namespace zel {

namespace {
// Must list each step once, in declaration order: a step left out would stay at the default 0 in a
// blended palette.
constexpr std::array<ZelColor ZelStatusColors::*, ZelStatusColors::kSize> kStepFields{
    &ZelStatusColors::subtle,       &ZelStatusColors::subtleHover,
    &ZelStatusColors::container,    &ZelStatusColors::containerStrong,
    &ZelStatusColors::border,       &ZelStatusColors::accent,
    &ZelStatusColors::fill,         &ZelStatusColors::fillHover,
    &ZelStatusColors::fillPressed,  &ZelStatusColors::onFill,
    &ZelStatusColors::solid,        &ZelStatusColors::solidHover,
    &ZelStatusColors::solidPressed, &ZelStatusColors::text,
    &ZelStatusColors::textStrong};
} // namespace

ZelColor ZelStatusColors::at(int position) const
{
    // Position 0 becomes -1, a huge unsigned index, so at() throws std::out_of_range just as it
    // does for 16.
    return this->*kStepFields.at(position - 1);
}

ZelStatusColors ZelStatusColors::lerp(const ZelStatusColors &a, const ZelStatusColors &b, double t)
{
    ZelStatusColors out;
    for (auto field : kStepFields)
        out.*field = ZelColor::lerp(a.*field, b.*field, t);
    return out;
}

ZelScale ZelScale::lerp(const ZelScale &a, const ZelScale &b, double t)
{
    ZelScale out;
    for (size_t i = 0; i < out.steps.size(); ++i)
        out.steps[i] = ZelColor::lerp(a.steps[i], b.steps[i], t);
    return out;
}

ZelColor ZelColors::color(int position) const
{
    return this->*kZelColorFields.at(position - 1);
}

const ZelStatusColors &ZelColors::palette(int position) const
{
    return this->*kZelPaletteFields.at(position - 1);
}

const ZelScale &ZelColors::scale(int position) const
{
    return this->*kZelScaleFields.at(position - 1);
}

const ZelColors &ZelColors::light()
{
    return kZelColorsLight;
}

const ZelColors &ZelColors::dark()
{
    return kZelColorsDark;
}

} // namespace zel
