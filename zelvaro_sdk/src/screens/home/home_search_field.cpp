/*
 * Draws a button that looks like a text field: an icon, a hint and a rounded box whose fill
 * changes under the mouse. The full hint is kept apart from the label, which shows it cut to the
 * width it has, so a resize or a new hint starts from the whole text again.
 */
#include "screens/home/home_search_field.h"

#include "zel_icon.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zel {

HomeSearchField::HomeSearchField(QString hint, std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
    , m_text(std::move(hint))
    , m_icon(
          new ZelIcon(QStringLiteral("packages/zelvaro_sdk/assets/icons/general__search.svg"), 20))
    , m_hint(zelMakeLabel(m_text))
{
    // With Ignored the label may become narrower than its text; otherwise a long hint would hold
    // the field wide.
    m_hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(m_icon);
    row->addWidget(m_hint, 1);
    setFixedHeight(44);
    setAccessibleName(m_text);
    setTapAction(std::move(onTap));
}

void HomeSearchField::applyTheme()
{
    m_icon->setColor(zel().textPlaceholder);
    zelStyleLabel(m_hint, zelText().bodyLarge, zel().textPlaceholder);
}

void HomeSearchField::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    m_hint->setText(
        m_hint->fontMetrics().elidedText(m_text, Qt::ElideRight, std::max(0, m_hint->width())));
}

void HomeSearchField::setHint(const QString &hint)
{
    m_text = hint;
    setAccessibleName(m_text);
    m_hint->setText(
        m_hint->fontMetrics().elidedText(m_text, Qt::ElideRight, std::max(0, m_hint->width())));
}

void HomeSearchField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    zelPaintBox(p, QRectF(rect()), 12, underMouse() ? zel().fieldHover : zel().fieldFill);
}

} // namespace zel
