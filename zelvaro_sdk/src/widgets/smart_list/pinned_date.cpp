/*
 * Turns a date into a day key and paints that key as a centred pill. The words "Today" and
 * "Yesterday" serve as keys and stay the same in each language; text() swaps them for translated
 * ones when the label is named or painted. Painting goes through a kept image, drawn again when
 * the text, font, colours, pixel ratio or the pill's sub-pixel start differ from the last paint.
 */
#include "pinned_date.h"

#include "app_localizations.h"
#include "zel_bidi.h"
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
    // The day is the local one: 23:30 UTC belongs to the next day's key in a zone two hours ahead.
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
    // A day key is shown as it is, in the language's digits.
    return zelLocaleDigits(m_key);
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
    // The line height is rounded up, then padding and margins are added: 19.2 gives 20 + 4 + 16 =
    // 40.
    return int(std::ceil(text.labelLarge.lineHeight())) + 2 * kPadV + 2 * kMarginV;
}

QSize PinnedDate::sizeHint() const
{
    return QSize(120, extentFor(zelText()));
}

void PinnedDate::retranslate()
{
    setAccessibleName(text());
    update();
}

void PinnedDate::paintEvent(QPaintEvent *)
{
    const ZelColors &c = zel();
    const ZelTextStyle style = zelText().labelLarge.withColor(c.textSecondary);
    Face wanted;
    wanted.text = text();
    wanted.font = style.font();
    wanted.fill = c.surface.q().rgba();
    wanted.outline = c.color(24).q().rgba(); // the strong outline
    wanted.ink = style.color.q().rgba();
    wanted.ratio = devicePixelRatioF();
    // The pill is centred; kept pixels are copied at whole pixels, so they hold it at
    // the same place inside its first pixel as drawing it there would.
    auto placed = [this](double pillWidth) {
        // A label 301 px wide with an 80 px pill gives x = 110.5: the image goes to 110 and the
        // pill starts 0.5 inside it.
        const double x = (width() - pillWidth) / 2.0;
        return std::make_pair(std::floor(x), x - std::floor(x));
    };
    // The last width stands in for the new one, so an unchanged label is not measured again.
    // Face's comparison leaves the width out; a changed text or font fails it anyway and leads to
    // the measuring below.
    wanted.width = m_face.width;
    wanted.phase = placed(m_face.width).second;
    if (m_face.pixels.isNull() || !(m_face == wanted)) {
        wanted.width = std::ceil(QFontMetricsF(wanted.font).horizontalAdvance(wanted.text)) +
                       2 * kPadH;
        wanted.phase = placed(wanted.width).second;
        const double h = std::ceil(style.lineHeight()) + 2 * kPadV;
        const QRectF pill(wanted.phase, 0, wanted.width, h);
        QImage pixels((QSizeF(std::ceil(pill.right()), h) * wanted.ratio).toSize(),
                      QImage::Format_ARGB32_Premultiplied);
        pixels.setDevicePixelRatio(wanted.ratio);
        pixels.fill(Qt::transparent);
        QPainter p(&pixels);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half pixel inset keeps the 1 px outline, which is drawn centred on the path, within
        // the pill's rectangle.
        path.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), h / 2, h / 2);
        p.fillPath(path, QColor::fromRgba(wanted.fill));
        p.setPen(QPen(QColor::fromRgba(wanted.outline), 1));
        p.drawPath(path);
        p.setFont(wanted.font);
        p.setPen(QColor::fromRgba(wanted.ink));
        p.drawText(pill, Qt::AlignCenter, wanted.text);
        p.end();
        wanted.pixels = pixels;
        m_face = std::move(wanted);
    }
    QPainter p(this);
    p.drawImage(QPointF(placed(m_face.width).first, kMarginV), m_face.pixels);
}

} // namespace zel
