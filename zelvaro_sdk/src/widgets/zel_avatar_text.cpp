/*
 * Draws a round avatar with up to two initials, coloured by a hash of the name. The name and size
 * are fixed at construction; the colours and font are read from the theme at each paint.
 * paintEvent() keeps the finished face as an image and draws it anew when one of those inputs or
 * the pixel ratio changes.
 */
#include "zel_avatar_text.h"

#include <QPainter>
#include <QRegularExpression>

namespace zel {

namespace {
QString firstCodePoint(const QString &part)
{
    if (part.isEmpty())
        return QString();
    // A character outside the basic plane takes two UTF-16 units, and taking one would leave half
    // a pair.
    const int length =
        part.size() > 1 && part.at(0).isHighSurrogate() && part.at(1).isLowSurrogate() ? 2 : 1;
    return part.left(length);
}
} // namespace

// The initials are built from m_name because the parameter has been moved from; this needs m_name
// to stay declared before m_initials.
ZelAvatarText::ZelAvatarText(QString name, double size, QWidget *parent)
    : ZelWidget(parent)
    , m_name(std::move(name))
    , m_initials(initials(m_name))
    , m_size(size)
{
    setFixedSize(qRound(size), qRound(size));
    setAccessibleName(m_name);
}

QString ZelAvatarText::initials(const QString &name)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList parts = name.trimmed().split(space, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("?");
    if (parts.size() == 1)
        return firstCodePoint(parts.at(0)).toUpper();
    return (firstCodePoint(parts.at(0)) + firstCodePoint(parts.at(1))).toUpper();
}

quint32 ZelAvatarText::hashOf(const QString &name)
{
    quint32 h = 0;
    // For "ab" this gives 97, then 97 * 31 + 98 = 3105. Unsigned wrap-around does no harm, as the
    // mask keeps the low 31 bits anyway.
    for (QChar unit : name)
        h = (h * 31u + unit.unicode()) & 0x7FFFFFFFu;
    return h;
}

ZelColor ZelAvatarText::hueFor(const ZelColors &colors, const QString &name)
{
    // The palette must not be empty, as its size is the divisor.
    return colors.avatarColors.at(hashOf(name) % colors.avatarColors.size());
}

ZelColor ZelAvatarText::hueFor(const QWidget *context, const QString &name)
{
    return hueFor(ZelThemeContext::zel(context), name);
}

ZelColor ZelAvatarText::textColorOn(const ZelColors &colors, ZelColor circle)
{
    return circle.isLight() ? colors.scale1.last() : ZelColor(0xFFFFFFFF);
}

QSize ZelAvatarText::sizeHint() const
{
    return QSize(qRound(m_size), qRound(m_size));
}

void ZelAvatarText::paintEvent(QPaintEvent *)
{
    const ZelColor circle = hueFor(zel(), m_name);
    const QRgb text = textColorOn(zel(), circle).q().rgba();
    const QFont font = zelText().bodyMedium.withSize(0.38 * m_size).withWeight(600).font();
    const qreal dpr = devicePixelRatioF();
    // The initials and size are not compared, since they do not change after construction.
    if (m_face.isNull() || m_faceCircle != circle.q().rgba() || m_faceText != text ||
        m_faceFont != font || m_face.devicePixelRatio() != dpr) {
        const QRectF box(0, 0, m_size, m_size);
        m_face = QImage((box.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        // Lets the painter work in logical units: a size of 40 at ratio 2 fills 80x80 pixels.
        m_face.setDevicePixelRatio(dpr);
        m_face.fill(Qt::transparent);
        QPainter face(&m_face);
        face.setRenderHint(QPainter::Antialiasing);
        face.setPen(Qt::NoPen);
        face.setBrush(circle.q());
        face.drawEllipse(box);
        face.setFont(font);
        face.setPen(QColor::fromRgba(text));
        face.drawText(box, Qt::AlignCenter, m_initials);
        m_faceCircle = circle.q().rgba();
        m_faceText = text;
        m_faceFont = font;
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_face);
}

} // namespace zel
