/*
 * Draws one tile of the video stage and lays out the ready-made widgets it is given. The tile
 * adopts those widgets in its constructor and adds a frame widget above the video; a resize then
 * sets geometry, stacking order and the rounded mask. The frame runs its own timer and derives
 * both line width and colour from one progress value between 0 and 1. A tile built in place of
 * another can take over that value, so the frame moves on from what was shown. The frame and the
 * empty ground paint from cached images, redrawn when what they depend on changes.
 */
#include "screens/meeting/video/call_tile.h"

#include "screens/meeting/stage/call_stage.h"
#include "screens/meeting/stage/track_meeting_control.h"
#include "screens/meeting/video/call_tile_parts.h"
#include "widgets/zel_glass.h"
#include "zel_banded_paint.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <algorithm>

namespace zel {

CallTileAction::CallTileAction(QString icon, QString tooltip, std::function<void()> action,
                               QString controlName, bool on, QWidget *parent)
    : ZelWidget(parent)
    , m_icon(std::move(icon))
    , m_control(std::move(controlName))
    , m_on(on)
{
    setObjectName(QStringLiteral("CallTileAction"));
    setFixedSize(44, 44);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto *glyph = new CallTileIcon(m_icon, 16, CallStage::white());
    auto *glass = new ZelGlass(glyph, 999, QMargins(8, 8, 8, 8), true, false);
    glass->setFixedSize(32, 32);
    // Lets the press fall through to this widget, so the full 44 x 44 area reacts and not just the
    // ring around the circle.
    glass->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(glass, 0, Qt::AlignCenter);
    // Copied so that the tap callback does not reach back into this widget. The state reported is
    // the one before the press, because the report comes ahead of the action.
    const QString control = m_control;
    const bool state = m_on;
    setTapAction([control, state, action = std::move(action)] {
        trackMeetingControl(control, state);
        if (action)
            action();
    });
}

// The frame over the tile: 3 wide in the accent while speaking, else a 1 wide
// white hairline, moving between the two over 200 ms.
class CallTile::Frame : public QWidget
{
public:
    // Starts at rest on its target; nothing moves unless animateFrom() is called afterwards.
    Frame(bool highlight, bool rounded, Clock &clock, QWidget *parent)
        : QWidget(parent)
        , m_rounded(rounded)
        , m_clock(clock)
        , m_target(highlight ? 1.0 : 0.0)
        , m_value(m_target)
    {
        setObjectName(QStringLiteral("callTileFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // A pending step is withdrawn from the clock, which can outlive the frame.
    ~Frame() override
    {
        if (m_timer)
            m_clock.cancelTimer(m_timer);
    }

    // Moves from the shown state of an earlier frame to this one's.
    void animateFrom(double from)
    {
        // qFuzzyCompare is unreliable near zero, and the idle target is 0, so both sides are
        // shifted by one. An equal start needs no timer.
        if (qFuzzyCompare(from + 1, m_target + 1))
            return;
        m_from = from;
        m_value = from;
        m_start = m_clock.monotonicMs();
        schedule();
    }

    double value() const { return m_value; }
    // Line thickness, not widget width: 1 at progress 0, 2 at 0.5, 3 at 1. It hides
    // QWidget::width(), which is why the painting code names that one explicitly.
    double width() const { return 1 + 2 * m_value; }
    QColor color() const
    {
        return ZelColor::lerp(CallTileColors::idleFrame(), CallStage::accent().solid, m_value).q();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The outline changes only while it animates, but is painted with every video frame:
        // its corners and one slice of each side are drawn once into a small image, and the
        // sides are stretched from their slices. Antialiased stroking of the whole outline
        // cost more than the video under it.
        const double dpr = devicePixelRatioF();
        // The corner square is one pixel larger than the radius, 21, so the small image is 43
        // wide: two corners with a single straight pixel between them at offset 21.
        const int corner = kRadius + 1;
        const int small = 2 * corner + 1;
        // At a fractional scale the slices would not fall on whole image pixels, and below 43
        // pixels the corner pieces would overlap, so the outline is stroked directly.
        if (dpr != std::floor(dpr) || QWidget::width() < small || height() < small) {
            drawOutline(p, QRectF(rect()));
            return;
        }
        const QRgb rgba = color().rgba();
        const double w = width();
        // Width, colour and scale are the whole cache key. The rounding also shapes the image but
        // is fixed at construction.
        if (m_patch.isNull() || m_patchWidth != w || m_patchColor != rgba ||
            m_patch.devicePixelRatio() != dpr) {
            m_patch = QImage(QSize(small, small) * int(dpr), QImage::Format_ARGB32_Premultiplied);
            m_patch.setDevicePixelRatio(dpr);
            m_patch.fill(Qt::transparent);
            QPainter patch(&m_patch);
            drawOutline(patch, QRectF(0, 0, small, small));
            m_patchWidth = w;
            m_patchColor = rgba;
        }
        const int W = QWidget::width();
        const int H = height();
        const int c = corner;
        const int d = int(dpr);
        // The target is in logical pixels while the source rectangle addresses image pixels, hence
        // the scaling: at a ratio of 2 the slice at 21 is read from 42.
        auto piece = [&](QRect target, QRect source) {
            p.drawImage(target, m_patch,
                        QRect(source.topLeft() * d, source.size() * d));
        };
        // Corners and sides meet without overlapping; the idle line is translucent and would look
        // brighter where it was painted twice.
        piece(QRect(0, 0, c, c), QRect(0, 0, c, c));
        piece(QRect(W - c, 0, c, c), QRect(small - c, 0, c, c));
        piece(QRect(0, H - c, c, c), QRect(0, small - c, c, c));
        piece(QRect(W - c, H - c, c, c), QRect(small - c, small - c, c, c));
        if (w == std::floor(w)) {
            // A whole-pixel line along a side covers whole pixels: a plain fill.
            const int t = int(w);
            const QColor line = color();
            p.fillRect(QRect(c, 0, W - 2 * c, t), line);
            p.fillRect(QRect(c, H - t, W - 2 * c, t), line);
            zelFillInBands(p, QRect(0, c, t, H - 2 * c), line);
            zelFillInBands(p, QRect(W - t, c, t, H - 2 * c), line);
            return;
        }
        // A side is only as thick as the line (and its antialiased edge).
        const int t = std::min(c, int(std::ceil(w)) + 1);
        piece(QRect(c, 0, W - 2 * c, t), QRect(c, 0, 1, t));
        piece(QRect(c, H - t, W - 2 * c, t), QRect(c, small - t, 1, t));
        // The long sides in bands, as the fills above.
        const int band = kPaintBandRows / d;
        for (int y = c; y < H - c; y += band) {
            const int rows = std::min(band, H - c - y);
            piece(QRect(0, y, t, rows), QRect(0, c, t, 1));
            piece(QRect(W - t, y, t, rows), QRect(small - t, c, t, 1));
        }
    }

private:
    static constexpr qint64 kStepMs = 16;

    // Arms a single step; step() arms the next one while the move lasts. The guarded pointer turns
    // a late callback into a no-op once the frame is gone.
    void schedule()
    {
        QPointer<Frame> self(this);
        m_timer = m_clock.startTimer(kStepMs, [self] {
            if (self)
                self->step();
        });
    }

    void step()
    {
        // This timer has fired, so its id is dropped before schedule() may store a new one;
        // otherwise the destructor would cancel a spent id.
        m_timer = 0;
        const double t = std::clamp(double(m_clock.monotonicMs() - m_start) / kFrameMs, 0.0, 1.0);
        // The standard easing: quick start, gentle end.
        const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
        m_value = m_from + (m_target - m_from) * eased;
        update();
        if (t < 1)
            schedule();
    }

    void drawOutline(QPainter &p, const QRectF &area) const
    {
        p.setRenderHint(QPainter::Antialiasing);
        const double w = width();
        p.setPen(QPen(color(), w));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the box is inset by half the line to keep the stroke
        // inside the area. The radius shrinks equally: at width 3 it is 18.5, and the outer edge
        // still has radius 20.
        const QRectF box = area.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        const double radius = m_rounded ? std::max(0.0, kRadius - w / 2) : 0;
        p.drawRoundedRect(box, radius, radius);
    }

    QImage m_patch;
    double m_patchWidth = 0;
    QRgb m_patchColor = 0;
    bool m_rounded;
    Clock &m_clock;
    double m_target;
    double m_value;
    double m_from = 0;
    qint64 m_start = 0;
    Clock::TimerId m_timer = 0;
};

// Takes the given widgets as children, so they are destroyed with the tile. The clock must not be
// null and has to outlive the tile, as the frame keeps a reference to it.
CallTile::CallTile(Parts parts, QWidget *parent)
    : ZelWidget(parent)
    , m_video(parts.video)
    , m_highlight(parts.highlight)
    , m_rounded(parts.rounded)
    , m_hasVideo(parts.hasVideo)
    , m_badge(parts.badge)
    , m_action(parts.action)
{
    setObjectName(QStringLiteral("CallTile"));
    if (m_video)
        m_video->setParent(this);
    // An empty list gives no column at all, which place() treats as absent. The layout moves the
    // items under the column widget.
    auto column = [this](const QList<QWidget *> &items, const char *name) -> QWidget * {
        if (items.isEmpty())
            return nullptr;
        auto *box = new QWidget(this);
        box->setObjectName(QLatin1String(name));
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(kColumnGap);
        for (QWidget *item : items)
            layout->addWidget(item, 0, Qt::AlignLeading);
        return box;
    };
    if (m_badge)
        m_badge->setParent(this);
    m_top = column(parts.top, "callTileTop");
    m_bottom = column(parts.bottom, "callTileBottom");
    if (m_action)
        m_action->setParent(this);
    m_frame = new Frame(m_highlight, m_rounded, *parts.clock, this);
    // Children of a tile are shown with it.
    for (QWidget *w :
         {m_video, m_badge, m_top, m_bottom, m_action, static_cast<QWidget *>(m_frame)})
        if (w)
            w->show();
}

// The frame's line thickness: the call resolves to Frame::width(), not to the widget's own width.
double CallTile::frameWidth() const
{
    return m_frame->width();
}

QColor CallTile::frameColor() const
{
    return m_frame->color();
}

double CallTile::frameProgress() const
{
    return m_frame->value();
}

void CallTile::animateFrameFrom(double progress)
{
    m_frame->animateFrom(progress);
}

// Mirrors a rectangle for right-to-left layouts. In a tile 300 wide, a box at x 12 and 50 wide has
// right() 61 and moves to 238, again 12 from its edge.
QRect CallTile::visual(const QRect &r) const
{
    if (layoutDirection() != Qt::RightToLeft)
        return r;
    return QRect(width() - r.right() - 1, r.top(), r.width(), r.height());
}

void CallTile::place()
{
    const QRect box = rect();
    if (m_video)
        m_video->setGeometry(box);
    m_frame->setGeometry(box);
    // Leaves the end of the row to the action, which takes 44 pixels plus its inset of 4. A tile
    // 300 wide allows 240 for the badge and the top column.
    const int maxWidth = std::max(0, width() - kInset - kEndReserve);
    int y = kInset;
    if (m_badge) {
        const QSize hint = m_badge->sizeHint();
        m_badge->setGeometry(
            visual(QRect(kInset, y, std::min(hint.width(), maxWidth), hint.height())));
        // The top column starts under the badge, or at the inset when there is none.
        y += hint.height() + kColumnGap;
    }
    if (m_top) {
        const QSize hint = m_top->sizeHint();
        m_top->setGeometry(
            visual(QRect(kInset, y, std::min(hint.width(), maxWidth), hint.height())));
    }
    if (m_action)
        m_action->setGeometry(visual(QRect(width() - kActionInset - 44, kActionInset, 44, 44)));
    if (m_bottom) {
        const int w = std::max(0, std::min(m_bottom->sizeHint().width(), width() - 2 * kInset));
        // Anchored to the bottom edge and growing upwards; a tile 100 high allows at most 76,
        // leaving the inset at both ends.
        const int h = std::min(m_bottom->sizeHint().height(), std::max(0, height() - 2 * kInset));
        m_bottom->setGeometry(visual(QRect(kInset, height() - kInset - h, w, h)));
    }
    // Order matters, since the last one raised ends on top: the frame covers the video, and the
    // marks and the action cover the frame.
    m_frame->raise();
    if (m_badge)
        m_badge->raise();
    if (m_top)
        m_top->raise();
    if (m_bottom)
        m_bottom->raise();
    if (m_action)
        m_action->raise();
    // The mask clips the children too, which is what rounds the video. A tile that is square or
    // empty drops the mask.
    if (m_rounded && !box.isEmpty()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(box), kRadius, kRadius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        clearMask();
    }
}

// The constructor sets no geometry; Qt delivers a resize before the first show, and the children
// get their places here.
void CallTile::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    place();
}

void CallTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_hasVideo) {
        // The video covers the tile; the mask rounds its corners.
        zelFillInBands(p, rect(), Qt::black);
        return;
    }
    // The empty tile's ground changes only with its size; the tile repaints with the video
    // of its neighbours.
    const double dpr = devicePixelRatioF();
    if (m_ground.isNull() || m_ground.deviceIndependentSize() != QSizeF(size()) ||
        m_ground.devicePixelRatio() != dpr) {
        m_ground = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_ground.setDevicePixelRatio(dpr);
        m_ground.fill(Qt::transparent);
        QPainter g(&m_ground);
        g.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        const double radius = m_rounded ? kRadius : 0;
        clip.addRoundedRect(QRectF(rect()), radius, radius);
        g.setClipPath(clip);
        const QPointF centre = QRectF(rect()).center();
        // A radius of 0.9 of the shorter side.
        const double r = 0.9 * std::min(width(), height());
        // Keeps the radius positive for a tile with no width or height.
        QRadialGradient gradient(centre, std::max(1.0, r));
        gradient.setColorAt(0, CallTileColors::gradientCentre().q());
        gradient.setColorAt(1, CallTileColors::gradientEdge().q());
        g.fillRect(rect(), gradient);
    }
    zelDrawImageInBands(p, QRectF(rect()), m_ground);
}

} // namespace zel
