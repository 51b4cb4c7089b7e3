#include "kit_copy_chip.h"

#include "app_localizations.h"
#include "kit_elided_label.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zel {

KitCopyChip::KitCopyChip(QString value, std::function<void()> onTap, QString accessibilityLabel,
                         QWidget *parent)
    : ZelWidget(parent)
    , m_value(std::move(value))
    , m_a11y(std::move(accessibilityLabel))
    , m_label(new KitElidedLabel)
    , m_icon(new ZelIcon(zelIconPath("files__copy.svg"), 16))
{
    // One line: a value wider than the room is cut with an ellipsis (the
    // whole value is what a tap copies and what is announced).
    m_label->setFullText(m_value);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new QHBoxLayout;
    box->setContentsMargins(8, 4, 8, 4);
    box->setSpacing(4);
    box->addWidget(m_label);
    box->addWidget(m_icon);
    outer->addLayout(box);
    outer->addStretch();
    setMinimumHeight(44);
    // Without a callback the chip still is a button; a tap then does nothing.
    setTapAction(onTap ? std::move(onTap) : std::function<void()>([] {}));
    retranslate();
}

QString KitCopyChip::announcedLabel() const
{
    if (!m_a11y.isEmpty())
        return m_a11y;
    return ZelL10nContext::l10n(this).commonCopy() + QLatin1Char(' ') + m_value;
}

void KitCopyChip::retranslate()
{
    setAccessibleName(announcedLabel());
    m_icon->setAccessibleName(ZelL10nContext::l10n(this).commonCopy());
}

void KitCopyChip::applyTheme()
{
    zelStyleLabel(m_label, zelText().bodyMedium, zel().textStrong);
    m_icon->setColor(zel().icon);
}

void KitCopyChip::paintEvent(QPaintEvent *)
{
    QRect box = layout()->itemAt(0)->geometry();
    box.setHeight(std::max(box.height(), 0));
    const QRect chip(box.left(), (height() - box.height()) / 2, box.width(), box.height());
    QPainter p(this);
    zelPaintBox(p, QRectF(chip), 8, zel().surfaceRaised, zel().divider);
}

} // namespace zel
