/*
 * Lays out an icon beside a wrapping title and body, and paints a tinted, bordered box behind
 * them. The constructor fixes the texts, applyTheme colours the parts, and paintEvent reads the
 * box colours from the theme at each repaint.
 */
#include "kit_notice_row.h"

#include "zel_icon.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zel {

KitNoticeRow::KitNoticeRow(QString title, QString body, QString iconPath, QWidget *parent)
    : ZelWidget(parent)
    , m_icon(new ZelIcon(std::move(iconPath), 18))
    , m_title(zelMakeLabel(title))
    , m_body(zelMakeLabel(body))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    // Aligned to the top so that the icon stays by the first lines when the body wraps over
    // several.
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_title->setWordWrap(true);
    m_body->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(m_body);
    row->addLayout(column, 1);
    // A title "Offline" with the body "Try later" is announced as "Offline. Try later".
    setAccessibleName(title + QStringLiteral(". ") + body);
}

void KitNoticeRow::applyTheme()
{
    m_icon->setColor(zel().primary.text);
    zelStyleLabel(m_title, zelText().labelLarge, zel().primary.textStrong);
    zelStyleLabel(m_body, zelText().bodySmall, zel().textDisabled);
}

void KitNoticeRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    zelPaintBox(p, QRectF(rect()), 12, zel().primary.subtle, zel().primary.containerStrong);
}

} // namespace zel
