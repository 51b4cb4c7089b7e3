#include "screens/notifications/notification_avatar.h"

#include "screens/notifications/notification_texts.h"
#include "widgets/images/zel_image.h"

#include <QPainter>
#include <QPainterPath>

namespace zel {

NotificationAvatar::NotificationAvatar(QString name, QString avatarUrl, int size, QWidget *parent)
    : ZelWidget(parent)
    , m_name(std::move(name))
    , m_size(size)
{
    setFixedSize(size, size);
    if (avatarUrl.startsWith(QLatin1String("http"))) {
        m_image = new ZelImage(std::move(avatarUrl), ZelBoxFit::cover, size, size, this);
        m_image->setClipCircle(true);
        m_image->setGeometry(0, 0, size, size);
    }
}

QString NotificationAvatar::letter() const
{
    return notificationAvatarLetter(m_name);
}

QColor NotificationAvatar::background() const
{
    QColor c = notificationAvatarColor(m_name);
    c.setAlphaF(isDark() ? 0.22 : 0.12);
    return c;
}

QColor NotificationAvatar::letterColor() const
{
    const ZelColor base{notificationAvatarColor(m_name).rgba()};
    return ZelColor::lerp(base, zel().textPrimary, 0.2).q();
}

void NotificationAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background());
    p.drawEllipse(rect());
    QFont f = zelText().labelLarge.font();
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(letterColor());
    p.drawText(rect(), Qt::AlignCenter, letter());
}

} // namespace zel
