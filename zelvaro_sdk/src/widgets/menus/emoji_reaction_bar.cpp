/*
 * Draws a pill with a sideways scrolling row of round emoji buttons and hands the clicked emoji to
 * the callback given at construction. The bar makes the buttons from a fixed list and places them
 * in a scroll area that covers the pill. Left and Right are caught by the focused button, which
 * finds its bar among its ancestors and lets it move the focus. Wheel events on the viewport are
 * filtered and turned into horizontal scrolling.
 */
#include "emoji_reaction_bar.h"

#include "zel_fonts.h"

#include "app_localizations.h"
#include "menu_shadow.h"
#include "zel_localization_scope.h"
#include "zel_paint.h"
#include "zel_theme_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace zel {

EmojiReactionButton::EmojiReactionButton(QString emoji, QWidget *parent)
    : QAbstractButton(parent)
    , m_emoji(std::move(emoji))
{
    setText(m_emoji);
    setFixedSize(kSize, kSize);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Repaints on entering and leaving, so underMouse() shows in the paint.
    setAttribute(Qt::WA_Hover);
    // Sets the first name and tooltip; later ones come through changeEvent().
    retranslate();
}

void EmojiReactionButton::retranslate()
{
    setAccessibleName(ZelL10nContext::l10n(this).menuReactWith(m_emoji));
    setToolTip(accessibleName());
}

void EmojiReactionButton::changeEvent(QEvent *event)
{
    // The texts are looked up with the button as context, so a new parent can change them just as
    // a new language can.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        retranslate();
    QAbstractButton::changeEvent(event);
}

void EmojiReactionButton::paintEvent(QPaintEvent *)
{
    const ZelColors &c = ZelThemeContext::zel(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        zelPaintBox(p, QRectF(rect()), kSize / 2.0, c.pressedOverlay);
    else if (underMouse() || hasFocus())
        zelPaintBox(p, QRectF(rect()), kSize / 2.0, c.hoverOverlay);
    QFont font = ZelThemeContext::zelText(this).bodyLarge.font();
    font.setPixelSize(kEmojiSize);
    // The colour face first: "Inter" has a plain glyph for some emoji (the heart), which
    // would win over the emoji presentation the bar asks for.
    QStringList families = ZelFonts::families();
    // Removed before it is put in front, so the family stands in the list once.
    families.removeAll(QStringLiteral("Noto Color Emoji"));
    families.prepend(QStringLiteral("Noto Color Emoji"));
    font.setFamilies(families);
    p.setFont(font);
    p.setPen(c.textPrimary.q());
    p.drawText(rect(), Qt::AlignCenter, m_emoji);
}

void EmojiReactionButton::keyPressEvent(QKeyEvent *event)
{
    EmojiReactionBar *bar = nullptr;
    // The button sits in the row, the row in the viewport and the viewport in the scroll area, so
    // the bar is several parents up.
    for (QWidget *w = parentWidget(); w && !bar; w = w->parentWidget())
        bar = qobject_cast<EmojiReactionBar *>(w);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        click();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (bar) {
            event->accept();
            // Right steps forward in left-to-right and backward in right-to-left: with rtl true,
            // Key_Right gives true != true, so the step is -1.
            bar->moveFocus((event->key() == Qt::Key_Right) != rtl ? 1 : -1);
            return;
        }
        break;
    default:
        break;
    }
    QAbstractButton::keyPressEvent(event);
}

const QStringList &EmojiReactionBar::emojis()
{
    static const QStringList list = [] {
        // The second value is 0 for an emoji of one code point. The heart has two, so its length
        // is passed as 2; the others pass 1, which keeps the 0 out of the string.
        const char32_t codes[][2] = {
            {0x1F44D, 0}, {0x2764, 0xFE0F}, {0x1F91D, 0}, {0x1F4AF, 0}, {0x1F44C, 0}, {0x1F64F, 0},
            {0x1F525, 0}, {0x1F923, 0},     {0x1F622, 0}, {0x1F62E, 0}, {0x1F60D, 0}, {0x1F601, 0},
            {0x1F389, 0}, {0x1F624, 0},     {0x1F60E, 0}, {0x1F44F, 0}, {0x1F4AA, 0}, {0x1F970, 0},
            {0x1F64C, 0}, {0x1F629, 0},     {0x1F605, 0}, {0x1FAE1, 0}, {0x1F914, 0}, {0x1F62D, 0},
            {0x1F440, 0}, {0x1FAF6, 0},     {0x1F929, 0}};
        QStringList out;
        for (const auto &code : codes)
            out << QString::fromUcs4(code, code[1] ? 2 : 1);
        return out;
    }();
    return list;
}

EmojiReactionBar::EmojiReactionBar(std::function<void(const QString &)> onReact, QWidget *parent)
    : ZelWidget(parent)
    , m_onReact(std::move(onReact))
    , m_scroll(new QScrollArea(this))
{
    // Created without a parent; setWidget() below takes ownership.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("zelEmojiRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(kInner, kInner, kInner, kInner);
    layout->setSpacing(0);
    for (const QString &emoji : emojis()) {
        auto *button = new EmojiReactionButton(emoji, row);
        connect(button, &QAbstractButton::clicked, this, [this, emoji] {
            if (m_onReact)
                m_onReact(emoji);
        });
        layout->addWidget(button);
        m_buttons << button;
    }
    m_scroll->setObjectName(QStringLiteral("zelEmojiScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The hidden scroll bar still keeps the range and position that eventFilter() works with.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setObjectName(QStringLiteral("zelEmojiViewport"));
    // The bar paints the pill itself, and it shows only if the three layers above are transparent.
    // The id selectors keep the rule off the buttons.
    m_scroll->setStyleSheet(QStringLiteral(
        "#zelEmojiScroll, #zelEmojiViewport, #zelEmojiRow { background: transparent; }"));
    // The row takes its size hint here, 27 * 44 + 2 * 4 = 1196 px wide, so the buttons have to be
    // in it by now.
    m_scroll->setWidget(row);
    m_scroll->viewport()->installEventFilter(this);
    setFocusProxy(m_buttons.first());
}

bool EmojiReactionBar::eventFilter(QObject *watched, QEvent *event)
{
    // The row only scrolls sideways: an ordinary (vertical) wheel moves it too.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar *bar = m_scroll->horizontalScrollBar();
        // A wheel notch is 120 units: one notch down, -120, moves the row on by 44 px, the width
        // of one button. The scroll bar clamps the value at both ends.
        bar->setValue(bar->value() - step * EmojiReactionButton::kSize / 120);
        return true;
    }
    return ZelWidget::eventFilter(watched, event);
}

// The height is 44 + 2 * 4 + 2 * 4 = 60. The width of 400 serves a bar that is itself the window.
QSize EmojiReactionBar::sizeHint() const
{
    // As wide as the window it is shown in.
    const int width = window() && window() != this ? window()->width() : 400;
    return QSize(width, EmojiReactionButton::kSize + 2 * kInner + 2 * kOuterV);
}

void EmojiReactionBar::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    // The same inset as the pill in paintEvent(). In a bar 60 px high it leaves 52, exactly the
    // row's height.
    m_scroll->setGeometry(rect().adjusted(kOuterH, kOuterV, -kOuterH, -kOuterV));
}

// Stops at both ends instead of wrapping: -1 from the first button stays at 0. The button that
// gets the focus is then scrolled into view.
void EmojiReactionBar::moveFocus(int delta)
{
    int index = 0;
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons.at(i)->hasFocus())
            index = i;
    const int next = std::clamp(index + delta, 0, int(m_buttons.size()) - 1);
    m_buttons.at(next)->setFocus(Qt::TabFocusReason);
    m_scroll->ensureWidgetVisible(m_buttons.at(next), 0, 0);
}

void EmojiReactionBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(kOuterH, kOuterV, -kOuterH, -kOuterV);
    const double radius = pill.height() / 2;
    // The room is that above and below the pill, 4 px, the smaller one; the sides have 12.
    paintBoxShadows(p, pill, radius, fitShadowsToRoom(zelShadows().level(7), kOuterV));
    zelPaintBox(p, pill, radius, zel().surfaceRaised, zel().divider);
}

} // namespace zel
