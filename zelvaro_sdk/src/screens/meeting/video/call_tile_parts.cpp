/*
 * Supplies the fixed colours and the small painted widgets from which the tiles are put together.
 * Text and icon widgets ignore the mouse, so presses reach what lies under them. The text widget
 * keeps its elided, shaped form between paints and redoes it when the text or the width changes.
 * The agenda badge combines such a text with a stage plate and takes its spoken name from the
 * current translations.
 */
#include "screens/meeting/video/call_tile_parts.h"

#include "app_localizations.h"
#include "screens/meeting/stage/call_stage_header.h"
#include "theme/zel_theme_context.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace zel {

namespace {
// Takes a plain RGB value and sets the alpha byte to opaque.
constexpr ZelColor c(quint32 rgb)
{
    return ZelColor(0xFF000000u | rgb);
}
} // namespace

ZelColor CallTileColors::gradientCentre()
{
    return c(0x253B60);
}

ZelColor CallTileColors::gradientEdge()
{
    return c(0x111A2B);
}

ZelColor CallTileColors::avatarGround()
{
    return c(0x111A2B);
}

ZelColor CallTileColors::microphoneOff()
{
    return c(0xEF9692);
}

ZelColor CallTileColors::deviceIcon()
{
    return c(0x9FB3D1);
}

ZelColor CallTileColors::poorConnection()
{
    return c(0xF0AC6E);
}

ZelColor CallTileColors::lostConnection()
{
    return c(0xEF9692);
}

ZelColor CallTileColors::agendaNumber()
{
    return c(0x78B0F8);
}

// Translucent, so the line tints whatever is under it; it is also the colour from which the
// speaking frame's blend starts.
ZelColor CallTileColors::idleFrame()
{
    return ZelColor(0xFFFFFFFFu).withOpacity(0.08);
}

CallTileText::CallTileText(QString text, ZelTextStyle style, ZelColor color, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_font(style.font())
    , m_color(color)
    , m_lineHeight(style.lineHeight())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

// An unchanged text returns early and costs no new layout pass.
void CallTileText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The cached text is keyed by width alone, so a new text has to invalidate it. No widget is -1
    // wide, which forces the next paint to shape it again.
    m_shownWidth = -1;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize CallTileText::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    // Rounded up with one pixel to spare, so that rounding does not elide a text given its full
    // hint: an advance of 57.3 asks for 59.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 1,
                 int(std::ceil(std::max(m_lineHeight, metrics.height()))));
}

// Lets a layout squeeze the text to 24 pixels, or less for a shorter one, and leaves the rest to
// the ellipsis.
QSize CallTileText::minimumSizeHint() const
{
    return QSize(qMin(24, sizeHint().width()), sizeHint().height());
}

void CallTileText::paintEvent(QPaintEvent *)
{
    // Shaped once per text and width: the name plate repaints with every video frame.
    if (m_shownWidth != width()) {
        const QFontMetricsF metrics(m_font);
        m_shown.setText(metrics.elidedText(m_text, Qt::ElideRight, width()));
        // Without this, QStaticText guesses the format and could read markup in the text.
        m_shown.setTextFormat(Qt::PlainText);
        // Prepared with the same font the painter gets below, otherwise drawing would lay the text
        // out again.
        m_shown.prepare(QTransform(), m_font);
        m_shownWidth = width();
    }
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(m_color.q());
    const QSizeF size = m_shown.size();
    // Right-to-left text sits at the right edge: 60 wide in a widget of 100, it starts at 40.
    const double x = layoutDirection() == Qt::RightToLeft ? width() - size.width() : 0;
    p.drawStaticText(QPointF(x, (height() - size.height()) / 2), m_shown);
}

CallTileIcon::CallTileIcon(QString icon, int size, ZelColor color, QWidget *parent)
    : QWidget(parent)
    , m_icon(std::move(icon))
    , m_size(size)
    , m_color(color)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Rendered for the screen's pixel ratio, then drawn at the logical size. An icon that yields no
// image leaves the widget blank.
void CallTileIcon::paintEvent(QPaintEvent *)
{
    const QImage image = ZelIconAssets::render(m_icon, m_size, m_color.q(), devicePixelRatioF());
    if (image.isNull())
        return;
    QPainter p(this);
    p.drawImage(QRectF(0, 0, m_size, m_size), image);
}

AgendaNumberBadge::AgendaNumberBadge(int number, QWidget *parent)
    : ZelWidget(parent)
    , m_number(number)
{
    setObjectName(QStringLiteral("AgendaNumberBadge"));
    const ZelTextStyle style = ZelThemeContext::zelText(nullptr).labelMedium.withWeight(600);
    auto *text = new CallTileText(QString::number(number), style, CallTileColors::agendaNumber());
    auto *plate = new CallPlate(text, QMargins(10, 4, 10, 4));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(plate);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Sets the accessible name at once. Inside the constructor this call runs the badge's own
    // version, even if a class were derived from it.
    retranslate();
}

void AgendaNumberBadge::retranslate()
{
    // The visible number is read out as its queue position.
    setAccessibleName(ZelL10nContext::l10n(this).callQueuePosition(m_number));
}

} // namespace zel
