#include "screens/meeting/video/buttons_bar.h"

#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/participant.h"
#include "screens/meeting/controls/button_more.h"
#include "screens/meeting/controls/call_bar_buttons.h"
#include "screens/meeting/controls/stop_sharing_button.h"
#include "screens/meeting/devices/call_device_messages.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "screens/meeting/devices/livekit_call_device_source.h"
#include "screens/meeting/stage/call_control_button.h"
#include "screens/meeting/stage/call_stage_scaffold.h"
#include "theme/zel_breakpoints.h"
#include "theme/zel_media_query.h"
#include "utils/app_toast.h"
#include "utils/detached.h"

#include <QEvent>
#include <QRegion>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace zel {

ButtonsBarLayout ButtonsBarLayout::of(const QSizeF &view, bool sharing)
{
    ButtonsBarLayout out;
    out.landscape = !ZelBreakpoints::isTabletSize(view) && view.width() > view.height();
    if (out.landscape) {
        const int reserve = sharing ? 150 : 100;
        out.maxDockHeight = std::max(0, std::min(int(view.height()) - reserve, kMaxDockHeight));
    }
    return out;
}

QRect ButtonsBarLayout::columnRect(const QSize &bar, const QSize &column, const QMarginsF &safeArea,
                                   bool rightToLeft) const
{
    const int left = kSideInset + int(safeArea.left());
    const int right = kSideInset + int(safeArea.right());
    const int bottom = std::max(kMinBottomInset, int(safeArea.bottom()));
    const int width = std::min(column.width(), std::max(0, bar.width() - left - right));
    const int height = column.height();
    int x;
    int y;
    if (landscape) {
        // The trailing edge: the right one, the left one in a right-to-left layout.
        x = rightToLeft ? left : bar.width() - right - width;
        y = (bar.height() - bottom - height) / 2;
    } else {
        x = left + (bar.width() - left - right - width) / 2;
        y = bar.height() - bottom - height;
    }
    return QRect(x, std::max(0, y), width, height);
}

ButtonsBar::ButtonsBar(CallKit &kit, LocalParticipant *participant, QWidget *parent)
    : QWidget(parent)
    , m_kit(kit)
    , m_participant(participant)
{
    setObjectName(QStringLiteral("ButtonsBar"));
    setAttribute(Qt::WA_NoSystemBackground);
    // The call's devices, listed at once; a device in use that goes is
    // replaced and the user told while the bar is shown.
    CallKit *engine = &kit;
    m_deviceSource = std::make_unique<LiveKitCallDeviceSource>(CallDeviceSurface::call,
                                                               [engine] { return engine->room(); });
    QPointer<ButtonsBar> self(this);
    m_devices = std::make_unique<CallDevicesController>(
        [self](CallDeviceKind kind) {
            if (self)
                AppToast::toast(self, callDeviceLostMessage(kind));
        },
        m_deviceSource.get(), CallDeviceSurface::call);
    // The last microphone or camera gone: it is turned off the way its
    // button turns it off, and the user told.
    m_devices->setNoneLeft([self, engine](CallDeviceKind kind) {
        if (kind == CallDeviceKind::mic)
            detached(engine->setMicrophoneEnabledFixIOS(false), QStringLiteral("devices_mic_off"));
        else if (kind == CallDeviceKind::camera)
            detached(engine->setCameraEnabled(false), QStringLiteral("devices_camera_off"));
        const QString message = callDeviceNoneLeftMessage(kind);
        if (self && !message.isEmpty())
            AppToast::toast(self, message);
    });
    detached(m_devices->refresh(), QStringLiteral("call devices"));
    // A microphone or camera that would not start: its control stays off and
    // the user is told why.
    connect(&kit, &CallKit::publicationFailed, this, [this](TrackSource source) {
        if (source == TrackSource::Microphone)
            AppToast::toast(this, callDeviceFailedMessage(CallDeviceKind::mic));
        else if (source == TrackSource::Camera)
            AppToast::toast(this, callDeviceFailedMessage(CallDeviceKind::camera));
    });

    m_mic = new ButtonMicrophone(participant, kit, this);
    m_camera = new ButtonCamera(participant, kit, this);
    m_share = new ButtonShareScreen(participant, kit, this);
    m_more = new ButtonMore(m_devices.get(), kit, this);
    m_leave = new ButtonLeave(kit, this);
    if (participant)
        m_subscription = connect(participant, &Participant::changed, this, &ButtonsBar::rebuild);
    rebuild();
}

ButtonsBar::~ButtonsBar()
{
    disconnect(m_subscription);
    if (m_devices)
        m_devices->dispose();
    m_devices.reset();
    m_deviceSource.reset();
}

void ButtonsBar::setParticipant(LocalParticipant *participant)
{
    if (participant == m_participant)
        return;
    disconnect(m_subscription);
    m_participant = participant;
    if (participant)
        m_subscription = connect(participant, &Participant::changed, this, &ButtonsBar::rebuild);
    m_mic->setParticipant(participant);
    m_camera->setParticipant(participant);
    m_share->setParticipant(participant);
    rebuild();
}

bool ButtonsBar::sharing() const
{
    return m_participant && m_participant->isScreenShareEnabled();
}

CallControlsDock *ButtonsBar::dock() const
{
    return m_dock;
}

QScrollArea *ButtonsBar::scroller() const
{
    return m_dock ? m_dock->findChild<QScrollArea *>() : nullptr;
}

StopSharingButton *ButtonsBar::stopSharing() const
{
    return m_pillBox && !m_pillBox->isHidden() ? m_pill.data() : nullptr;
}

QSizeF ButtonsBar::viewSize() const
{
    const auto media = ZelMediaQuery::of(this);
    if (media && !media->size.isEmpty())
        return media->size;
    return QSizeF(size());
}

QMarginsF ButtonsBar::safeArea() const
{
    const auto media = ZelMediaQuery::of(this);
    return media ? media->padding : QMarginsF();
}

void ButtonsBar::rebuild()
{
    m_mic->refresh();
    m_camera->refresh();
    m_share->refresh();
    const bool shares = sharing();
    const ButtonsBarLayout next = ButtonsBarLayout::of(viewSize(), shares);
    // The dock is made again only when the orientation changes, never for a
    // change a control's own tap caused.
    if (!m_built || next.landscape != m_layout.landscape) {
        m_layout = next;
        buildColumn();
    }
    m_layout = next;
    // The whole dock, its glass inset included, keeps to the height limit.
    if (QScrollArea *scroll = scroller())
        scroll->setMaximumHeight(
            m_layout.maxDockHeight
                ? std::max(0, *m_layout.maxDockHeight - 2 * CallControlsDock::inset(true, true))
                : QWIDGETSIZE_MAX);
    m_pillBox->setVisible(shares);
    place();
}

void ButtonsBar::buildColumn()
{
    m_built = true;
    const QList<QWidget *> controls{m_mic, m_camera, m_share, m_more, m_leave};
    // The controls leave the old dock before it goes.
    for (QWidget *control : controls)
        control->setParent(this);
    if (m_column) {
        m_column->hide();
        m_column->deleteLater();
    }
    std::optional<QSize> limits;
    if (m_layout.maxDockHeight)
        limits = QSize(QWIDGETSIZE_MAX, std::max(0, *m_layout.maxDockHeight -
                                                        2 * CallControlsDock::inset(true, true)));
    m_dock = new CallControlsDock(controls, m_layout.direction(), true, limits, m_layout.compact());
    m_dock->setObjectName(QStringLiteral("buttonsBarDock"));
    // A scroller fills its content's background by default; the glass shows through here.
    if (QScrollArea *scroll = scroller(); scroll && scroll->widget())
        scroll->widget()->setAutoFillBackground(false);
    auto *density = new CallControlDensity(m_dock, m_layout.compact());

    QPointer<CallKit> engine(&m_kit);
    m_pill = new StopSharingButton([engine] {
        if (engine)
            detached(engine->setScreenShareEnabled(), QStringLiteral("StopSharingButton"));
    });
    m_pillBox = new QWidget;
    m_pillBox->setObjectName(QStringLiteral("buttonsBarPill"));
    auto *pillColumn = new QVBoxLayout(m_pillBox);
    pillColumn->setContentsMargins(0, ButtonsBarLayout::kPillGap, 0, ButtonsBarLayout::kPillGap);
    pillColumn->addWidget(m_pill, 0, Qt::AlignHCenter);

    m_column = new QWidget(this);
    // The shared-element tag of the bar.
    m_column->setObjectName(QStringLiteral("meeting-buttons-bar"));
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    if (m_layout.landscape) {
        column->addWidget(density, 0, Qt::AlignHCenter);
        column->addWidget(m_pillBox, 0, Qt::AlignHCenter);
    } else {
        column->addWidget(m_pillBox, 0, Qt::AlignHCenter);
        column->addWidget(density, 0, Qt::AlignHCenter);
    }
    // The controls came into the density after they were made.
    for (CallControlButton *button : m_dock->findChildren<CallControlButton *>())
        button->updateDensity();
    // A scroller asks for room for scroll bars it never shows: the column is
    // as wide as its controls.
    if (QScrollArea *scroll = scroller(); scroll && scroll->widget()) {
        scroll->widget()->layout()->activate();
        scroll->setFixedWidth(scroll->widget()->sizeHint().width());
    }
    m_column->show();
}

void ButtonsBar::place()
{
    if (!m_column)
        return;
    // The nested layouts take a changed limit or pill now, innermost first.
    QList<QWidget *> chain;
    for (QWidget *w = scroller(); w && w != m_column; w = w->parentWidget())
        chain << w;
    if (m_pillBox)
        chain.prepend(m_pillBox);
    for (QWidget *w : std::as_const(chain))
        if (w->layout())
            w->layout()->activate();
    m_column->layout()->activate();
    m_column->adjustSize();
    const QRect box = m_layout.columnRect(size(), m_column->size(), safeArea(),
                                          layoutDirection() == Qt::RightToLeft);
    m_column->setGeometry(box);
    // Pointer input outside the column reaches the stage beneath.
    setMask(QRegion(box));
    m_column->raise();
}

void ButtonsBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

bool ButtonsBar::event(QEvent *event)
{
    // A new window can change the orientation.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        rebuild();
    return QWidget::event(event);
}

} // namespace zel
