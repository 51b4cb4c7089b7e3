/*
 * Lays out an icon, a wrapping message and, if a callback is given, a retry button on a tinted
 * rounded box. The constructor decides once whether the button exists, and the later methods test
 * the pointer before using it. Texts come from retranslate, colours from applyTheme, and the box
 * itself is painted behind the children.
 */
#include "kit_error_row.h"

#include "app_localizations.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace zel {

KitErrorRow::KitErrorRow(QString message, std::function<void()> onRetry, QWidget *parent)
    : ZelWidget(parent)
    , m_icon(new ZelIcon(zelIconPath("interface__attention_circle.svg"), 18))
    , m_message(zelMakeLabel(message))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 4, 8);
    row->setSpacing(8);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_message->setWordWrap(true);
    row->addWidget(m_message, 1);
    if (onRetry) {
        m_retry = new QPushButton;
        m_retry->setFlat(true);
        m_retry->setCursor(Qt::PointingHandCursor);
        // The lambda keeps its own copy of the callback, because the parameter ends with the
        // constructor.
        connect(m_retry, &QPushButton::clicked, this, [onRetry] { onRetry(); });
        row->addWidget(m_retry);
    }
    // Gives the new button its first text; the constructor sets none itself.
    retranslate();
}

void KitErrorRow::retranslate()
{
    if (m_retry)
        m_retry->setText(ZelL10nContext::l10n(this).commonRetry());
}

void KitErrorRow::applyTheme()
{
    const ZelColors &c = zel();
    m_icon->setColor(c.error.text);
    zelStyleLabel(m_message, zelText().labelLarge, c.error.textStrong);
    // The style sheet removes the button's own frame and fill, so the tinted box shows through.
    if (m_retry)
        m_retry->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none;"
                                              " color: %1; padding: 8px 12px; }")
                                   .arg(c.primary.text.q().name()));
}

void KitErrorRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    zelPaintBox(p, QRectF(rect()), 12, zel().error.subtle, zel().error.containerStrong);
}

} // namespace zel
