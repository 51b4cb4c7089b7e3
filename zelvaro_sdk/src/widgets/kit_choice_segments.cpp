#include "kit_choice_segments.h"

#include "zel_icon.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zel {

namespace {
class ChoiceSegment : public ZelWidget
{
public:
    ChoiceSegment(const KitChoiceSegments::Option &option, bool selected,
                  std::function<void()> onTap)
        : m_selected(selected)
        , m_icon(new ZelIcon(option.iconPath, 18))
        , m_label(zelMakeLabel(option.label))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(6, 0, 6, 0);
        row->setSpacing(6);
        row->addStretch();
        row->addWidget(m_icon);
        row->addWidget(m_label);
        row->addStretch();
        setAccessibleName(option.label);
        setProperty("zelSelected", selected);
        setTapAction(std::move(onTap));
    }

protected:
    void applyTheme() override
    {
        const ZelColor color = m_selected ? zel().primary.text : zel().textSecondary;
        m_icon->setColor(color);
        zelStyleLabel(m_label, zelText().labelLarge, color);
        m_label->setMinimumWidth(0);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!m_selected)
            return;
        QPainter p(this);
        zelPaintBox(p, QRectF(rect()), 9, zel().primary.container);
    }

private:
    bool m_selected;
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
        const QVariant value = m_options[i].value;
        auto *segment = new ChoiceSegment(m_options[i], int(i) == selected, [onChanged, value] {
            if (onChanged)
                onChanged(value);
        });
        m_segments.push_back(segment);
        row->addWidget(segment, 1);
    }
    setFixedHeight(44);
}

int KitChoiceSegments::selectedIndex() const
{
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
    zelPaintBox(p, QRectF(rect()), 12, zel().surfaceMuted);
}

} // namespace zel
