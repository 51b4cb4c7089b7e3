#pragma once

#include "core/guard/backoff_poller.h"
#include "models/zel_user.h"
#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace engine {
class TextureRegistrar;
}

namespace zel {

class CallDevicesController;
class CameraPreviewWidget;
class HardwareService;
class LiveKitCallDeviceSource;
class LocalMediaSource;
class LocalVideoTrack;
class PreviewControls;
class ZelActor;
class ZelAvatar;

// What the preview works with; empty members use the process-wide ones.
struct PreviewDeps
{
    // The users in the actor's meeting ("meet/user/list").
    std::function<QCoro::Task<QList<ZelUser>>(QString accId, QString actorId)> users;
    // The poller's time.
    Clock *clock = nullptr;
    // Where the camera preview captures from (the media stack).
    LocalMediaSource *media = nullptr;
    // Where the camera's frames arrive (the engine's texture registrar).
    std::function<engine::TextureRegistrar *()> textures;
    // The devices the picker lists and chooses.
    HardwareService *hardware = nullptr;
};

// The pre-join preview of an actor's meeting: who is in it (polled every
// 5 s while the event's page is the current route, backing off to 60 s on
// failures, paused while the application is hidden), the user's own camera,
// the microphone and camera choice, the device picker, the live transcript
// and the join button. The camera captures only while the preview is seen:
// another tab of the event, a page over it (the meeting screen a join pushes,
// whose call opens the camera itself), a minimised window or a hidden
// application release it, and it is opened again once the preview is seen.
class PreviewWidget : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr const char *kPollerName = "preview_user_list";

    // True when the meeting screen was pushed.
    using Join = std::function<bool(bool microphoneOn, bool cameraOn)>;

    PreviewWidget(Join onJoin, std::shared_ptr<ZelActor> actor, PreviewDeps deps = {},
                  QWidget *parent = nullptr);
    ~PreviewWidget() override;

    bool microphoneOn() const { return m_microphoneOn; }
    bool cameraOn() const { return m_cameraOn; }
    std::shared_ptr<LocalVideoTrack> cameraTrack() const { return m_track; }
    // A camera capture is being opened.
    bool cameraBusy() const { return m_cameraBusy; }
    // The last attempt to open the camera failed (shown under the avatar
    // until a camera opens).
    bool cameraFailed() const { return m_cameraFailed; }
    QList<ZelUser> users() const { return m_users; }
    const BackoffPoller &poller() const { return *m_poller; }
    // The text shown while nobody is in the meeting; none once somebody is.
    QLabel *waitingLabel() const { return m_waiting; }
    QList<ZelAvatar *> avatars() const { return m_avatars; }
    CameraPreviewWidget *cameraPreview() const { return m_camera; }
    PreviewControls *controls() const { return m_controls; }
    // The device picker is open, or its meter still releases its capture.
    bool devicesOpen() const { return m_devicesOpen; }
    // The device controller, once the picker was opened.
    CallDevicesController *devices() const { return m_devices.get(); }
    // Whether the page that holds the preview is the router's current page.
    bool routeIsCurrent() const;
    // Whether the user can see the preview: shown, on the current page, in
    // a window that is not minimised, in an application that is not hidden.
    bool cameraShown() const;

    void changeMicrophone(bool on);
    // On: opens a capture of the chosen camera (a failure is logged once
    // with its cause, leaves the flag off and is shown under the avatar).
    // Off: releases the capture.
    QCoro::Task<> changeCamera(bool on);
    // Opens the device picker; completes when it closed.
    QCoro::Task<> openDevices();
    void openTranscript();
    // The join button's action after its report.
    void join();

Q_SIGNALS:
    // The shown state changed (users, flags or the camera track).
    void changed();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void applyTheme() override;
    void retranslate() override;

private:
    QCoro::Task<> loadUsers();
    QCoro::Task<std::shared_ptr<LocalVideoTrack>> openCamera();
    void reopenCamera();
    void releaseCamera();
    // Releases or reopens the chosen camera as the preview is hidden or seen.
    void followVisibility();
    void onLifecycle(int state);
    LiveKitCallDeviceSource *deviceSource();
    void renderUsers();
    void renderCamera();
    void renderCameraNotice();
    void render();

    Join m_onJoin;
    std::shared_ptr<ZelActor> m_actor;
    PreviewDeps m_deps;
    Clock &m_clock;
    bool m_microphoneOn = false;
    bool m_cameraOn = false;
    bool m_cameraBusy = false;
    bool m_cameraFailed = false;
    bool m_devicesOpen = false;
    bool m_shownOnce = false;
    bool m_appHidden = false;
    QPointer<QWidget> m_watchedWindow;
    std::shared_ptr<LocalVideoTrack> m_track;
    QList<ZelUser> m_users;
    std::unique_ptr<BackoffPoller> m_poller;
    QMetaObject::Connection m_lifecycle;
    QMetaObject::Connection m_routes;
    std::unique_ptr<LiveKitCallDeviceSource> m_deviceSource;
    std::unique_ptr<CallDevicesController> m_devices;

    QScrollArea *m_strip;
    QWidget *m_stripContent;
    QHBoxLayout *m_stripRow;
    QLabel *m_waiting = nullptr;
    QList<ZelAvatar *> m_avatars;
    QWidget *m_cameraSlot;
    CameraPreviewWidget *m_camera = nullptr;
    PreviewControls *m_controls;
};

} // namespace zel
