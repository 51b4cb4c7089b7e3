/*
 * Draws the floating row of reaction buttons and reports which one was tapped. The bar is a
 * snapshot: its constructor turns the allowed actions and the reaction in flight into buttons that
 * do not change afterwards, so the owner replaces the whole bar when either changes. A tap goes
 * from the button through a small closure to the bar's callback. The bar does not position itself;
 * the owner calls overlay() after showing it and again after a resize, and keeps reservedHeight()
 * free below its content.
 */
#include "screens/event/event_reaction_bar.h"

#include "app_localizations.h"
#include "zel_glass.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zel {

EventReactionButton::EventReactionButton(ReactionType type, QString label, bool busy, bool enabled,
                                         std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
    , m_type(type)
    , m_label(std::move(label))
    , m_busy(busy)
{
    setObjectName(QStringLiteral("reaction-") + reactionTypeName(type));
    setAccessibleName(m_label);
    setFixedHeight(44);
    setMinimumWidth(64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setEnabled(enabled);
    setCursor(Qt::PointingHandCursor);
    setTapAction(std::move(onTap));
}

void EventReactionButton::paintEvent(QPaintEvent *)
{
    const ZelColors &c = zel();
    QColor background;
    QColor text;
    std::optional<QColor> border;
    // Only reject gets an outline, since its fill is the plain surface colour. Types other than
    // reject and done share the primary colours.
    switch (m_type) {
    case ReactionType::reject:
        background = c.surface;
        text = c.error.accent;
        border = QColor(c.border);
        break;
    case ReactionType::done:
        background = c.success.fill;
        text = c.success.onFill;
        break;
    default:
        background = c.primary.fill;
        text = c.primary.onFill;
        break;
    }
    if (!isEnabled()) {
        background.setAlphaF(background.alphaF() * 0.6);
        text.setAlphaF(text.alphaF() * 0.7);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel of inset puts the middle of the 1 px outline inside the widget, so its outer
    // half is not cut off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, background);
    if (border) {
        p.setPen(QPen(*border, 1));
        p.drawPath(path);
    }
    if (m_busy) {
        // The ring replaces the label and is centred: in a button of 100 x 44 it covers x 41 to 59
        // and y 13 to 31. Qt counts arc angles in sixteenths of a degree, so this one starts at
        // twelve o'clock and runs 270 degrees clockwise.
        const QRectF ring(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18);
        p.setPen(QPen(text, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(ring, 90 * 16, -270 * 16);
        return;
    }
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(text);
    const QRect box = rect().adjusted(8, 0, -8, 0);
    // Measured with the same semi-bold font that draws the text; the widget's own font could give
    // a different width and elide wrongly.
    p.drawText(box, Qt::AlignCenter,
               QFontMetrics(f).elidedText(m_label, Qt::ElideRight, box.width()));
}

EventReactionBar::EventReactionBar(bool sign, bool done, bool reject,
                                   std::optional<ReactionType> inFlight,
                                   std::function<void(ReactionType)> onReact, QWidget *parent)
    : ZelWidget(parent)
{
    setObjectName(QStringLiteral("eventReactionBar"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Without buttons isShown() stays false, so overlay() does nothing and the explicit hide()
    // holds when the parent is shown.
    if (!sign && !done && !reject) {
        hide();
        return;
    }
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const auto add = [&](ReactionType type, const QString &label) {
        // An empty optional equals no type, so with nothing in flight no button is busy and all
        // are enabled. With sign in flight, sign is busy and every button is disabled.
        auto *button = new EventReactionButton(type, label, inFlight == type, !inFlight.has_value(),
                                               [onReact, type] {
                                                   if (onReact)
                                                       onReact(type);
                                               });
        layout->addWidget(button, 1);
        m_buttons.append(button);
    };
    if (reject)
        add(ReactionType::reject, t.eventReactionReject());
    if (sign)
        add(ReactionType::sign, t.eventReactionSign());
    if (done)
        add(ReactionType::done, t.eventReactionDone());
    outer->addWidget(new ZelGlass(row, 22, QMargins(6, 6, 6, 6)));
}

int EventReactionBar::bottomOffset(const QWidget *)
{
    // A desktop window has no bottom safe-area inset.
    return 12;
}

int EventReactionBar::reservedHeight(const QWidget *context)
{
    // Bottom offset, button height, the two 6 px glass margins and a 16 px gap: 12 + 44 + 12 + 16
    // = 84. Keep it in step with the fixed button height and the margins above.
    return bottomOffset(context) + 44 + 12 + 16;
}

void EventReactionBar::overlay()
{
    QWidget *host = parentWidget();
    if (!host || !isShown())
        return;
    // In a parent of 400 x 700 a bar 56 px high lands at x 12, y 700 - 12 - 56 = 632, with a width
    // of 376. No layout manages it, so raise() is what keeps it above its siblings.
    const int h = sizeHint().height();
    setGeometry(12, host->height() - bottomOffset(this) - h, host->width() - 24, h);
    raise();
}

} // namespace zel
