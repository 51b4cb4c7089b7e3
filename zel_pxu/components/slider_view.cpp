/*
 * Shows a value as a horizontal slider: the slider works in whole positions, and the model turns
 * them into values and back. The constructor starts from a kept value if there is one and places
 * the thumb before it connects any signal, so building writes nothing. From then on each change of
 * position runs through changed(), which stores the value, keeps it for a rebuilt view and writes
 * it out. Releases seen by the event filter queue letGo(), which submits the form when the props
 * ask for it.
 */
#include "components/slider_view.h"

#include "components/pxu_components.h"
#include "widgets/pxu_actions.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProxyStyle>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <cmath>

namespace pxu {

namespace {
// A click on the groove moves the thumb there, as a touch slider does.
class JumpStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override
    {
        // Without this answer the base style decides, and many styles only step by a page toward
        // the click.
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

class SliderBuilder : public PxuWidgetBuilder
{
public:
    std::shared_ptr<PropsBase> props(const Json &map) const override
    {
        return readSliderProps(map);
    }
    QWidget *build(ZelPxuState &state, const ZelPxuParent &parent,
                   const std::shared_ptr<PropsBase> &base) const override
    {
        // The unchecked cast relies on base being the object that props() returned.
        return new PxuSliderView(state, parent, std::static_pointer_cast<SliderProps>(base));
    }
};

QLabel *small(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}
} // namespace

// The base class gets its own share of props before the pointer is moved into m_slide. The model
// reads *m_slide and the start value reads the model, so these three members must stay declared in
// this order.
PxuSliderView::PxuSliderView(ZelPxuState &state, const ZelPxuParent &parent,
                             std::shared_ptr<SliderProps> props, QWidget *widgetParent)
    : PxuInputView(state, parent, props, widgetParent)
    , m_slide(std::move(props))
    , m_model(*m_slide)
    , m_value(m_model.startValue())
{
    setObjectName(QStringLiteral("pxu_slider"));
    if (const Json *held = kept(); held && held->is_object()) {
        // Snapping again fits the kept value to the present model, whose props may have changed.
        // Restoring m_moved as well keeps the value in later save passes.
        m_value = m_model.snap(held->value("value", m_value));
        m_moved = held->value("moved", false);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 0); // room for the bubble
    layout->setSpacing(4);
    if (!m_slide->title.isEmpty()) {
        auto *title = new QLabel(m_slide->title, this);
        title->setTextFormat(Qt::PlainText);
        layout->addWidget(title);
    }
    auto *row = new QHBoxLayout;
    m_minLabel = small(m_model.label(m_model.min()), this);
    m_maxLabel = small(m_model.label(m_model.max()), this);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("pxu_slider_control"));
    m_slider->setAccessibleName(m_slide->title);
    // The proxy is given a style name and not the style itself, because it takes ownership of a
    // style passed to it. setStyle() takes no ownership, so the slider is made its parent.
    auto *style = new JumpStyle(m_slider->style()->name());
    style->setParent(m_slider);
    m_slider->setStyle(style);
    const int steps = m_model.divisions() > 0 ? m_model.divisions() : kContinuousSteps;
    m_slider->setRange(0, steps);
    m_slider->setSingleStep(1);
    // 1000 positions give a page of 100; with 4 divisions, 4 / 10 is 0 and the page is raised to
    // 1.
    m_slider->setPageStep(std::max(1, steps / 10));
    if (m_model.dots()) {
        m_slider->setTickPosition(QSlider::TicksBelow);
        m_slider->setTickInterval(1);
    }
    // A fraction of 0.25 becomes position 1 with 4 divisions and 250 on a continuous slider. This
    // must come before the connections below, or changed() would mark an untouched slider as
    // moved.
    m_slider->setValue(int(std::lround(m_model.fraction(m_value) * steps)));
    // A disabled slider neither changes nor submits.
    m_slider->setEnabled(!m_slide->disabled);
    m_slider->installEventFilter(this);
    connect(m_slider, &QSlider::valueChanged, this, &PxuSliderView::changed);
    connect(m_slider, &QSlider::sliderPressed, this, &PxuSliderView::placeBubble);
    connect(m_slider, &QSlider::sliderReleased, this, [this] { m_bubble->hide(); });
    row->addWidget(m_minLabel);
    row->addWidget(m_slider, 1);
    row->addWidget(m_maxLabel);
    layout->addLayout(row);
    m_bubble = new QLabel(this);
    m_bubble->setObjectName(QStringLiteral("pxu_slider_bubble"));
    m_bubble->setTextFormat(Qt::PlainText);
    m_bubble->setAlignment(Qt::AlignCenter);
    m_bubble->setStyleSheet(QStringLiteral("QLabel { background: palette(highlight); color: "
                                           "palette(highlighted-text); border-radius: 10px; "
                                           "padding: 2px 8px; }"));
    m_bubble->hide();
}

Json PxuSliderView::currentValue() const
{
    return Json(PxuSliderModel::valueText(m_value).toStdString());
}

void PxuSliderView::changed(int position)
{
    const int steps = m_slider->maximum();
    // Position 250 of 1000 passes 0.25 to the model. The test avoids a division by zero on an
    // empty range.
    m_value = m_model.valueAt(steps > 0 ? double(position) / steps : 0);
    m_moved = true;
    keep(Json{{"value", m_value}, {"moved", true}});
    writeNow(currentValue());
    // Key presses change the value without holding the thumb down, so they show no bubble.
    if (m_slider->isSliderDown())
        placeBubble();
}

void PxuSliderView::placeBubble()
{
    // The bubble shows while dragging, and only on a slider with steps.
    if (m_model.divisions() == 0) {
        m_bubble->hide();
        return;
    }
    m_bubble->setText(m_model.label(m_value));
    // The label must take its new size first, since the position below depends on its width and
    // height.
    m_bubble->adjustSize();
    QStyleOptionSlider opt;
    opt.initFrom(m_slider);
    opt.orientation = Qt::Horizontal;
    opt.minimum = m_slider->minimum();
    opt.maximum = m_slider->maximum();
    opt.sliderPosition = m_slider->sliderPosition();
    opt.sliderValue = m_slider->value();
    const QRect handle = m_slider->style()->subControlRect(QStyle::CC_Slider, &opt,
                                                           QStyle::SC_SliderHandle, m_slider);
    // The style answers in the slider's coordinates, while the bubble is a child of this view.
    const QPoint centre = m_slider->mapTo(this, handle.center());
    m_bubble->move(centre.x() - m_bubble->width() / 2,
                   m_slider->mapTo(this, QPoint(0, 0)).y() - m_bubble->height() - 2);
    m_bubble->show();
    m_bubble->raise();
}

void PxuSliderView::letGo()
{
    m_bubble->hide();
    // This runs from the event loop, so the slider may have been disabled since the release and is
    // checked again.
    if (!m_slide->submitOnChange || !m_slider->isEnabled())
        return;
    runActionSubmit(m_parent, *m_state, m_slide->id);
}

bool PxuSliderView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_slider && m_slider->isEnabled()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            // Let the slider take the release first, then submit.
            const bool handled = PxuInputView::eventFilter(watched, event);
            QMetaObject::invokeMethod(this, &PxuSliderView::letGo, Qt::QueuedConnection);
            return handled;
        }
        if (event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool moves = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                               key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                               key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown ||
                               key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
            // A held key can send repeated releases; only the final one counts as letting go.
            if (moves && !key->isAutoRepeat())
                QMetaObject::invokeMethod(this, &PxuSliderView::letGo, Qt::QueuedConnection);
        }
    }
    return PxuInputView::eventFilter(watched, event);
}

std::unique_ptr<PxuWidgetBuilder> makeSliderBuilder()
{
    return std::make_unique<SliderBuilder>();
}

} // namespace pxu
