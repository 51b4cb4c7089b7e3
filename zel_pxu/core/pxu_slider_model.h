#pragma once

#include "core/pxu_input_props.h"

#include <QString>

namespace pxu {

// The slider's numbers made safe for a view: bounds in order, steps bounded,
// labels and the written text.
class PxuSliderModel
{
public:
    explicit PxuSliderModel(const SliderProps &props);

    double min() const { return m_min; }
    double max() const { return m_max; }
    // 0 when the slider is continuous.
    int divisions() const { return m_divisions; }
    bool dots() const { return m_dots; }
    // The start value: the schema's value clamped to the bounds; a
    // non-finite value starts at the minimum.
    double startValue() const { return m_start; }

    // The value nearest to v that the slider can hold (snapped to the steps).
    double snap(double v) const;
    // The position of a value from 0 to 1, and back.
    double fraction(double v) const;
    double valueAt(double fraction) const;

    // The label of a number: one decimal when the step has a fraction, else
    // the whole part cut toward zero; then a blank and the measure if any.
    QString label(double v) const;
    // The text written into the form: the shortest decimal with a fraction.
    static QString valueText(double v);

    static constexpr int kMaxDivisions = 1000;

private:
    double m_min = 0;
    double m_max = 100;
    double m_step = 1;
    int m_divisions = 0;
    bool m_dots = false;
    double m_start = 0;
    QString m_measure;
};

} // namespace pxu
