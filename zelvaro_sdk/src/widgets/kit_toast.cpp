/*
 * Builds and paints a message card with a shadow drawn inside the widget's own bounds. The widget
 * is larger than the card by m_shadowRoom on each side, and the layout margins, cardRect and
 * layoutForWidth all count with that room. The owner calls layoutForWidth to size the toast, then
 * uses cardRect to position it by its visible edge.
 */
#include "kit_toast.h"

#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_paint.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zel {

// The extent is computed from the member m_shadows because the parameter has been moved from by
// then; m_shadows must stay declared before m_shadowRoom.
KitToast::KitToast(QString message, ZelColor background, ZelColor border, ZelColor iconColor,
                   ZelTextStyle textStyle, ZelShadowList shadows, QWidget *parent)
    : ZelWidget(parent)
    , m_message(std::move(message))
    , m_background(background)
    , m_border(border)
    , m_iconColor(iconColor)
    , m_textStyle(textStyle)
    , m_shadows(std::move(shadows))
    , m_shadowRoom(int(shadowExtent(m_shadows)))
{
    setLayoutDirection(Qt::LeftToRight);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(m_message);
    setProperty("zelLiveRegion", true);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(m_shadowRoom + 16, m_shadowRoom + 10, m_shadowRoom + 16,
                            m_shadowRoom + 10);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *iconBox = new QVBoxLayout;
    // One pixel on top lowers the icon against the first text line, and the stretch below keeps it
    // there when the message wraps.
    iconBox->setContentsMargins(0, 1, 0, 0);
    m_icon = new ZelIcon(zelIconPath("interface__information_circle.svg"), 18, m_iconColor);
    iconBox->addWidget(m_icon);
    iconBox->addStretch();
    row->addLayout(iconBox);

    m_label = zelMakeLabel(m_message);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    zelStyleLabel(m_label, m_textStyle, m_textStyle.color);
    row->addWidget(m_label, 1, Qt::AlignTop);
}

// The theme comes from the context widget, while the parent may be a different one, such as its
// window.
KitToast *KitToast::fromContext(const QWidget *context, const QString &message, QWidget *parent)
{
    const ZelColors &c = ZelThemeContext::zel(context);
    const ZelTextStyle style =
        ZelThemeContext::zelText(context).labelLarge.withWeight(600).withColor(
            c.primary.textStrong);
    return new KitToast(message, c.surfaceRaised, c.primary.containerStrong, c.primary.text, style,
                        ZelThemeContext::zelShadows(context).level(7), parent);
}

QRect KitToast::cardRect() const
{
    return rect().adjusted(m_shadowRoom, m_shadowRoom, -m_shadowRoom, -m_shadowRoom);
}

void KitToast::layoutForWidth(int availableWidth)
{
    // An area of 400 allows a 368 px card, 1000 is capped at 480, and a very narrow one gives 0.
    const int card = std::max(0, std::min(kMaxWidth, availableWidth - 2 * kSideMargin));
    // Shrink to the text when it is short; wrap within the card width otherwise.
    const int chrome = 16 + 16 + 18 + 8;
    const QFontMetrics fm(m_label->font());
    const int textWidth = fm.horizontalAdvance(m_message) + 2;
    // The chrome is 58, so a 100 px text gives 102 + 58 = 160; a 600 px text takes the full card
    // and wraps.
    const int cardWidth = std::min(card, chrome + textWidth);
    const int labelWidth = std::max(1, cardWidth - chrome);
    const int labelHeight = m_label->heightForWidth(labelWidth);
    // 19 is the icon with its top pixel, and 20 is the upper and lower margin of 10; they must
    // match the constructor's margins.
    const int cardHeight = std::max(18 + 1, labelHeight) + 20;
    resize(cardWidth + 2 * m_shadowRoom, cardHeight + 2 * m_shadowRoom);
}

void KitToast::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF card(cardRect());
    paintBoxShadows(p, card, 20, m_shadows);
    zelPaintBox(p, card, 20, m_background, m_border);
}

} // namespace zel
