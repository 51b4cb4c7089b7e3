#include "pinned_date.h"

#include "app_localizations.h"
#include "zel_localization_scope.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zel {

namespace {
constexpr int kMarginV = 8;
constexpr int kPadH = 10;
constexpr int kPadV = 2;
} // namespace

QString pinnedDateGroup(const QDate &date, const QDate &today)
{
    if (date == today)
        return QStringLiteral("Today");
    if (date == today.addDays(-1))
        return QStringLiteral("Yesterday");
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString pinnedDateGroup(const QDateTime &dateTime, const QDate &today)
{
    return pinnedDateGroup(dateTime.toLocalTime().date(), today);
}

PinnedDate::PinnedDate(QString key, QWidget *parent)
    : ZelWidget(parent)
    , m_key(std::move(key))
{
    setAccessibleDescription(QStringLiteral("heading"));
    retranslate();
}

QString PinnedDate::text() const
{
    if (m_key == QLatin1String("Today"))
        return ZelL10nContext::l10n(this).listToday();
    if (m_key == QLatin1String("Yesterday"))
        return ZelL10nContext::l10n(this).listYesterday();
    return m_key;
}

void PinnedDate::setKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    retranslate();
    update();
}

int PinnedDate::extentFor(const ZelTextTheme &text)
{
    return int(std::ceil(text.labelLarge.lineHeight())) + 2 * kPadV + 2 * kMarginV;
}

QSize PinnedDate::sizeHint() const
{
    return QSize(120, extentFor(zelText()));
}

void PinnedDate::retranslate()
{
    setAccessibleName(text());
}

void PinnedDate::paintEvent(QPaintEvent *)
{
    const ZelColors &c = zel();
    const ZelTextStyle style = zelText().labelLarge.withColor(c.textSecondary);
    const QFont font = style.font();
    const QString label = text();
    const QFontMetricsF metrics(font);
    const double w = std::ceil(metrics.horizontalAdvance(label)) + 2 * kPadH;
    const double h = std::ceil(style.lineHeight()) + 2 * kPadV;
    const QRectF pill((width() - w) / 2.0, kMarginV, w, h);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), h / 2, h / 2);
    p.fillPath(path, c.surface.q());
    p.setPen(QPen(c.color(24).q(), 1)); // the strong outline
    p.drawPath(path);
    p.setFont(font);
    p.setPen(style.color.q());
    p.drawText(pill, Qt::AlignCenter, label);
}

} // namespace zel
