#include "screens/notifications/notification_row.h"

#include "app_localizations.h"
#include "screens/notifications/notification_avatar.h"
#include "screens/notifications/notification_texts.h"
#include "zel_bidi.h"
#include "zel_localization_scope.h"

#include <QPainter>
#include <QStyle>

namespace zel {

namespace {
constexpr int kPadH = 16;
constexpr int kPadV = 12;
constexpr int kAvatar = 40;
constexpr int kGap = 12;
constexpr int kDot = 8;
constexpr int kLineGap = 2;

// Lays a text out in at most maxLines lines of the width; the last line is
// cut with an ellipsis when text remains. The text starts at the row's
// leading edge and reads in the row's direction or, with ownDirection, in
// its own. Paints at the origin when a painter is given; returns the height.
int layOut(const QString &text, const QList<QTextLayout::FormatRange> &formats, const QFont &font,
           const QColor &color, int width, int maxLines, Qt::LayoutDirection row, bool ownDirection,
           QPainter *painter, QPointF origin)
{
    if (text.isEmpty() || width <= 0)
        return 0;
    QTextLayout layout(text, font);
    QTextOption option(zelLeadingEdge(row));
    const Qt::LayoutDirection own = ownDirection ? zelOwnDirection(text, row) : row;
    option.setTextDirection(own);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    int lastStart = 0;
    bool cut = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (lines == maxLines) {
            cut = true;
            break;
        }
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        lastStart = line.textStart();
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    if (painter) {
        painter->setPen(color);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (!line.isValid() || (line.width() <= 0))
                continue;
            if (cut && i == lines - 1) {
                // The last shown line carries the rest of the text, cut.
                const QFontMetrics fm(font);
                const QString rest =
                    fm.elidedText(text.mid(lastStart).simplified(), Qt::ElideRight, width);
                const int advance = fm.horizontalAdvance(rest);
                const qreal x = row == Qt::RightToLeft ? origin.x() + width - advance : origin.x();
                painter->setFont(font);
                painter->setLayoutDirection(own);
                painter->drawText(QRectF(x, origin.y() + line.y(), advance + 1, line.height()),
                                  Qt::AlignAbsolute | Qt::AlignLeft | Qt::TextSingleLine, rest);
                break;
            }
            line.draw(painter, origin);
        }
    }
    return qCeil(y);
}
} // namespace

NotificationRow::NotificationRow(ZelNotificationEntry entry, QDateTime now, TapHandler onTap,
                                 QWidget *parent)
    : ZelWidget(parent)
    , m_entry(std::move(entry))
    , m_now(std::move(now))
    , m_dot(new QWidget(this))
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("notif-") + m_entry.id);
    m_dot->setObjectName(QStringLiteral("notif-unread-dot"));
    m_dot->setFixedSize(kDot, kDot);
    m_dot->setVisible(!m_entry.readAt);
    m_dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    setTapAction([this] {
        // The handler may hand this row a newer entry: it gets its own copy.
        const ZelNotificationEntry tapped = m_entry;
        if (m_onTap)
            m_onTap(tapped);
    });
    retranslate();
    m_avatar = new NotificationAvatar(m_name, m_entry.ownerAvatar, kAvatar, this);
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The height follows the width: a fixed vertical policy would cap it at
    // the size hint, which is measured at another width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void NotificationRow::setEntry(const ZelNotificationEntry &entry, const QDateTime &now)
{
    if (entry == m_entry) {
        if (now == m_now)
            return;
        m_now = now;
        const QDateTime created = QDateTime::fromSecsSinceEpoch(m_entry.createdAt).toLocalTime();
        const QString time = notificationTime(created, m_now, ZelL10nContext::l10n(this));
        if (time == m_time)
            return;
        // The time is one line whatever its text: the height stays.
        m_time = time;
        updateAccessibleName();
        update();
        return;
    }
    const bool ownerChanged =
        entry.ownerName != m_entry.ownerName || entry.ownerAvatar != m_entry.ownerAvatar;
    m_entry = entry;
    m_now = now;
    m_dot->setVisible(!m_entry.readAt);
    retranslate();
    if (ownerChanged) {
        delete m_avatar;
        m_avatar = new NotificationAvatar(m_name, m_entry.ownerAvatar, kAvatar, this);
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_avatar->show();
        placeChildren();
    }
    applyTheme();
}

void NotificationRow::updateAccessibleName()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    QStringList label;
    if (!m_entry.readAt)
        label << l10n.notificationsUnread();
    label << m_headline;
    if (!m_excerpt.isEmpty())
        label << m_excerpt;
    label << m_time;
    setAccessibleName(label.join(QStringLiteral(". ")));
}

void NotificationRow::retranslate()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    m_name = m_entry.ownerName.isEmpty() ? l10n.notificationsSomeone() : m_entry.ownerName;
    const QString action = notificationAction(m_entry, l10n);
    const bool title = notificationShowsTitle(m_entry);
    m_headline = m_name + QLatin1Char(' ') + action;
    if (title)
        m_headline += QLatin1Char(' ') + m_entry.title;
    m_excerpt = notificationExcerpt(m_entry.description);
    const QDateTime created = QDateTime::fromSecsSinceEpoch(m_entry.createdAt).toLocalTime();
    m_time = notificationTime(created, m_now, l10n);
    updateAccessibleName();
    forgetHeight();
    updateGeometry();
    update();
}

void NotificationRow::applyTheme()
{
    const ZelColors &c = zel();
    QFont bold = zelText().bodyLarge.font();
    bold.setWeight(m_entry.readAt ? QFont::Medium : QFont::DemiBold);
    QTextCharFormat strong;
    strong.setFont(bold);
    strong.setForeground(c.textPrimary.q());
    QTextCharFormat soft;
    soft.setForeground(c.textSecondary.q());
    const int nameLength = int(m_name.size());
    const int actionEnd = int(m_headline.size()) -
                          (notificationShowsTitle(m_entry) ? int(m_entry.title.size()) + 1 : 0);
    m_headlineFormats = {{0, nameLength, strong}, {nameLength, actionEnd - nameLength, soft}};
    if (notificationShowsTitle(m_entry))
        m_headlineFormats.append({actionEnd, int(m_headline.size()) - actionEnd, strong});
    m_dot->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(c.primary.solid.q().name(QColor::HexArgb))
                             .arg(kDot / 2));
    forgetHeight();
    updateGeometry();
    update();
}

QList<NotificationRow::Block> NotificationRow::blocks() const
{
    const ZelColors &c = zel();
    QList<Block> out;
    out.append({m_headline, m_headlineFormats, zelText().bodyLarge.font(), c.textPrimary.q(), 3});
    if (!m_excerpt.isEmpty())
        out.append({m_excerpt, {}, zelText().bodySmall.font(), c.textSecondary.q(), 2, true});
    out.append({m_time, {}, zelText().bodySmall.font(), c.textSecondary.q(), 1});
    return out;
}

int NotificationRow::textWidth(int width) const
{
    return width - 2 * kPadH - kAvatar - kGap - (m_entry.readAt ? 0 : kDot + kGap);
}

int NotificationRow::heightForWidth(int width) const
{
    if (width == m_hfwWidth)
        return m_hfwHeight;
    ++m_heightLayouts;
    const int w = textWidth(width);
    int h = 0;
    const QList<Block> list = blocks();
    for (const Block &b : list)
        h += layOut(b.text, b.formats, b.font, b.color, w, b.maxLines, layoutDirection(),
                    b.ownDirection, nullptr, {}) +
             kLineGap;
    m_hfwWidth = width;
    m_hfwHeight = std::max(h - kLineGap, kAvatar) + 2 * kPadV;
    return m_hfwHeight;
}

QSize NotificationRow::sizeHint() const
{
    const int w = std::max(width(), 360);
    return {w, heightForWidth(w)};
}

void NotificationRow::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    placeChildren();
}

void NotificationRow::placeChildren()
{
    const QRect avatar(kPadH, kPadV, kAvatar, kAvatar);
    m_avatar->setGeometry(QStyle::visualRect(layoutDirection(), rect(), avatar));
    const QRect dot(width() - kPadH - kDot, kPadV + 6, kDot, kDot);
    m_dot->setGeometry(QStyle::visualRect(layoutDirection(), rect(), dot));
}

void NotificationRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int w = textWidth(width());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? width() - kPadH - kAvatar - kGap - w : kPadH + kAvatar + kGap;
    qreal y = kPadV;
    const QList<Block> list = blocks();
    for (const Block &b : list) {
        const int h = layOut(b.text, b.formats, b.font, b.color, w, b.maxLines, layoutDirection(),
                             b.ownDirection, &p, QPointF(x, y));
        y += h + kLineGap;
    }
}

} // namespace zel
