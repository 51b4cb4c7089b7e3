/*
 * Paints one of six release-note pictures, chosen by m_art. paintEvent collects the theme's
 * colours in an Ink, scales and centres the canvas and clips to it, so the draw functions work in
 * canvas units alone. They share one painter and inherit its pen and brush: rounded() leaves the
 * pen off and its fill as the brush, and several shapes after it rely on that. Later shapes cover
 * earlier ones, so the order of the calls is the stacking order.
 */
#include "screens/settings/whats_new_art_view.h"

#include "zel_icon_assets.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace zel {

namespace {
// paintEvent fills this by position, so the order of the fields must match the list there: card
// comes from surfaceRaised, line from borderStrong, accent from primary.solid.
struct Ink
{
    QColor surface, card, line, muted, accent, success, warning, danger, text;
};

void rounded(QPainter &p, const QRectF &r, double radius, const QColor &fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

// A small screen: title bar, three rows, a sun or a moon.
void miniScreen(QPainter &p, const QRectF &r, const QColor &bg, const QColor &fg,
                const QColor &accent, bool moon)
{
    // This call also turns the pen off for the ellipses below, which set only a brush.
    rounded(p, r, 10, bg);
    rounded(p, QRectF(r.left() + 10, r.top() + 10, r.width() - 44, 8), 4, fg);
    const QRectF sky(r.right() - 26, r.top() + 6, 16, 16);
    p.setBrush(accent);
    p.drawEllipse(sky);
    // A second disc in the background colour, moved by (5, -3), covers part of the first and
    // leaves a crescent.
    if (moon) {
        p.setBrush(bg);
        p.drawEllipse(sky.translated(5, -3));
    }
    // The dots start 32, 54 and 76 below the top; the last ends at 90, well inside the 124 high
    // screens of drawTheme.
    for (int i = 0; i < 3; ++i) {
        const double y = r.top() + 32 + i * 22;
        p.setBrush(accent);
        p.drawEllipse(QRectF(r.left() + 10, y, 14, 14));
        rounded(p, QRectF(r.left() + 30, y + 3, r.width() - 44, 8), 4, fg);
    }
}

// Each screen is laid out around the origin, from -55 to 55 and -62 to 62, so rotate() turns it
// about its own centre. The restore() between them keeps the second transform from adding to the
// first. The centres are 80 apart and the screens 110 wide, so the second overlaps the first.
void drawTheme(QPainter &p, const Ink &ink)
{
    p.save();
    p.translate(100, 88);
    p.rotate(-8);
    miniScreen(p, QRectF(-55, -62, 110, 124), ink.card, ink.line, ink.warning, false);
    p.restore();
    p.save();
    p.translate(180, 88);
    p.rotate(8);
    miniScreen(p, QRectF(-55, -62, 110, 124), ink.text, ink.muted, ink.accent, true);
    p.restore();
}

void drawInbox(QPainter &p, const Ink &ink)
{
    // The bell with its counter.
    QPainterPath bell;
    bell.moveTo(122, 84);
    // Both control points lie at y = 40, but the curve only reaches a quarter of 84 plus three
    // quarters of 40, so the dome tops out at y = 51.
    bell.cubicTo(122, 40, 158, 40, 158, 84);
    bell.lineTo(164, 92);
    bell.lineTo(116, 92);
    bell.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ink.accent);
    p.drawPath(bell);
    p.drawEllipse(QRectF(133, 92, 14, 10));
    p.setBrush(ink.danger);
    p.drawEllipse(QRectF(152, 36, 22, 22));
    // Text is drawn with the pen, which was off for the shapes so far.
    p.setPen(ink.surface);
    QFont f = p.font();
    // A pixel size is scaled along with the painter, so the digit keeps its proportion to the
    // disc.
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(152, 36, 22, 22), Qt::AlignCenter, QStringLiteral("3"));
    // The search field with status dots.
    rounded(p, QRectF(40, 118, 200, 36), 18, ink.card);
    p.setPen(QPen(ink.muted, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(54, 128, 12, 12));
    p.drawLine(QPointF(65, 139), QPointF(70, 144));
    const QColor dots[] = {ink.success, ink.warning, ink.danger};
    for (int i = 0; i < 3; ++i) {
        // The magnifier above left a wide pen, which would outline the dots.
        p.setPen(Qt::NoPen);
        p.setBrush(dots[i]);
        p.drawEllipse(QRectF(186 + i * 14, 131, 10, 10));
    }
}

// The row starts at x = -20, so the canvas clip cuts its left end and it looks pushed out. It ends
// at 164, six units before the first action at 170; the actions start at 170, 204 and 238.
void drawSwipe(QPainter &p, const Ink &ink)
{
    // The actions revealed on the right: read, star, mute.
    const QColor actions[] = {ink.accent, ink.warning, ink.muted};
    for (int i = 0; i < 3; ++i)
        rounded(p, QRectF(170 + i * 34, 58, 30, 60), 8, actions[i]);
    // The row pushed to the left.
    rounded(p, QRectF(-20, 58, 184, 60), 12, ink.card);
    p.setBrush(ink.accent);
    p.drawEllipse(QRectF(0, 70, 36, 36));
    rounded(p, QRectF(46, 74, 90, 10), 5, ink.line);
    rounded(p, QRectF(46, 92, 60, 8), 4, ink.muted);
    // The swipe's arrow.
    p.setPen(QPen(ink.accent, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(150, 140), QPointF(100, 140));
    p.drawLine(QPointF(100, 140), QPointF(110, 132));
    p.drawLine(QPointF(100, 140), QPointF(110, 148));
}

void drawDevices(QPainter &p, const Ink &ink)
{
    rounded(p, QRectF(50, 14, 180, 148), 14, ink.card);
    // Rows start at y = 26, 60, 94 and 128. The first three get level bars and a tick; the fourth
    // has an accent disc instead.
    for (int i = 0; i < 4; ++i) {
        const double y = 26 + i * 34;
        const bool selected = i < 3;
        // The tick of the row before leaves an accent pen, which would outline this disc.
        p.setPen(Qt::NoPen);
        p.setBrush(i == 3 ? ink.accent : ink.line);
        p.drawEllipse(QRectF(62, y + 4, 20, 20));
        rounded(p, QRectF(90, y + 6, 60, 8), 4, ink.line);
        // Of four bars, 3 - i are green: three in the first row, two in the second, one in the
        // third.
        if (selected) {
            // Level bars.
            for (int b = 0; b < 4; ++b)
                rounded(p, QRectF(90 + b * 8, y + 18, 5, 6), 2,
                        b < 3 - i % 3 ? ink.success : ink.muted);
            p.setPen(QPen(ink.accent, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(196, y + 14), QPointF(202, y + 20));
            p.drawLine(QPointF(202, y + 20), QPointF(214, y + 8));
        }
    }
}

void drawWide(QPainter &p, const Ink &ink)
{
    rounded(p, QRectF(20, 16, 240, 144), 12, ink.card);
    const QColor tiles[] = {ink.accent, ink.success, ink.warning, ink.danger};
    for (int i = 0; i < 4; ++i)
        rounded(p, QRectF(30, 28 + i * 30, 22, 22), 6, tiles[i]);
    // Widths alternate between 100 and 80, so the longest bar ends at x = 166, just left of the
    // download card at 170.
    for (int i = 0; i < 4; ++i)
        rounded(p, QRectF(66, 32 + i * 30, 100 - (i % 2) * 20, 10), 5, ink.line);
    // The download card.
    rounded(p, QRectF(170, 92, 80, 58), 10, ink.accent);
    p.setPen(QPen(ink.surface, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(210, 104), QPointF(210, 128));
    p.drawLine(QPointF(200, 118), QPointF(210, 128));
    p.drawLine(QPointF(220, 118), QPointF(210, 128));
    p.drawLine(QPointF(196, 138), QPointF(224, 138));
}
} // namespace

WhatsNewArtView::WhatsNewArtView(WhatsNewArt art, QString icon, QWidget *parent)
    : ZelWidget(parent)
    , m_art(art)
    , m_icon(std::move(icon))
{
    setObjectName(QStringLiteral("whatsNewArt"));
    // Decoration: no accessible name, nothing to focus.
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    // Mouse events go to the widget underneath instead of stopping at the picture.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WhatsNewArtView::paintEvent(QPaintEvent *)
{
    const ZelColors &c = zel();
    const Ink ink{c.surface,       c.surfaceRaised, c.borderStrong, c.surfaceMuted, c.primary.solid,
                  c.success.solid, c.warning.solid, c.error.solid,  c.textStrong};
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The smaller ratio lets the whole canvas fit. At 560 x 176 the ratios are 2 and 1, so the
    // scale is 1 and the translation leaves 140 pixels on either side.
    const double scale = std::min(width() / kCanvas.width(), height() / kCanvas.height());
    p.translate((width() - kCanvas.width() * scale) / 2, (height() - kCanvas.height() * scale) / 2);
    p.scale(scale, scale);
    // Set after the transform, so the rectangle is in canvas units and nothing is painted into the
    // margins.
    p.setClipRect(QRectF(QPointF(0, 0), kCanvas));
    switch (m_art) {
    case WhatsNewArt::icon: {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary.subtle.q());
        // Disc and icon share the canvas centre (140, 88). If the SVG does not load, the disc is
        // drawn alone.
        p.drawEllipse(QRectF(96, 44, 88, 88));
        QSvgRenderer svg(ZelIconAssets::resourceFor(m_icon));
        if (svg.isValid())
            svg.render(&p, QRectF(116, 64, 48, 48));
        break;
    }
    case WhatsNewArt::theme:
        drawTheme(p, ink);
        break;
    case WhatsNewArt::inbox:
        drawInbox(p, ink);
        break;
    case WhatsNewArt::swipe:
        drawSwipe(p, ink);
        break;
    case WhatsNewArt::callDevices:
        drawDevices(p, ink);
        break;
    case WhatsNewArt::wideScreens:
        drawWide(p, ink);
        break;
    }
}

} // namespace zel
