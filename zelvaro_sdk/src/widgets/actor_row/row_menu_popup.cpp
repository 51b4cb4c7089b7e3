#include "row_menu_popup.h"

#include "zel_icon_assets.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace zel {

namespace {
constexpr int kRowHeight = 44;
constexpr int kPadding = 6;
constexpr int kInset = 12;
constexpr int kIconSize = 20;
constexpr int kWidth = 240;
constexpr double kRadius = 12;
} // namespace

RowMenuPopup *RowMenuPopup::open(QWidget *anchor, QPoint globalPos, QList<Entry> entries)
{
    if (s_current)
        s_current->close();
    auto *popup = new RowMenuPopup(std::move(entries), anchor);
    const QSize size = popup->contentSize();
    QPoint at = globalPos;
    if (QScreen *screen = anchor ? anchor->screen() : nullptr) {
        const QRect area = screen->availableGeometry();
        at.setX(
            std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        at.setY(
            std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    }
    popup->setGeometry(QRect(at, size));
    popup->show();
    popup->setFocus(Qt::PopupFocusReason);
    s_current = popup;
    return popup;
}

RowMenuPopup *RowMenuPopup::current()
{
    return s_current;
}

RowMenuPopup::RowMenuPopup(QList<Entry> entries, QWidget *anchor)
    : ZelWidget(anchor)
    , m_entries(std::move(entries))
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("row-menu"));
    setAccessibleName(titles().join(QStringLiteral(", ")));
}

QStringList RowMenuPopup::titles() const
{
    QStringList out;
    for (const auto &e : m_entries)
        out << e.title;
    return out;
}

bool RowMenuPopup::trigger(const QString &title)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].title == title) {
            runEntry(i);
            return true;
        }
    }
    return false;
}

QSize RowMenuPopup::contentSize() const
{
    return QSize(kWidth, int(m_entries.size()) * kRowHeight + 2 * kPadding);
}

int RowMenuPopup::entryAt(QPoint pos) const
{
    if (pos.x() < 0 || pos.x() >= width())
        return -1;
    const int index = (pos.y() - kPadding) / kRowHeight;
    return pos.y() >= kPadding && index < m_entries.size() ? index : -1;
}

void RowMenuPopup::runEntry(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    const auto action = m_entries[index].action;
    close();
    // After the popup is gone, so the action may open another one.
    if (action)
        QTimer::singleShot(0, QCoreApplication::instance(), action);
}

void RowMenuPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZelColors &c = zel();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.fillPath(shape, c.surfaceRaised.q());
    p.setPen(QPen(c.border.q(), 1));
    p.drawPath(shape);

    const ZelTextStyle style = zelText().bodyLarge;
    p.setFont(style.font());
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        const QRect row(kPadding, kPadding + i * kRowHeight, width() - 2 * kPadding, kRowHeight);
        if (i == m_current) {
            QPainterPath hover;
            hover.addRoundedRect(row, 8, 8);
            p.fillPath(hover, c.hoverOverlay.q());
        }
        const QColor ink = e.destructive ? c.textDanger.q() : c.textPrimary.q();
        int textLeft = row.left() + kInset;
        if (!e.svgIcon.isEmpty()) {
            const QImage icon = ZelIconAssets::render(e.svgIcon, kIconSize,
                                                      e.destructive ? ink : c.textSecondary.q(),
                                                      devicePixelRatioF());
            const QRect box(textLeft, row.center().y() - kIconSize / 2, kIconSize, kIconSize);
            p.drawImage(isRightToLeft() ? QStyle::visualRect(Qt::RightToLeft, row, box) : box,
                        icon);
        }
        textLeft += kIconSize + kInset;
        QRect text(textLeft, row.top(), row.right() - kInset - textLeft, row.height());
        if (isRightToLeft())
            text = QStyle::visualRect(Qt::RightToLeft, row, text);
        p.setPen(ink);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(e.title, Qt::ElideRight, text.width()));
    }
}

void RowMenuPopup::keyPressEvent(QKeyEvent *event)
{
    const int n = int(m_entries.size());
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Tab:
        m_current = n ? (m_current + 1) % n : 0;
        update();
        return;
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        m_current = n ? (m_current + n - 1) % n : 0;
        update();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        runEntry(m_current);
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        ZelWidget::keyPressEvent(event);
    }
}

void RowMenuPopup::mouseMoveEvent(QMouseEvent *event)
{
    const int index = entryAt(event->position().toPoint());
    if (index >= 0 && index != m_current) {
        m_current = index;
        update();
    }
}

void RowMenuPopup::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = entryAt(event->position().toPoint());
    if (index >= 0)
        runEntry(index);
}

void RowMenuPopup::hideEvent(QHideEvent *event)
{
    ZelWidget::hideEvent(event);
    if (s_current == this)
        s_current = nullptr;
}

} // namespace zel
