#include "zel_avatar_text.h"

#include <QPainter>
#include <QRegularExpression>

namespace zel {

namespace {
QString firstCodePoint(const QString &part)
{
    if (part.isEmpty())
        return QString();
    const int length =
        part.size() > 1 && part.at(0).isHighSurrogate() && part.at(1).isLowSurrogate() ? 2 : 1;
    return part.left(length);
}
} // namespace

ZelAvatarText::ZelAvatarText(QString name, double size, QWidget *parent)
    : ZelWidget(parent)
    , m_name(std::move(name))
    , m_size(size)
{
    setFixedSize(qRound(size), qRound(size));
    setAccessibleName(m_name);
}

QString ZelAvatarText::initials(const QString &name)
{
    const QStringList parts =
        name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("?");
    if (parts.size() == 1)
        return firstCodePoint(parts.at(0)).toUpper();
    return (firstCodePoint(parts.at(0)) + firstCodePoint(parts.at(1))).toUpper();
}

quint32 ZelAvatarText::hashOf(const QString &name)
{
    quint32 h = 0;
    for (QChar unit : name)
        h = (h * 31u + unit.unicode()) & 0x7FFFFFFFu;
    return h;
}

ZelColor ZelAvatarText::hueFor(const ZelColors &colors, const QString &name)
{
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
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(circle.q());
    p.drawEllipse(QRectF(0, 0, m_size, m_size));
    const ZelTextStyle style = zelText().bodyMedium.withSize(0.38 * m_size).withWeight(600);
    p.setFont(style.font());
    p.setPen(textColorOn(zel(), circle).q());
    p.drawText(QRectF(0, 0, m_size, m_size), Qt::AlignCenter, initials(m_name));
}

} // namespace zel
