#pragma once

#include "core/callkit/room/participant.h"

#include <QMarginsF>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;

namespace zel {

class ButtonCamera;
class ButtonLeave;
class ButtonMicrophone;
class ButtonMore;
class ButtonShareScreen;
class CallControlDensity;
class CallControlsDock;
class CallDevicesController;
class CallKit;
class LiveKitCallDeviceSource;
class StopSharingButton;

// How the bar lies for a view (window) size: portrait on a tablet-sized view
// (shortest side 600 or more) and on a view higher than wide, else landscape
// with a compact vertical dock of limited height; the stop-sharing pill goes
// above the dock in portrait and below it in landscape.
struct ButtonsBarLayout
{
    static constexpr int kSideInset = 16;
    static constexpr int kMinBottomInset = 40;
    static constexpr int kPillGap = 8;
    static constexpr int kMaxDockHeight = 500;

    bool landscape = false;
    // Landscape only: the dock's greatest height (it scrolls beyond).
    std::optional<int> maxDockHeight;
    bool operator==(const ButtonsBarLayout &) const = default;

    static ButtonsBarLayout of(const QSizeF &view, bool sharing);
    bool compact() const { return landscape; }
    Qt::Orientation direction() const { return landscape ? Qt::Vertical : Qt::Horizontal; }
    // Where a column of that size lies in a bar of that size: bottom centre
    // in portrait, at the vertical centre of the trailing edge in landscape,
    // inset 16 at the sides and at least 40 from the bottom, inside the
    // view's safe area except at the top.
    QRect columnRect(const QSize &bar, const QSize &column, const QMarginsF &safeArea,
                     bool rightToLeft) const;
};

// The call's control dock over the whole stage, for the room's local
// participant: microphone, camera, screen share, more and leave, plus the
// stop-sharing pill while the user's screen is shared. It follows every
// change of the participant. It owns the call's device controller (surface
// "call"), listing the devices at once and telling the user when one in use
// goes away. Only the column of controls takes pointer input; the rest of
// the stage reaches the tiles beneath.
class ButtonsBar : public QWidget
{
    Q_OBJECT
public:
    ButtonsBar(CallKit &kit, LocalParticipant *participant, QWidget *parent = nullptr);
    ~ButtonsBar() override;

    LocalParticipant *participant() const { return m_participant; }
    // Moves the subscription to another participant and rebuilds.
    void setParticipant(LocalParticipant *participant);
    CallDevicesController *devices() const { return m_devices.get(); }

    // What the bar shows now.
    ButtonsBarLayout shownLayout() const { return m_layout; }
    bool sharing() const;
    QWidget *column() const { return m_column; }
    CallControlsDock *dock() const;
    // The dock's scroller (landscape only).
    QScrollArea *scroller() const;
    // The stop-sharing pill; none while not sharing.
    StopSharingButton *stopSharing() const;
    ButtonMicrophone *microphone() const { return m_mic; }
    ButtonCamera *camera() const { return m_camera; }
    ButtonShareScreen *shareScreen() const { return m_share; }
    ButtonMore *more() const { return m_more; }
    ButtonLeave *leave() const { return m_leave; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void rebuild();
    void buildColumn();
    void place();
    QSizeF viewSize() const;
    QMarginsF safeArea() const;

    CallKit &m_kit;
    QPointer<LocalParticipant> m_participant;
    QMetaObject::Connection m_subscription;
    std::unique_ptr<LiveKitCallDeviceSource> m_deviceSource;
    std::unique_ptr<CallDevicesController> m_devices;
    ButtonsBarLayout m_layout;
    bool m_built = false;
    ButtonMicrophone *m_mic;
    ButtonCamera *m_camera;
    ButtonShareScreen *m_share;
    ButtonMore *m_more;
    ButtonLeave *m_leave;
    QPointer<QWidget> m_column;
    QPointer<CallControlsDock> m_dock;
    QPointer<QWidget> m_pillBox;
    QPointer<StopSharingButton> m_pill;
};

} // namespace zel
