/*
 * Draws a pill button with an icon and a label by hand. retranslate() stores the text, and
 * sizeHint() and paintEvent() both use that text with textFont(), so the measured size fits what
 * is drawn. Hover is noted in event() and, together with the pressed state, selects the fill.
 */
#include "screens/meeting/controls/stop_sharing_button.h"

#include "app_localizations.h"
#include "screens/meeting/stage/call_stage.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace zel {

StopSharingButton::StopSharingButton(std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
{
    setObjectName(QStringLiteral("StopSharingButton"));
    setAttribute(Qt::WA_Hover);
    setTapAction(std::move(onTap));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    retranslate();
}

void StopSharingButton::retranslate()
{
    m_text = ZelL10nContext::l10n(this).callStopSharing();
    setToolTip(m_text);
    setAccessibleName(m_text);
    // A new text can change the width, so the layout has to ask for the size again; update()
    // covers the case where the size stays the same.
    updateGeometry();
    update();
}

QFont StopSharingButton::textFont() const
{
    return zelText().labelLarge.withWeight(600).font();
}

QSize StopSharingButton::sizeHint() const
{
    const QFontMetrics metrics(textFont());
    const int width = kPadding + kIconSize + kGap + metrics.horizontalAdvance(m_text) + kPadding;
    // A font 20 high gives 36, so the minimum of 44 applies; above 28 the button grows with the
    // font.
    return QSize(width, std::max(kMinHeight, metrics.height() + 16));
}

bool StopSharingButton::event(QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        m_hovered = event->type() == QEvent::Enter;
        update();
    }
    return ZelWidget::event(event);
}

void StopSharingButton::paintEvent(QPaintEvent *)
{
    const ZelStatusColors &danger = CallStage::danger();
    const ZelColor fill = m_hovered || isPressed() ? danger.at(8) : danger.at(7);
    const ZelColor ink = danger.at(10);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(fill));
    const QRectF box(rect());
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QImage icon = ZelIconAssets::render(zelIconPath("custom_icons__share_screen_stop.svg"),
                                              kIconSize, ink, devicePixelRatioF());
    const QSize hint = sizeHint();
    // Centres the content in a wider button: with a hint of 148 and a width of 200, the icon
    // starts at 26 + 16 = 42. In a narrower one the offset stays 0, so the left padding is kept.
    const int left = std::max(0, (width() - hint.width()) / 2) + kPadding;
    p.drawImage(QRectF(left, (height() - kIconSize) / 2.0, kIconSize, kIconSize), icon);
    p.setPen(QColor(ink));
    p.setFont(textFont());
    const QRect text(left + kIconSize + kGap, 0, width() - left - kIconSize - kGap, height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

} // namespace zel
