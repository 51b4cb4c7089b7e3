/*
 * Turns named icons into QIcons and paints a switch that never changes its own state: a tap emits
 * the opposite of m_checked, and the host answers by building a new switch.
 */
#include "editor_switch.h"

#include "zel_icon_assets.h"
#include "zel_paint.h"

#include <QGuiApplication>
#include <QPainter>

namespace zel {

QIcon editorIcon(const char *name, int size, const QColor &color)
{
    // Rendered for the screen's pixel ratio, or at 1.0 when no application object exists.
    const double dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QImage image = ZelIconAssets::render(zelIconPath(name), size, color, dpr);
    return QIcon(QPixmap::fromImage(std::move(image)));
}

EditorSwitch::EditorSwitch(bool checked, QString name, QWidget *parent)
    : ZelWidget(parent)
    , m_checked(checked)
{
    setObjectName(name);
    setProperty("zelSwitch", true);
    setFixedSize(sizeHint());
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setTapAction([this] { Q_EMIT toggled(!m_checked); });
}

void EditorSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZelColors &c = zel();
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    zelPaintBox(p, track, track.height() / 2, m_checked ? c.primary.solid : c.surfaceMuted,
                m_checked ? std::nullopt : std::optional<ZelColor>(c.controlBorder));
    // At 44 by 26 the track is 42 by 24 and the knob 18 wide: it starts at x = 4 when off and at x
    // = 22 when on.
    const double d = track.height() - 6;
    const double x = m_checked ? track.right() - 3 - d : track.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush((m_checked ? c.primary.onFill : c.textSecondary).q());
    p.drawEllipse(QRectF(x, track.top() + 3, d, d));
}

} // namespace zel
