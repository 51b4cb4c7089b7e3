/*
 * Builds a context menu's entries as a column of button rows inside a painted rounded box, and
 * runs the entry the user picks. The box makes the rows, puts a divider ahead of a destructive run
 * and then gives the rows one common width. A mouse click or Enter on a row arrives at the box
 * through the clicked signal; the box calls the close callback and then the entry's action. The
 * arrow keys are caught by the focused row, which asks its parent box to move the focus.
 */
#include "context_menu_box.h"

#include "menu_shadow.h"
#include "zel_icon_assets.h"
#include "zel_paint.h"
#include "zel_theme_context.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace zel {

namespace {
// The 1 px line is painted at y = 9 / 2 = 4, which leaves 4 px free above and below it.
constexpr int kDividerHeight = 9;
constexpr int kDividerIndent = 8;

// The horizontal line between the normal and the destructive entries.
class MenuDivider : public QWidget
{
public:
    explicit MenuDivider(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedHeight(kDividerHeight);
        // A click on the divider goes to the box beneath it, so it chooses nothing.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int y = height() / 2;
        p.fillRect(QRect(kDividerIndent, y, width() - 2 * kDividerIndent, 1),
                   ZelThemeContext::zel(this).divider.q());
    }
};

// Screen readers hear the box as a pop-up menu.
QAccessibleInterface *menuBoxAccessible(const QString &className, QObject *object)
{
    // The name has to match the class's full name with its namespace, so renaming the box means
    // changing it here too. A null return lets Qt go on to its other factories.
    if (className == QLatin1String("zel::ContextMenuBox") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::PopupMenu);
    return nullptr;
}

// Both sizeHint() and paintEvent() take the style from here, so the measured width fits the title
// as drawn.
ZelTextStyle titleStyle(const QWidget *w)
{
    return ZelThemeContext::zelText(w).bodyMedium.withWeight(500);
}
} // namespace

// The body reads m_entry because the entry parameter has already been moved from.
ContextMenuItem::ContextMenuItem(Menu entry, QWidget *parent)
    : QAbstractButton(parent)
    , m_entry(std::move(entry))
{
    setText(m_entry.title);
    setAccessibleName(m_entry.title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Repaints on entering and leaving, so underMouse() shows in the paint.
    setAttribute(Qt::WA_Hover);
}

// With an icon this gives 12 + 20 + 12 = 44, without one 12.
int ContextMenuItem::titleX() const
{
    return kPadding + (hasIcon() ? kIconSize + kIconGap : 0);
}

// A 100 px title beside an icon needs 44 + 100 + 12 = 156 and is raised to 200; a 180 px title
// gives 236.
QSize ContextMenuItem::sizeHint() const
{
    const QFontMetrics fm(titleStyle(this).font());
    const int width = titleX() + fm.horizontalAdvance(m_entry.title) + kPadding;
    return QSize(std::max(kMinWidth, width), std::max(kMinHeight, fm.height() + 16));
}

void ContextMenuItem::paintEvent(QPaintEvent *)
{
    const ZelColors &c = ZelThemeContext::zel(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The keyboard's place shows like the pointer's.
    if (isDown())
        zelPaintBox(p, QRectF(rect()), 8, c.pressedOverlay);
    else if (underMouse() || hasFocus())
        zelPaintBox(p, QRectF(rect()), 8, c.hoverOverlay);

    // Normal entries: title in the strong icon tone, icon in the secondary tone.
    const ZelColor titleColor = m_entry.destructive ? c.error.text : c.icon;
    const ZelColor iconColor = m_entry.destructive ? c.error.text : c.textSecondary;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The place is worked out for left-to-right and mirrored for right-to-left: in a row 200 px
    // wide, x = 12 becomes 200 - 12 - 20 = 168.
    const QRect iconBox =
        QStyle::visualRect(layoutDirection(), rect(),
                           QRect(kPadding, (height() - kIconSize) / 2, kIconSize, kIconSize));
    if (!m_entry.svgIcon.isEmpty()) {
        const QImage icon =
            ZelIconAssets::render(m_entry.svgIcon, kIconSize, iconColor.q(), devicePixelRatioF());
        p.drawImage(QRectF(iconBox), icon);
    } else if (!m_entry.icon.isNull()) {
        m_entry.icon.paint(&p, iconBox);
    }
    const ZelTextStyle style = titleStyle(this);
    p.setFont(style.font());
    p.setPen(titleColor.q());
    // The title gets what the icon and paddings leave, 200 - 44 - 12 = 144 px in a 200 px row with
    // an icon; a longer one is elided.
    const QRect textBox = QStyle::visualRect(
        layoutDirection(), rect(), QRect(titleX(), 0, width() - titleX() - kPadding, height()));
    p.drawText(
        textBox, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
        QFontMetrics(style.font()).elidedText(m_entry.title, Qt::ElideRight, textBox.width()));
}

void ContextMenuItem::keyPressEvent(QKeyEvent *event)
{
    auto *box = qobject_cast<ContextMenuBox *>(parentWidget());
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        // Nothing after the click touches the row, since the click runs the close callback and the
        // entry's action.
        click();
        return;
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        if (box) {
            event->accept();
            box->moveFocus(-1);
            return;
        }
        break;
    case Qt::Key_Down:
    case Qt::Key_Tab:
        if (box) {
            event->accept();
            box->moveFocus(event->modifiers() & Qt::ShiftModifier ? -1 : 1);
            return;
        }
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (box && !box->items().isEmpty()) {
            event->accept();
            (event->key() == Qt::Key_Home ? box->items().first() : box->items().last())
                ->setFocus(Qt::TabFocusReason);
            return;
        }
        break;
    default:
        break;
    }
    QAbstractButton::keyPressEvent(event);
}

ContextMenuBox::ContextMenuBox(QList<Menu> entries, std::function<void()> onClose, QWidget *parent)
    : ZelWidget(parent)
    , m_onClose(std::move(onClose))
{
    // The static initialiser runs once per process, so further boxes do not install the factory
    // again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&menuBoxAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    auto *column = new QVBoxLayout(this);
    // The sides and the bottom hold 12 px of shadow room plus 4 px inside the box. The top has the
    // 4 px only, because paintEvent() starts the box at the widget's upper edge.
    column->setContentsMargins(kShadowRoom + kInnerSpacing, kInnerSpacing,
                               kShadowRoom + kInnerSpacing, kShadowRoom + kInnerSpacing);
    column->setSpacing(0);
    // Pins the widget to the layout's size hint, so the box follows its rows and cannot be
    // stretched from outside.
    column->setSizeConstraint(QLayout::SetFixedSize);
    bool previousDestructive = false;
    for (int i = 0; i < entries.size(); ++i) {
        const Menu &entry = entries.at(i);
        // For normal, destructive, destructive, normal, destructive the dividers go before indexes
        // 1 and 4. A destructive entry at index 0 gets none.
        if (entry.destructive && !previousDestructive && i > 0) {
            column->addWidget(new MenuDivider(this));
            m_dividerBefore << i;
        }
        previousDestructive = entry.destructive;
        auto *item = new ContextMenuItem(entry, this);
        connect(item, &QAbstractButton::clicked, this, [this, item] { choose(item); });
        column->addWidget(item);
        m_items << item;
    }
    // Items share the widest one's width.
    int widest = 0;
    for (ContextMenuItem *item : m_items)
        widest = std::max(widest, item->sizeHint().width());
    for (ContextMenuItem *item : m_items)
        item->setFixedWidth(widest);
    // Focus given to the box lands on its first row. An empty box has no first() to take, hence
    // the check.
    if (!m_items.isEmpty())
        setFocusProxy(m_items.first());
}

// Adding the count keeps a step of -1 from going negative: with 3 rows, -1 from row 0 gives (0 - 1
// + 3) % 3 = 2. When no row has the focus, counting starts at the first one.
void ContextMenuBox::moveFocus(int delta)
{
    if (m_items.isEmpty())
        return;
    int index = 0;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i)->hasFocus())
            index = i;
    const int next = (index + delta + int(m_items.size())) % int(m_items.size());
    m_items.at(next)->setFocus(delta < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

// The action is copied out first, so that running it does not depend on the item still existing
// after m_onClose().
void ContextMenuBox::choose(ContextMenuItem *item)
{
    // The menu starts to close first; the action runs while it plays out.
    const std::function<void()> action = item->entry().action;
    if (m_onClose)
        m_onClose();
    if (action)
        action();
}

void ContextMenuBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kShadowRoom, 0, -kShadowRoom, -kShadowRoom);
    // The shadows are painted before the box, which covers their inner part. A room of 12 limits
    // the blur to 12 and the downward offset to 4.
    paintBoxShadows(p, box, kRadius, fitShadowsToRoom(zelShadows().level(7), kShadowRoom));
    zelPaintBox(p, box, kRadius, zel().surfaceRaised, zel().divider);
}

} // namespace zel
