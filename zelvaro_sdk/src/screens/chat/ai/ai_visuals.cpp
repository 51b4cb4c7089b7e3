/*
 * Paints the AI look of the chat: a two-colour gradient, a tinted icon, and two round decorative
 * widgets built from them. Both widgets paint a gradient circle first and then lay the icon over
 * its centre in the theme's onFill colour. Colours are read from the theme on every paint, so the
 * widgets store none of them. Both let mouse events pass through to what lies beneath.
 */
#include "screens/chat/ai/ai_visuals.h"

#include "theme/zel_theme_context.h"
#include "widgets/zel_icon_assets.h"

#include <QPainter>
#include <QPainterPath>

namespace zel {

QLinearGradient aiGradient(const QWidget *context, const QRectF &box, bool soft)
{
    const ZelColors &c = ZelThemeContext::zel(context);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    const double opacity = soft ? 0.14 : 1.0;
    g.setColorAt(0, c.primary.accent.withOpacity(opacity).q());
    g.setColorAt(1, c.tertiary.accent.withOpacity(opacity).q());
    return g;
}

void aiPaintIcon(QPainter &painter, const char *icon, const QRectF &box, const QColor &color)
{
    // The device's pixel ratio goes into the render so that the icon can match the density of the
    // screen it is painted on.
    const QImage image = ZelIconAssets::render(zelIconPath(icon), box.width(), color,
                                               painter.device()->devicePixelRatioF());
    // An icon that could not be rendered is left out; the circle under it still shows.
    if (!image.isNull())
        painter.drawImage(box.topLeft(), image);
}

AiOrb::AiOrb(QWidget *parent)
    : ZelWidget(parent)
{
    setObjectName(QStringLiteral("AiOrb"));
    setFixedSize(sizeHint());
    setAccessibleName(QString()); // decoration only
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AiOrb::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(kGlow, kGlow, kSize, kSize);
    // The glow: the first colour at 35 %, fading out over the blur radius.
    const QColor glow = zel().primary.accent.withOpacity(0.35).q();
    // The radius is 36 + 37.44 = 73.44 around a centre at 76, so the halo ends inside the 152-wide
    // widget and is not clipped.
    QRadialGradient halo(circle.center(), kSize / 2.0 + 36 * 1.0 + 1.44);
    halo.setColorAt(0.0, glow);
    // This stop is 36 / 73.44, about 0.49: the glow keeps its full strength up to the circle's
    // edge and fades only outside it.
    halo.setColorAt(double(kSize) / 2.0 / (kSize / 2.0 + 37.44), glow);
    // The end colour is the glow itself at alpha 0, so the fade changes opacity and not hue.
    QColor clear = glow;
    clear.setAlpha(0);
    halo.setColorAt(1.0, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(circle.center(), kSize / 2.0 + 37.44, kSize / 2.0 + 37.44);
    p.setBrush(aiGradient(this, circle));
    p.drawEllipse(circle);
    const double icon = 0.46 * kSize;
    aiPaintIcon(p, "custom_icons__ai.svg",
                QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon),
                zel().primary.onFill.q());
}

AiAvatar::AiAvatar(int size, QWidget *parent)
    : ZelWidget(parent)
    , m_size(size)
{
    setObjectName(QStringLiteral("AiAvatar"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AiAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, m_size, m_size);
    p.setPen(Qt::NoPen);
    p.setBrush(aiGradient(this, circle));
    p.drawEllipse(circle);
    // A size of 50 gives a 29-wide icon with a margin of 10.5 on each side.
    const double icon = 0.58 * m_size;
    aiPaintIcon(p, "custom_icons__ai.svg",
                QRectF((m_size - icon) / 2, (m_size - icon) / 2, icon, icon),
                zel().primary.onFill.q());
}

} // namespace zel
