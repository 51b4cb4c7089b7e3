/*
 * Draws one entry of a bottom action sheet and reacts to taps and keys. Clicks of the mouse and of
 * the Return or Enter key meet in the clicked signal, which leads to activate; that either pushes
 * a submenu or closes the sheet and runs the action. The layout helpers work in left-to-right
 * coordinates and mirror the result, so painting places icon, title and arrow correctly in both
 * directions.
 */
#include "menu_item.h"

#include "bottom_action_sheet.h"
#include "zel_icon_assets.h"
#include "zel_modal_sheet.h"
#include "zel_paint.h"
#include "zel_theme_context.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>

namespace zel {

namespace {
ZelTextStyle titleStyle(const QWidget *w)
{
    return ZelThemeContext::zelText(w).bodyLarge;
}
} // namespace

MenuItemView::MenuItemView(MenuItem item, QWidget *parent)
    : QAbstractButton(parent)
    , m_item(std::move(item))
{
    // From here on the entry is read through m_item, since the parameter has been moved from.
    setObjectName(QStringLiteral("MenuItemView"));
    setText(m_item.title);
    setAccessibleName(m_item.title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on enter and leave, which the hover overlay in paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &MenuItemView::activate);
}

ZelColor MenuItemView::iconColor() const
{
    return m_item.color.value_or(ZelThemeContext::zel(this).textSecondary);
}

ZelColor MenuItemView::titleColor() const
{
    return m_item.color.value_or(ZelThemeContext::zel(this).textPrimary);
}

QSize MenuItemView::sizeHint() const
{
    // The leading column is counted even for an entry without an icon: 2 * (8 + 12) + 24 + 16 =
    // 80. A 100 px title with an arrow (18 + 8) therefore asks for 206.
    const QFontMetrics fm(titleStyle(this).font());
    const int w = 2 * (kOuterInset + kContentInset) + kLeadingWidth + kLeadingGap +
                  fm.horizontalAdvance(m_item.title) + (showsArrow() ? kArrowSize + 8 : 0);
    return QSize(w, std::max(kMinHeight, fm.height() + 16));
}

QRect MenuItemView::iconRect() const
{
    // In a 300 px wide, 48 px high row the icon starts at x 20, y 14; right to left it is mirrored
    // to x 260.
    const int x = kOuterInset + kContentInset;
    return QStyle::visualRect(layoutDirection(), rect(),
                              QRect(x, (height() - kIconSize) / 2, kIconSize, kIconSize));
}

QRect MenuItemView::titleRect() const
{
    // Without an icon the title moves to x 20 instead of 60. At 300 px with icon and arrow the
    // width is 300 - 60 - 46 = 194; the clamp keeps it from going negative in a very narrow row.
    const bool leading = !m_item.svgIcon.isEmpty() || !m_item.icon.isNull();
    const int x = kOuterInset + kContentInset + (leading ? kLeadingWidth + kLeadingGap : 0);
    const int right = kOuterInset + kContentInset + (showsArrow() ? kArrowSize + 8 : 0);
    return QStyle::visualRect(layoutDirection(), rect(),
                              QRect(x, 0, std::max(0, width() - x - right), height()));
}

void MenuItemView::paintEvent(QPaintEvent *)
{
    const ZelColors &c = ZelThemeContext::zel(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = QRectF(rect()).adjusted(kOuterInset, 0, -kOuterInset, 0);
    // Pressed is tested first because a pressed entry is normally hovered too. Focus shares the
    // hover overlay so keyboard users see where they are.
    if (isDown())
        zelPaintBox(p, tile, 12, c.pressedOverlay);
    else if (underMouse() || hasFocus())
        zelPaintBox(p, tile, 12, c.hoverOverlay);

    if (!m_item.svgIcon.isEmpty()) {
        p.drawImage(
            QRectF(iconRect()),
            ZelIconAssets::render(m_item.svgIcon, kIconSize, iconColor().q(), devicePixelRatioF()));
    } else if (!m_item.icon.isNull()) {
        m_item.icon.paint(&p, iconRect());
    }
    const QFont font = titleStyle(this).font();
    p.setFont(font);
    p.setPen(titleColor().q());
    const QRect box = titleRect();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.drawText(box, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
               QFontMetrics(font).elidedText(m_item.title, Qt::ElideRight, box.width()));
    if (showsArrow()) {
        const QString arrow = zelIconPath("arrow__arrow_right_2.svg");
        const QRect arrowBox =
            QStyle::visualRect(layoutDirection(), rect(),
                               QRect(width() - kOuterInset - kContentInset - kArrowSize,
                                     (height() - kArrowSize) / 2, kArrowSize, kArrowSize));
        QImage image =
            ZelIconAssets::render(arrow, kArrowSize, c.textDisabled.q(), devicePixelRatioF());
        // visualRect moves only the box, so the picture itself has to be flipped to point left.
        if (rtl)
            image = image.mirrored(true, false);
        p.drawImage(QRectF(arrowBox), image);
    }
}

void MenuItemView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        // Goes through clicked to activate, which may close the sheet, so the event is accepted
        // beforehand.
        click();
        return;
    case Qt::Key_Down:
        event->accept();
        focusNextChild();
        return;
    case Qt::Key_Up:
        event->accept();
        focusPreviousChild();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void MenuItemView::activate()
{
    // An entry with a submenu does not run its action, and outside a bottom sheet a tap on it does
    // nothing. An empty submenu list counts as none.
    if (m_item.hasSubmenu()) {
        // Haptics have no desktop counterpart; the sheet does the rest.
        if (BottomActionSheet *sheet = BottomActionSheet::of(this))
            sheet->pushSubmenu(*m_item.submenu, m_item.submenuTitle.value_or(m_item.title));
        return;
    }
    // The sheet closes first, then the action runs (the entry may already be
    // on its way out, so the action is copied).
    const std::function<void()> action = m_item.action;
    if (ZelModalSheet *modal = ZelModalSheet::of(this))
        modal->dismiss();
    // Calling an empty std::function would throw.
    if (action)
        action();
}

} // namespace zel
