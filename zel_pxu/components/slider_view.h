#pragma once

#include "core/pxu_input_props.h"
#include "core/pxu_slider_model.h"
#include "widgets/pxu_input_view.h"

class QLabel;
class QSlider;

namespace pxu {

struct ZelPxuState;

// The slider component: writes its value at each change and, once moved,
// in every save pass of its form too (a failed send does not lose it); with
// "submitOnChange" it submits the form when the user lets go.
class PxuSliderView : public PxuInputView
{
    Q_OBJECT
public:
    PxuSliderView(ZelPxuState &state, const ZelPxuParent &parent,
                  std::shared_ptr<SliderProps> props, QWidget *widgetParent = nullptr);

    double value() const { return m_value; }
    bool moved() const { return m_moved; }
    const PxuSliderModel &model() const { return m_model; }
    QSlider *slider() const { return m_slider; }
    QLabel *bubble() const { return m_bubble; }
    QLabel *minLabel() const { return m_minLabel; }
    QLabel *maxLabel() const { return m_maxLabel; }
    Json currentValue() const override;

    // The resolution of a continuous slider.
    static constexpr int kContinuousSteps = 1000;

protected:
    std::optional<QString> check() const override { return std::nullopt; }
    void refreshMessages() override {}
    bool savesNow() const override { return m_moved; }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void changed(int position);
    void letGo();
    void placeBubble();

    std::shared_ptr<SliderProps> m_slide;
    PxuSliderModel m_model;
    double m_value;
    bool m_moved = false;
    QSlider *m_slider;
    QLabel *m_bubble;
    QLabel *m_minLabel;
    QLabel *m_maxLabel;
};

} // namespace pxu
