/*
 * Runs the screen shown before joining a meeting: a strip of the users already there, the camera
 * area and the controls. It keeps the chosen microphone and camera flags and hands them to the
 * join callback. A poller feeds loadUsers(), which rebuilds the strip when the list differs. The
 * camera choice (m_cameraOn) and the capture (m_track) are separate: visibility changes release
 * and reopen the capture while the choice stands. State changes end in render(), which brings the
 * camera view, its notice and the buttons in line. Work that waits holds a QPointer to the widget
 * and tests it after resuming.
 */
#include "screens/meeting/preview/preview_widget.h"

#include "api/api_failure.h"
#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "core/app_binding.h"
#include "core/callkit/media/media_stack_channel.h"
#include "core/callkit/room/local_media.h"
#include "core/callkit/room/room_types.h"
#include "core/routing/zel_router.h"
#include "engine/engine.h"
#include "models/zel_actor.h"
#include "screens/meeting/devices/call_device_messages.h"
#include "screens/meeting/devices/call_device_picker.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "screens/meeting/devices/livekit_call_device_source.h"
#include "screens/meeting/devices/livekit_mic_level_source.h"
#include "screens/meeting/preview/camera_preview_widget.h"
#include "screens/meeting/preview/preview_controls.h"
#include "screens/meeting/preview/preview_transcript.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "utils/string_extensions.h"
#include "widgets/images/zel_avatar.h"
#include "zel_localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace zel {

namespace {
constexpr int kAvatarSize = 40;
constexpr int kStripHeight = 56;
constexpr int kBalance = 50;

// Created at the first use and shared by the previews that were given no media source of their
// own.
LocalMediaSource &mediaStack()
{
    static MediaStackChannel channel;
    return channel;
}

// Null without an engine; the camera tile is then built without frames.
engine::TextureRegistrar *engineTextures()
{
    engine::Engine *engine = AppBinding::engine();
    return engine ? engine->textureRegistrar() : nullptr;
}

QCoro::Task<QList<ZelUser>> meetingUsers(QString accId, QString actorId)
{
    auto request = zelApi().meet.userList(std::move(accId), std::move(actorId));
    const RpcUserList reply = co_await std::move(request);
    co_return reply.users;
}

// A task that ends at once, for the poller to run when the widget is already gone.
QCoro::Task<> idle()
{
    co_return;
}

// Takes the shared pointer by value: the coroutine's frame keeps the track alive until stop() has
// finished, even when the widget that opened it is destroyed meanwhile.
QCoro::Task<> stopTrack(std::shared_ptr<LocalVideoTrack> track)
{
    try {
        co_await track->stop();
    } catch (...) {
        // A capture that already went holds nothing.
    }
}
} // namespace

PreviewWidget::PreviewWidget(Join onJoin, std::shared_ptr<ZelActor> actor, PreviewDeps deps,
                             QWidget *parent)
    : ZelWidget(parent)
    , m_onJoin(std::move(onJoin))
    , m_actor(actor ? std::move(actor) : std::make_shared<ZelActor>())
    , m_deps(std::move(deps))
    , m_clock(m_deps.clock ? *m_deps.clock : Clock::system())
{
    setObjectName(QStringLiteral("PreviewWidget"));
    // Missing dependencies get their defaults here, because loadUsers() and renderCamera() call
    // these functions without testing them.
    if (!m_deps.users)
        m_deps.users = meetingUsers;
    if (!m_deps.textures)
        m_deps.textures = engineTextures;

    m_stripContent = new QWidget;
    m_stripRow = new QHBoxLayout(m_stripContent);
    m_stripRow->setContentsMargins(16, 0, 16, 0);
    m_stripRow->setSpacing(8);
    m_strip = new QScrollArea;
    m_strip->setObjectName(QStringLiteral("previewUserStrip"));
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setWidgetResizable(true);
    m_strip->setWidget(m_stripContent);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_strip->setFixedHeight(kStripHeight);
    m_strip->viewport()->setAutoFillBackground(false);
    m_stripContent->setAutoFillBackground(false);

    m_cameraSlot = new QWidget;
    m_cameraSlot->setObjectName(QStringLiteral("previewCameraSlot"));
    m_cameraSlot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *slot = new QVBoxLayout(m_cameraSlot);
    slot->setContentsMargins(0, 0, 0, 0);

    // The callbacks below can be called late, so they hold a guarded pointer and do nothing once
    // the widget is gone.
    const QPointer<PreviewWidget> self(this);
    PreviewControls::Actions actions;
    actions.microphone = [self](bool on) {
        if (self)
            self->changeMicrophone(on);
    };
    actions.camera = [self](bool on) {
        if (self)
            detached(self->changeCamera(on), QStringLiteral("preview camera"));
    };
    actions.join = [self] {
        if (self)
            self->join();
    };
    actions.transcript = [self] {
        if (self)
            self->openTranscript();
    };
    actions.devices = [self] {
        if (self)
            detached(self->openDevices(), QStringLiteral("preview devices"));
    };
    m_controls = new PreviewControls(m_microphoneOn, m_cameraOn, std::move(actions));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(12);
    column->addWidget(m_strip);
    column->addWidget(m_cameraSlot, 1);
    column->addWidget(m_controls);
    // Balances the strip, so the camera sits in the middle.
    column->addSpacing(kBalance);

    // Polls the users every 5 s while this page is on top, backing off on failures.
    m_poller = std::make_unique<BackoffPoller>(
        QString::fromLatin1(kPollerName), [self] { return self ? self->loadUsers() : idle(); },
        [self] { return self && self->routeIsCurrent(); }, &m_clock);
    m_poller->start();
    // Paused while the application is hidden, polled at once when it is shown again.
    if (engine::Engine *engine = AppBinding::engine())
        m_lifecycle = connect(engine, &engine::Engine::lifecycleStateChanged, this,
                              [this](engine::AppLifecycleState state) { onLifecycle(int(state)); });
    // The camera is given up while a page covers this one (the call's among
    // them) and comes back when this page is on top again.
    m_routes =
        connect(&ZelRouter::instance(), &ZelRouter::changed, this, [this] { followVisibility(); });
    // The first pass fills the strip with the waiting line and puts the avatar view into the
    // camera slot, so the page is complete before any answer arrives.
    renderUsers();
    render();
}

// The event filter and the connections go first, so that no window, route or lifecycle change can
// reopen the camera during teardown. The devices controller is disposed before it is destroyed.
// Stopping the track runs as a detached task that owns the track and does not need this widget.
PreviewWidget::~PreviewWidget()
{
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    disconnect(m_lifecycle);
    disconnect(m_routes);
    if (m_devices)
        m_devices->dispose();
    m_devices.reset();
    m_poller->stop();
    releaseCamera();
}

// The widget may be the page itself or sit somewhere inside it; without a current page the answer
// is false.
bool PreviewWidget::routeIsCurrent() const
{
    QWidget *page = ZelRouter::instance().currentPage();
    return page && (page == this || page->isAncestorOf(this));
}

bool PreviewWidget::event(QEvent *event)
{
    // A new theme or language counts as a change of what the preview depends on.
    const QEvent::Type type = event->type();
    // Before the first show nothing is polled from here, since showEvent() schedules the first
    // poll itself.
    if (m_shownOnce && (type == ZelThemeScope::changeEventType() || type == QEvent::LanguageChange))
        m_poller->pokeNow();
    return ZelWidget::event(event);
}

// True when the user can see the preview: the widget is shown, the application is not hidden, the
// page is on top and the window is not minimised. Each can change without the others, so each
// change leads to followVisibility().
bool PreviewWidget::cameraShown() const
{
    if (!isVisible() || m_appHidden || !routeIsCurrent())
        return false;
    const QWidget *top = window();
    return top && !top->isMinimized();
}

// Brings the capture in line with what is visible. With the camera chosen off there is nothing to
// do. Releasing leaves m_cameraOn true, and that is how a later call knows to reopen.
void PreviewWidget::followVisibility()
{
    if (!m_cameraOn)
        return;
    if (cameraShown()) {
        reopenCamera();
    } else if (m_track) {
        // Nobody sees it: the camera goes dark until the preview is seen again.
        releaseCamera();
        render();
    }
}

// Watches the top-level window for minimising and restoring, and passes the event on, so the
// window still handles it.
bool PreviewWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        followVisibility();
    return ZelWidget::eventFilter(watched, event);
}

void PreviewWidget::hideEvent(QHideEvent *event)
{
    ZelWidget::hideEvent(event);
    followVisibility();
}

void PreviewWidget::showEvent(QShowEvent *event)
{
    ZelWidget::showEvent(event);
    // Minimising the window hides no child: its state changes are watched.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        // The top-level window can change when the widget moves to another parent, so the filter
        // is taken off the old window before the new one is watched.
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    followVisibility();
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The first build polls at once, after the navigation that shows it settled.
    const QPointer<PreviewWidget> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_poller->pokeNow();
    });
}

// The flag is set before followVisibility() runs, because cameraShown() reads it; the other way
// round, hiding the application would leave the camera open.
void PreviewWidget::onLifecycle(int state)
{
    switch (engine::AppLifecycleState(state)) {
    case engine::AppLifecycleState::Hidden:
        m_appHidden = true;
        m_poller->stop();
        followVisibility();
        break;
    case engine::AppLifecycleState::Resumed:
        m_appHidden = false;
        m_poller->start();
        m_poller->pokeNow();
        followVisibility();
        break;
    case engine::AppLifecycleState::Inactive:
        break;
    }
}

QCoro::Task<> PreviewWidget::loadUsers()
{
    const QPointer<PreviewWidget> self(this);
    auto loading = m_deps.users(m_actor->accId, m_actor->id);
    // The widget may be destroyed while the request runs, so self is tested before m_users is
    // read. A request that throws leaves the strip as it was, and the exception goes on to the
    // poller.
    QList<ZelUser> users = co_await std::move(loading);
    // The same people again change nothing on the screen.
    if (!self || users == m_users)
        co_return;
    m_users = std::move(users);
    renderUsers();
    Q_EMIT changed();
}

// Changes the flag alone; no microphone is opened for it here. The flag counts when the user
// joins.
void PreviewWidget::changeMicrophone(bool on)
{
    m_microphoneOn = on;
    render();
}

// Turns the capture on or off and records the choice. Opening suspends, so the widget can be
// destroyed or hidden before the track arrives, and both cases are handled after the wait. On
// success the new track replaces the old one; on failure the method returns without setting
// m_cameraOn.
QCoro::Task<> PreviewWidget::changeCamera(bool on)
{
    // One capture at a time: a tap while one opens is ignored.
    if (m_cameraBusy)
        co_return;
    const QPointer<PreviewWidget> self(this);
    if (on) {
        m_cameraBusy = true;
        auto opening = openCamera();
        std::shared_ptr<LocalVideoTrack> track = co_await std::move(opening);
        // Without the widget nobody else owns the new track, so it is stopped here; otherwise the
        // camera would stay on with no preview.
        if (!self) {
            if (track)
                detached(stopTrack(track), QStringLiteral("preview camera release"));
            co_return;
        }
        m_cameraBusy = false;
        if (!track) {
            // Nothing to capture: the flag stays off, the avatar stays, and
            // the line under it says the camera could not be opened.
            m_cameraFailed = true;
            render();
            co_return;
        }
        m_cameraFailed = false;
        // A track still held is stopped before the new one takes its place.
        releaseCamera();
        m_track = std::move(track);
        if (!cameraShown()) {
            // Hidden while it opened: the choice stands, the capture waits.
            releaseCamera();
        }
    } else {
        releaseCamera();
    }
    // Set also when the track was just released for being out of sight: on with no track means
    // that followVisibility() will open the camera when the preview is seen again.
    m_cameraOn = on;
    render();
}

// Opens a capture with the device and options chosen in the device settings. A failure of the
// media source becomes a logged warning and a null track, which changeCamera() turns into the
// notice.
QCoro::Task<std::shared_ptr<LocalVideoTrack>> PreviewWidget::openCamera()
{
    const PreviewCameraOptions options = deviceSource()->previewCameraOptions();
    LocalMediaSource &media = m_deps.media ? *m_deps.media : mediaStack();
    QString cause;
    try {
        // An empty device identifier is passed when no camera was chosen.
        auto opening = media.openCamera(options.deviceId.value_or(QString()), options.capture);
        std::shared_ptr<LocalVideoTrack> track = co_await std::move(opening);
        co_return track;
    } catch (const RoomError &e) {
        // The device layer's reason ("No camera detected", the framework's
        // words for a camera that refused) and its code.
        cause =
            e.code().isEmpty() ? e.message() : QStringLiteral("%1 (%2)").arg(e.message(), e.code());
    } catch (...) {
        cause = errorText(std::current_exception());
    }
    // Reached after a failure alone, since a successful opening returns inside the try block. An
    // error with message "Busy" and code "E1" is logged as "Busy (E1)"; without a code it is just
    // "Busy".
    slog().warning(QStringLiteral("Camera preview unavailable"), cause);
    co_return std::shared_ptr<LocalVideoTrack>();
}

void PreviewWidget::reopenCamera()
{
    // The busy test has to come before the flag is cleared below: changeCamera() returns at once
    // while another opening runs, and the user's choice would be lost.
    if (!m_cameraOn || m_track || m_cameraBusy || !cameraShown())
        return;
    // Opened as a new choice: should it fail, the flag ends off.
    m_cameraOn = false;
    detached(changeCamera(true), QStringLiteral("preview camera"));
}

// The exchange empties m_track before the stop begins, so a second call finds nothing and does no
// harm. The view is not updated here; callers that stay on screen call render() afterwards.
void PreviewWidget::releaseCamera()
{
    if (std::shared_ptr<LocalVideoTrack> track = std::exchange(m_track, nullptr))
        detached(stopTrack(std::move(track)), QStringLiteral("preview camera release"));
}

// Created when first needed and then kept. The room getter is empty, as there is no call yet. The
// track getter reads m_track at the time of asking, so it follows the camera as it is opened and
// released.
LiveKitCallDeviceSource *PreviewWidget::deviceSource()
{
    if (!m_deviceSource) {
        const QPointer<PreviewWidget> self(this);
        m_deviceSource = std::make_unique<LiveKitCallDeviceSource>(
            CallDeviceSurface::preview, LiveKitCallDeviceSource::RoomGetter(),
            [self]() -> std::shared_ptr<LocalVideoTrack> { return self ? self->m_track : nullptr; },
            m_deps.hardware);
    }
    return m_deviceSource.get();
}

QCoro::Task<> PreviewWidget::openDevices()
{
    const QPointer<PreviewWidget> self(this);
    // The controller is created at the first opening and reused for later ones, while the meter
    // below is made anew each time.
    if (!m_devices) {
        m_devices = std::make_unique<CallDevicesController>(
            [self](CallDeviceKind kind) {
                if (self)
                    AppToast::toast(self, callDeviceLostMessage(kind));
            },
            deviceSource(), CallDeviceSurface::preview);
    }
    const QPointer<CallDevicesController> controller = m_devices.get();
    MicLevelDeps deps;
    deps.hardware = m_deps.hardware;
    deps.media = m_deps.media;
    deps.clock = &m_clock;
    // One meter per opening, on a capture of the chosen microphone.
    auto meter = std::make_unique<LiveKitMicLevelSource>(CallDeviceSurface::preview, deps);
    m_devicesOpen = true;
    // The picker gets a plain pointer to the meter, which this coroutine's frame owns. The wait
    // below keeps the frame, and with it the meter, alive until the picker's task has ended.
    auto showing = showCallDevicePicker(this, controller, meter.get(), m_clock);
    co_await std::move(showing);
    // Closed, and the meter's capture released.
    if (self)
        m_devicesOpen = false;
}

void PreviewWidget::openTranscript()
{
    openPreviewTranscript(this, *m_actor);
}

// Without a callback, or when it returns false, the capture goes on and the user can try again.
// The callback may change what is on screen, so self is tested before the widget is touched.
void PreviewWidget::join()
{
    const QPointer<PreviewWidget> self(this);
    const bool pushed = m_onJoin && m_onJoin(m_microphoneOn, m_cameraOn);
    // The call opens the camera itself: the preview's capture makes way and
    // the flag stays as chosen.
    if (pushed && self) {
        releaseCamera();
        render();
    }
}

void PreviewWidget::renderUsers()
{
    // Deleting a layout item does not delete its widget, so both are deleted. The stretches have
    // no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_stripRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The label was deleted with its item above. It stays null while users are listed, and
    // applyTheme() and retranslate() test for that.
    m_waiting = nullptr;
    m_avatars.clear();
    // Equal stretches before and after the content keep it in the middle of the strip while there
    // is room to spare.
    m_stripRow->addStretch(1);
    if (m_users.isEmpty()) {
        m_waiting = zelMakeLabel(ZelL10nContext::l10n(this).meetingWaitingForOthers());
        m_waiting->setObjectName(QStringLiteral("previewWaiting"));
        zelStyleLabel(m_waiting, zelText().bodyMedium, zel().color(32));
        m_stripRow->addWidget(m_waiting);
    } else {
        for (const ZelUser &user : std::as_const(m_users)) {
            auto *avatar = new ZelAvatar(user.saId, kAvatarSize);
            avatar->setToolTip(plainToolTip(user.nick));
            m_avatars << avatar;
            m_stripRow->addWidget(avatar);
        }
    }
    m_stripRow->addStretch(1);
}

// A camera view keeps the track it was built with, so a different track needs a new view. Two null
// tracks count as equal: switching the microphone with the camera off keeps the avatar view
// instead of rebuilding it.
void PreviewWidget::renderCamera()
{
    if (m_camera && m_camera->track() == m_track)
        return;
    delete m_camera;
    m_camera = new CameraPreviewWidget(m_track, m_track ? m_deps.textures() : nullptr);
    m_cameraSlot->layout()->addWidget(m_camera);
}

// An empty text clears the line. With a track the view drops the text itself, so no test for that
// is needed here.
void PreviewWidget::renderCameraNotice()
{
    if (m_camera)
        m_camera->setNotice(m_cameraFailed ? ZelL10nContext::l10n(this).devicesCameraFailed()
                                           : QString());
}

// The view comes before its notice, because a newly built view starts without one. changed() is
// emitted on each call, even when nothing looks different.
void PreviewWidget::render()
{
    renderCamera();
    renderCameraNotice();
    m_controls->setState(m_microphoneOn, m_cameraOn);
    Q_EMIT changed();
}

void PreviewWidget::applyTheme()
{
    if (m_waiting)
        zelStyleLabel(m_waiting, zelText().bodyMedium, zel().color(32));
}

// The notice is stored in the view as finished text, so it has to be fetched again in the new
// language.
void PreviewWidget::retranslate()
{
    if (m_waiting)
        m_waiting->setText(ZelL10nContext::l10n(this).meetingWaitingForOthers());
    renderCameraNotice();
}

} // namespace zel
