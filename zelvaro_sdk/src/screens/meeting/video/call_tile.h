#pragma once

#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QImage>
#include <QPointer>

#include <functional>

namespace zel {

// The full-screen button of a tile: a 44 x 44 target around a 32 x 32 dark
// glass circle with a 16 white icon. A press reports the control with its
// state, then runs the action.
class CallTileAction : public ZelWidget
{
    Q_OBJECT
public:
    CallTileAction(QString icon, QString tooltip, std::function<void()> action, QString controlName,
                   bool on, QWidget *parent = nullptr);
    QString icon() const { return m_icon; }
    QString controlName() const { return m_control; }
    bool on() const { return m_on; }
    QSize sizeHint() const override { return {44, 44}; }

private:
    QString m_icon;
    QString m_control;
    bool m_on;
};

// The frame of one participant tile: the video (or the empty ground), the
// speaking frame, the agenda badge and the top column at the top start, the
// action at the top end and the bottom column at the bottom start, all
// clipped to rounded corners unless the tile fills the stage.
class CallTile : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kRadius = 20;
    static constexpr int kInset = 12;
    static constexpr int kActionInset = 4;
    static constexpr int kEndReserve = 48;
    static constexpr int kColumnGap = 4;
    static constexpr int kFrameMs = 200;

    struct Parts
    {
        QWidget *video = nullptr;
        bool highlight = false;
        bool rounded = true;
        bool hasVideo = false;
        QWidget *badge = nullptr;
        QList<QWidget *> top;
        QWidget *action = nullptr;
        QList<QWidget *> bottom;
        // What the frame's 200 ms move runs on.
        Clock *clock = &Clock::system();
    };

    explicit CallTile(Parts parts, QWidget *parent = nullptr);

    bool highlight() const { return m_highlight; }
    bool rounded() const { return m_rounded; }
    bool hasVideo() const { return m_hasVideo; }
    QWidget *video() const { return m_video; }
    QWidget *badge() const { return m_badge; }
    QWidget *action() const { return m_action; }
    QWidget *topColumn() const { return m_top; }
    QWidget *bottomColumn() const { return m_bottom; }
    // The frame as drawn now (it moves over 200 ms).
    double frameWidth() const;
    QColor frameColor() const;
    // 0 for the idle frame, 1 for the speaking one; an earlier tile's value
    // makes this one move from it.
    double frameProgress() const;
    void animateFrameFrom(double progress);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Frame;
    void place();
    QRect visual(const QRect &r) const;

    QWidget *m_video;
    bool m_highlight;
    bool m_rounded;
    bool m_hasVideo;
    QWidget *m_badge;
    QWidget *m_top = nullptr;
    QWidget *m_action;
    QWidget *m_bottom = nullptr;
    Frame *m_frame;
    // The empty tile's painted ground, for its size.
    QImage m_ground;
};

} // namespace zel
