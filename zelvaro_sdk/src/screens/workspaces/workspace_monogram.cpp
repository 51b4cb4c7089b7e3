#include "screens/workspaces/workspace_monogram.h"

#include "letter_avatar.h"
#include "zel_avatar_text.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <tuple>

namespace zel {

WorkspaceMonogram::WorkspaceMonogram(QString name, double size, QWidget *parent)
    : ZelWidget(parent)
    , m_name(std::move(name))
    , m_size(size)
{
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString WorkspaceMonogram::initials(const QString &name)
{
    return avatarLetter(name);
}

int WorkspaceMonogram::paletteIndex(const QString &name)
{
    return int(ZelAvatarText::hashOf(name) % std::tuple_size_v<decltype(ZelColors::avatarColors)>);
}

ZelColor WorkspaceMonogram::colorFor(const ZelColors &colors, const QString &name)
{
    return ZelAvatarText::hueFor(colors, name);
}

QSize WorkspaceMonogram::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void WorkspaceMonogram::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, m_size, m_size);
    QPainterPath path;
    path.addRoundedRect(box, 0.28 * m_size, 0.28 * m_size);
    p.fillPath(path, colorFor(zel(), m_name).q());
    QFont font = ZelTextStyle{.size = 0.38 * m_size, .weight = 700, .height = 1.0}.font();
    p.setFont(font);
    // The initial is white on every palette colour by design.
    p.setPen(QColor(Qt::white));
    p.drawText(box, Qt::AlignCenter, initials(m_name));
}

} // namespace zel
