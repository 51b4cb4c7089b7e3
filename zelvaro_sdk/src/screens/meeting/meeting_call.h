#pragma once

#include "core/callkit/call_options.h"
#include "screens/meeting/call_end_navigator.h"
#include "screens/meeting/call_resizable_sheet.h"
#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

namespace zel {

class CallDevicesController;
class CallWidget;
class CallKit;
class CallTranscriptSession;
class LiveCaptionsOverlay;
class CallStageHeader;
class LiveKitCallDeviceSource;
class CallStageScaffold;
class KitChoiceSegments;
class ScreenWakeLock;
class WaitCallUser;
class ZelRouter;

// What the side panel shows.
enum class MeetingPanel { chat, transcript };
QString meetingPanelName(MeetingPanel panel);

// The full-window view of the running call ("/meeting"): attaches to the
// engine's call or starts one, keeps the screen awake, shows the connecting
// view until the room connects, then the room layout with its header, stage,
// outgoing-call wait and the transcript and chat in a side panel (wide
// windows) or sheets; pops itself when its call ends.
class MeetingCall : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kWideWidth = 900;
    static constexpr int kPanelWidth = 380;

    MeetingCall(CallOptions options, std::optional<QString> title, CallKit &kit, ZelRouter &router,
                Clock &clock = Clock::system(), QWidget *parent = nullptr);
    ~MeetingCall() override;

    // The toggling rule: the shown value closes, another one takes its place.
    static std::optional<MeetingPanel> toggled(std::optional<MeetingPanel> shown,
                                               MeetingPanel value);
    // The overlays the panel leaves room for.
    static bool showsCaptions(bool hasTranscript, std::optional<MeetingPanel> shown);
    static bool showsToasts(bool hasFeed, bool chatPopups, std::optional<MeetingPanel> shown);

    bool wide() const;
    bool connectedLayout() const { return m_roomLayout; }
    std::optional<MeetingPanel> panel() const { return m_panel; }
    // The panel as shown (none on a narrow window).
    std::optional<MeetingPanel> shownPanel() const;
    CallStageHeader *header() const { return m_header; }
    WaitCallUser *waitCall() const { return m_wait; }
    LiveCaptionsOverlay *captions() const { return m_captions; }
    // The video stage of the room layout; none before it is built.
    CallWidget *stage() const;
    QWidget *sidePanel() const { return m_side; }
    CallResizableSheet *sheet() const { return m_sheet; }
    CallEndNavigator &endNavigator() { return m_navigator; }
    // Elapsed seconds and head count of the header's last rendering.
    qint64 elapsedSeconds() const;
    int headCount() const;

    void openTranscript(const QString &source);
    void openChat(const QString &source);
    // Opens the chat after a question to the AI; none without the AI agent.
    std::function<void()> askAiAction();
    // The devices of the running call (the control bar's); none until the
    // bar is built.
    CallDevicesController *devices() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void attachOrStart();
    // Takes the running call's options and title in place of the route's.
    void adoptRunningCall();
    void onCallEnded();
    bool inTree() const;
    void follow();
    void buildConnecting();
    void buildRoom();
    void setPanel(std::optional<MeetingPanel> panel);
    void updatePanel();
    void tick();
    std::function<void()> backAction();

    CallOptions m_options;
    QString m_title;
    CallKit &m_kit;
    ZelRouter &m_router;
    Clock &m_clock;
    CallEndNavigator m_navigator;
    std::unique_ptr<ScreenWakeLock> m_wakeLock;
    std::optional<MeetingPanel> m_panel;
    bool m_entered = false;
    // Opened over a running call, which it attaches to rather than starting one.
    bool m_openedOnRunningCall = false;
    bool m_roomLayout = false;
    bool m_built = false;
    CallStageScaffold *m_scaffold = nullptr;
    CallStageHeader *m_header = nullptr;
    WaitCallUser *m_wait = nullptr;
    QWidget *m_side = nullptr;
    KitChoiceSegments *m_segments = nullptr;
    QWidget *m_sideContent = nullptr;
    std::shared_ptr<CallTranscriptSession> m_transcript;
    LiveCaptionsOverlay *m_captions = nullptr;
    QPointer<CallWidget> m_stage;
    QWidget *m_toasts = nullptr;
    QPointer<CallResizableSheet> m_sheet;
    Clock::TimerId m_tick = 0;
    bool m_wasWide = false;
};

} // namespace zel
