/*
 * Shows a row of options with one highlighted. A tap only reports the option's value through
 * onChanged; the highlight moves when setCurrent() is called, so the caller must pass the accepted
 * value back. m_segments is filled in the order of m_options, and one index serves both. Each
 * segment runs its own background fade.
 */
#include "kit_choice_segments.h"

#include "zel_icon.h"
#include "zel_media_query.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace zel {

namespace {
// One option's cell: m_selected decides the text color at once, while m_fade's current value is
// the opacity of the background and follows more slowly.
class ChoiceSegment : public ZelWidget
{
public:
    ChoiceSegment(const KitChoiceSegments::Option &option, bool selected,
                  std::function<void()> onTap)
        : m_selected(selected)
        , m_fade(new QVariantAnimation(this))
        , m_icon(new ZelIcon(option.iconPath, 18))
        , m_label(zelMakeLabel(option.label))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(6, 0, 6, 0);
        row->setSpacing(6);
        // This stretch and the one after the label center the icon and text in the cell.
        row->addStretch();
        row->addWidget(m_icon);
        row->addWidget(m_label);
        row->addStretch();
        setAccessibleName(option.label);
        setProperty("zelSelected", selected);
        setTapAction(std::move(onTap));
        m_fade->setDuration(100);
        // Start and end are equal, so the current value is the resting opacity before any fade has
        // run.
        m_fade->setStartValue(selected ? 1.0 : 0.0);
        m_fade->setEndValue(selected ? 1.0 : 0.0);
        m_fade->setCurrentTime(0);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    // The selection background fades in or out over 100 ms.
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        setProperty("zelSelected", selected);
        // A fade cut short goes on from where it stands: deselecting at 0.4 runs from 0.4 to 0
        // instead of jumping to 1 first. The value is read before the new start and end replace
        // the old ones.
        const double from = m_fade->currentValue().toDouble();
        m_fade->stop();
        m_fade->setStartValue(from);
        m_fade->setEndValue(selected ? 1.0 : 0.0);
        if (ZelMediaQuery::animationsEnabled(this))
            m_fade->start();
        else
            m_fade->setCurrentTime(m_fade->duration());
        applyTheme();
        update();
    }
    double selectionOpacity() const { return m_fade->currentValue().toDouble(); }

protected:
    void applyTheme() override
    {
        const ZelColor color = m_selected ? zel().primary.text : zel().textSecondary;
        m_icon->setColor(color);
        zelStyleLabel(m_label, zelText().labelLarge, color);
        // Lets the cell become narrower than its text, so that long labels do not force the row
        // wider.
        m_label->setMinimumWidth(0);
    }
    void paintEvent(QPaintEvent *) override
    {
        const double opacity = selectionOpacity();
        if (opacity <= 0)
            return;
        QPainter p(this);
        p.setOpacity(opacity);
        zelPaintBox(p, QRectF(rect()), 9, zel().primary.container);
    }

private:
    bool m_selected;
    QVariantAnimation *m_fade;
    ZelIcon *m_icon;
    QLabel *m_label;
};
} // namespace

KitChoiceSegments::KitChoiceSegments(QVariant current, std::vector<Option> options,
                                     std::function<void(const QVariant &)> onChanged,
                                     QWidget *parent)
    : ZelWidget(parent)
    , m_current(std::move(current))
    , m_options(std::move(options))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(0);
    const int selected = selectedIndex();
    for (size_t i = 0; i < m_options.size(); ++i) {
        // The value is copied into the callback, which therefore does not depend on m_options.
        const QVariant value = m_options[i].value;
        auto *segment = new ChoiceSegment(m_options[i], int(i) == selected, [onChanged, value] {
            if (onChanged)
                onChanged(value);
        });
        m_segments.push_back(segment);
        // Equal stretch factors share out the spare width evenly.
        row->addWidget(segment, 1);
    }
    // With the 3 px margins above and below, 38 px are left for the segments.
    setFixedHeight(44);
}

void KitChoiceSegments::setCurrent(const QVariant &value)
{
    // Must be stored first, since selectedIndex() compares the options with m_current. A value
    // that matches no option gives -1, and every segment is then deselected.
    m_current = value;
    const int selected = selectedIndex();
    for (size_t i = 0; i < m_segments.size(); ++i)
        static_cast<ChoiceSegment *>(m_segments[i])->setSelected(int(i) == selected);
}

double KitChoiceSegments::selectionOpacity(int index) const
{
    // The cast relies on the constructor putting only ChoiceSegment objects into m_segments.
    return static_cast<ChoiceSegment *>(m_segments.at(size_t(index)))->selectionOpacity();
}

int KitChoiceSegments::selectedIndex() const
{
    // The first match wins, so of two options with equal values only the earlier one is
    // highlighted.
    for (size_t i = 0; i < m_options.size(); ++i)
        if (m_options[i].value == m_current)
            return int(i);
    return -1;
}

QWidget *KitChoiceSegments::segment(int index) const
{
    return m_segments.at(size_t(index));
}

void KitChoiceSegments::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The track's radius of 12 less the 3 px margin gives the segments' radius of 9, which keeps
    // the corners concentric.
    zelPaintBox(p, QRectF(rect()), 12, zel().surfaceMuted);
}

} // namespace zel
