/*
 * Runs the call screen as two views over the engine's state. follow() compares the room's
 * connection with m_roomLayout and builds the connecting view or the room layout when they differ
 * or m_built was cleared. The constructor builds a first view at once, and attachOrStart() joins
 * the running call or starts one two event-loop turns later. In the room layout m_panel holds the
 * chosen panel, and updatePanel() derives from it, the window width and the settings what the side
 * panel, captions and toasts show. tick() renews itself each second to refresh the header.
 */
#include "screens/meeting/meeting_call.h"

#include "api/rpc/api_config.h"
#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/transcript/call_transcript_session.h"
#include "core/routing/zel_router.h"
#include "models/session_user.h"
#include "screens/meeting/call_resizable_sheet.h"
#include "screens/meeting/captions/caption_settings_sheet.h"
#include "screens/meeting/captions/live_captions_overlay.h"
#include "screens/meeting/chat/call_chat_button.h"
#include "screens/meeting/chat/call_chat_panel.h"
#include "screens/meeting/chat/call_comment_toasts.h"
#include "screens/meeting/chat/stage_top_overlay.h"
#include "screens/meeting/devices/call_device_messages.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "screens/meeting/devices/livekit_call_device_source.h"
#include "screens/meeting/keys/call_mic_keys.h"
#include "screens/meeting/on_the_go/call_on_the_go.h"
#include "screens/meeting/on_the_go/on_the_go_stage.h"
#include "screens/meeting/screen_wake_lock.h"
#include "screens/meeting/stage/call_stage.h"
#include "screens/meeting/stage/call_stage_header.h"
#include "screens/meeting/stage/call_stage_scaffold.h"
#include "screens/meeting/thermal_call_notice.h"
#include "screens/meeting/transcript/meeting_transcript.h"
#include "screens/meeting/transcript/transcript_sheet.h"
#include "screens/meeting/video/buttons_bar.h"
#include "screens/meeting/video/call_widget.h"
#include "screens/meeting/wait_call_user.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "widgets/kit_choice_segments.h"
#include "widgets/recording_indicator.h"
#include "widgets/zel_icon_assets.h"
#include "widgets/zel_paint.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zel {

namespace {

Logger &log()
{
    return Logger::named(QStringLiteral("MeetingCall"));
}

// The side panel's box: the surface with the stage's hairline rim.
class SidePanel : public ZelWidget
{
public:
    SidePanel()
    {
        setObjectName(QStringLiteral("meetingSidePanel"));
        setFixedWidth(MeetingCall::kPanelWidth);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        zelPaintBox(p, QRectF(rect()), 20, zel().surface, CallStage::hairline());
    }
};

// The connecting view's spinner: an arc that turns.
class Spinner : public QWidget
{
public:
    Spinner()
    {
        setObjectName(QStringLiteral("callConnectingSpinner"));
        setFixedSize(36, 36);
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            // A step of 30 degrees every 80 ms makes a full turn in 12 steps, or 960 ms.
            m_angle = (m_angle + 30) % 360;
            update();
        });
        timer->start(80);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(CallStage::white()), 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree and counter-clockwise, so the negated start
        // angle turns the 270-degree arc clockwise. The inset of 3 keeps the 3-pixel pen inside
        // the widget.
        p.drawArc(QRectF(rect()).adjusted(3, 3, -3, -3), -m_angle * 16, 270 * 16);
    }

private:
    int m_angle = 0;
};

} // namespace

QString meetingPanelName(MeetingPanel panel)
{
    return panel == MeetingPanel::chat ? QStringLiteral("_Panel.chat")
                                       : QStringLiteral("_Panel.transcript");
}

MeetingCall::MeetingCall(CallOptions options, std::optional<QString> title, CallKit &kit,
                         ZelRouter &router, Clock &clock, QWidget *parent)
    : ZelWidget(parent)
    , m_options(std::move(options))
    , m_title(title.value_or(QString()))
    , m_kit(kit)
    , m_router(router)
    , m_clock(clock)
    , m_navigator(router, clock)
    , m_wakeLock(std::make_unique<ScreenWakeLock>())
{
    setObjectName(QStringLiteral("MeetingCall"));
    setWindowTitle(m_title);
    // Must be read before the queued steps run: attachOrStart() needs it to tell a call that ended
    // in between from one that was never running.
    m_openedOnRunningCall = m_kit.IsActiveCall();
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    connect(&m_kit, &CallKitSeam::changed, this, &MeetingCall::follow);
    connect(&CallOnTheGo::instance(), &CallOnTheGo::changed, this, [this] {
        // Switching the audio-only mode leaves the connection as it was, so follow() would see no
        // change and keep the old layout without this.
        m_built = false;
        follow();
    });
    follow();
    // Two queued steps: the mini window is hidden before the call starts.
    QPointer<MeetingCall> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_kit.setIsFullScreen(true);
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->attachOrStart();
        });
    });
}

MeetingCall::~MeetingCall()
{
    // The navigator is disposed of first, while the members it was built with are still valid.
    m_navigator.dispose();
    if (m_tick)
        m_clock.cancelTimer(m_tick);
    // The lock is acquired only together with m_entered, so a screen that never attached or
    // started has nothing to release.
    if (m_entered)
        m_wakeLock->release();
    CallOnTheGo::instance().reset();
    // The mini window comes back a turn later, once this screen is gone.
    QPointer<CallKit> kit(&m_kit);
    // The engine is the timer's context, not this screen: a timer bound to the object being
    // destroyed would be dropped and the flag never cleared.
    QTimer::singleShot(0, &m_kit, [kit] {
        if (kit)
            kit->setIsFullScreen(false);
    });
}

std::optional<MeetingPanel> MeetingCall::toggled(std::optional<MeetingPanel> shown,
                                                 MeetingPanel value)
{
    // An empty optional equals no value, so with nothing shown the request opens. Transcript over
    // transcript gives none, and chat over transcript gives chat.
    if (shown == value)
        return std::nullopt;
    return value;
}

bool MeetingCall::showsCaptions(bool hasTranscript, std::optional<MeetingPanel> shown)
{
    // Only the transcript panel takes the captions away; with the chat open they stay.
    return hasTranscript && shown != MeetingPanel::transcript;
}

bool MeetingCall::showsToasts(bool hasFeed, bool chatPopups, std::optional<MeetingPanel> shown)
{
    return hasFeed && chatPopups && shown != MeetingPanel::chat;
}

CallWidget *MeetingCall::stage() const
{
    return m_stage;
}

bool MeetingCall::wide() const
{
    // Measures the whole window rather than this widget, which may be narrower. A width of 899 is
    // narrow and 900 is wide.
    return window()->width() >= kWideWidth;
}

std::optional<MeetingPanel> MeetingCall::shownPanel() const
{
    // m_panel is kept while the window is narrow. A chat opened at 1000 pixels is hidden at 800
    // and comes back when the window grows to 900 again.
    return wide() ? m_panel : std::nullopt;
}

bool MeetingCall::inTree() const
{
    // Climbs to the ancestor that sits directly in the router's stack and asks whether the stack
    // still holds it. A page covered by another one therefore still counts, while without a stack
    // visibility has to decide.
    const QStackedWidget *host = m_router.host();
    if (!host)
        return isVisible();
    for (const QWidget *w = this; w; w = w->parentWidget())
        if (w->parentWidget() == host)
            return host->indexOf(const_cast<QWidget *>(w)) >= 0;
    return false;
}

void MeetingCall::attachOrStart()
{
    // The screen may have left the router during the two queued turns, and must then neither take
    // over a call nor start one.
    if (!inTree())
        return;
    QPointer<MeetingCall> self(this);
    auto handler = [self] {
        if (self)
            self->onCallEnded();
    };
    if (m_kit.IsActiveCall()) {
        // The handler goes into the engine's own options and replaces the one there, since a
        // running call does not read this screen's copy.
        m_kit.options().onCallEnded = handler;
    } else if (m_openedOnRunningCall) {
        // The call this screen was opened for ended before the screen could
        // attach: leave as its end would have, rather than start a new call.
        onCallEnded();
        return;
    } else {
        m_options.onCallEnded = handler;
        // The engine and the options are parameters because a coroutine copies its parameters into
        // its frame, while captures would be gone with the temporary lambda after the first
        // suspension. Nothing in it refers to the screen, so the start goes on if the screen is
        // destroyed meanwhile.
        detached(
            [](CallKit *kit, CallOptions options) -> QCoro::Task<> {
                // C++ does not allow co_await inside a catch block, so the failure is noted here
                // and the call ended after the handler.
                bool failed = false;
                try {
                    co_await kit->startCall(std::move(options));
                } catch (const std::exception &e) {
                    failed = true;
                    log().warning(QStringLiteral("Failed to start call"),
                                  QString::fromUtf8(e.what()));
                    ZelAnalytics::instance().recordError(
                        std::current_exception(),
                        {{QStringLiteral("call_id"), kit->options().callId}});
                }
                if (failed)
                    co_await kit->endCall(QStringLiteral("start_failed"));
            }(&m_kit, m_options),
            QStringLiteral("MeetingCall.startCall"));
    }
    // From here on follow() no longer adopts another call's options, and the destructor knows
    // there is a wake lock to release.
    m_entered = true;
    m_wakeLock->acquire();
    // The proximity lock has no effect on the desktop.
}

void MeetingCall::adoptRunningCall()
{
    // Whatever chat or event the screen was opened for, a running call is
    // shown as itself: its title, its transcript and chat, and its peer (if
    // any) as the one its outgoing-call wait rings, never the new one's.
    m_options = m_kit.options();
    // The copied handler belongs to whoever set up the running call. attachOrStart() installs this
    // screen's own on the engine.
    m_options.onCallEnded = nullptr;
    m_title = m_options.title;
    setWindowTitle(m_title);
}

void MeetingCall::onCallEnded()
{
    QPointer<MeetingCall> self(this);
    // The navigator gets a check instead of a fixed answer, so it can ask again later; a destroyed
    // screen answers false.
    m_navigator.onCallEnded([self] { return self && self->inTree(); });
}

std::function<void()> MeetingCall::backAction()
{
    // With no page to go back to, the header gets an empty action.
    if (!m_router.canPop())
        return {};
    // Captures the router alone, so the action does not depend on the screen being alive.
    ZelRouter *router = &m_router;
    return [router] { router->pop(); };
}

void MeetingCall::follow()
{
    // Until the screen has attached or started, the only call it can show is
    // one that runs already: it takes that call's options.
    if (!m_entered && m_kit.IsActiveCall()) {
        const CallOptions &running = m_kit.options();
        // Both ids are compared, so the same call opened for another actor is adopted as well.
        // Clearing m_built forces a rebuild, because the widgets received the old title and
        // options when they were made.
        if (running.callId != m_options.callId || running.actorId != m_options.actorId) {
            adoptRunningCall();
            m_built = false;
        }
    }
    Room *room = m_kit.room();
    // Any state other than Connected counts as not connected, so a room that leaves it brings the
    // connecting view back.
    const bool connected = room && room->connectionState() == RoomConnectionState::Connected;
    // An engine change that leaves the connection as it was only refreshes the header. Rebuilding
    // here would throw away the stage and the open panel each time.
    if (m_built && connected == m_roomLayout) {
        if (connected)
            tick();
        return;
    }
    m_built = true;
    m_roomLayout = connected;
    if (connected)
        buildRoom();
    else
        buildConnecting();
}

void MeetingCall::buildConnecting()
{
    // The pending tick belongs to the room layout. Setting the id to 0 marks that no timer is left
    // to cancel.
    if (m_tick)
        m_clock.cancelTimer(m_tick);
    m_tick = 0;
    // Sheets are direct children of this screen, not of the scaffold, so deleting the old layout
    // would leave them open.
    delete m_sheet;
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_header = new CallStageHeader(m_title, t.callConnecting(), nullptr, backAction(), {});
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(20);
    column->addStretch(1);
    column->addWidget(new Spinner, 0, Qt::AlignHCenter);
    auto *label = zelMakeLabel(t.callConnecting());
    label->setObjectName(QStringLiteral("callConnectingText"));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(CallStage::white().q().name()));
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // These point into the layout deleted below. updatePanel() and the accessors would otherwise
    // reach freed widgets. m_stage needs no reset, as a QPointer clears itself.
    m_wait = nullptr;
    m_side = nullptr;
    m_segments = nullptr;
    m_sideContent = nullptr;
    m_captions = nullptr;
    m_toasts = nullptr;
    delete m_scaffold;
    m_scaffold = new CallStageScaffold(m_header, body);
    layout()->addWidget(m_scaffold);
}

void MeetingCall::buildRoom()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    // The widgets' callbacks hold this guarded pointer and do nothing once the screen is gone.
    QPointer<MeetingCall> self(this);
    QList<QWidget *> actions;
    m_transcript = m_kit.transcriptSession();
    CaptionSettings &captions = m_kit.captionSettings();
    // The switch shows in every call: a call without a transcript still
    // carries the setting to the next one that has one.
    actions << new CaptionsToggleButton(&captions);
    auto *transcript = new CallGlassIconButton(
        zelIconPath("interface__list_bulleted.svg"), t.callLiveTranscript(),
        [self] {
            if (self)
                self->openTranscript(QStringLiteral("sheet"));
        },
        QStringLiteral("transcript"));
    transcript->setObjectName(QStringLiteral("meetingTranscriptButton"));
    actions << transcript;
    // Without a chat feed the header has no chat button, and showsToasts() keeps the toasts
    // hidden.
    if (m_kit.chatFeed()) {
        actions << new CallChatButton(m_kit.chatFeed(), [self] {
            if (self)
                self->openChat(QStringLiteral("sheet"));
        });
    }
    // The status starts empty and is filled by the tick() at the end of this method.
    m_header = new CallStageHeader(m_title, QString(), nullptr, backAction(), actions);

    // The stage column: the outgoing-call wait above the stage, overlays on top.
    auto *stageArea = new QWidget;
    auto *stageColumn = new QVBoxLayout(stageArea);
    stageColumn->setContentsMargins(0, 0, 0, 0);
    stageColumn->setSpacing(0);
    m_wait = new WaitCallUser(m_options, m_kit.room(), m_clock);
    stageColumn->addWidget(m_wait);
    auto *stage = new CallWidget(m_kit, m_clock);
    m_stage = stage;
    stageColumn->addWidget(stage, 1);
    // The stage places the captions over its tiles and below its dock.
    m_captions = nullptr;
    if (m_transcript) {
        m_captions = new LiveCaptionsOverlay(
            &m_transcript->store(), &captions, SessionUser::currentId().value_or(-1),
            [self] {
                if (self)
                    self->openTranscript(QStringLiteral("captions"));
            },
            [self] {
                if (self)
                    detached(showCaptionSettings(self, &self->m_kit.captionSettings()),
                             QStringLiteral("caption_settings_sheet"));
            },
            6000, m_clock, stage);
        // Guarded, since the captions may ask for their place while the stage is going away; they
        // then get an empty rectangle.
        QPointer<CallWidget> placer(stage);
        m_captions->setPlacer([placer](const QSize &size, int height) {
            return placer ? placer->captionsRect(size, height) : QRect();
        });
        stage->setCaptions(m_captions);
    }
    auto *top = new QWidget(stageArea);
    top->setObjectName(QStringLiteral("meetingTopOverlay"));
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->addWidget(new ThermalCallNotice);
    m_toasts = new CallCommentToasts(
        m_kit.chatFeed(),
        [self] {
            if (self)
                self->openChat(QStringLiteral("toast"));
        },
        m_clock);
    topColumn->addWidget(m_toasts);
    followStageTop(top);
    // The toasts follow the "chatPopups" caption setting.
    connect(&captions, &CaptionSettings::changed, m_toasts, [self] {
        if (self)
            self->updatePanel();
    });

    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The audio-only mode replaces the stage column and its overlays.
    if (CallOnTheGo::instance().active()) {
        stageArea->hide();
        row->addWidget(new OnTheGoStage(m_kit), 1);
    } else {
        row->addWidget(stageArea, 1);
    }
    auto *sideWrap = new QWidget;
    auto *sideBox = new QVBoxLayout(sideWrap);
    sideBox->setContentsMargins(0, 0, 12, 12);
    // The content of the panel being replaced goes with the old layout.
    m_sideContent = nullptr;
    m_side = new SidePanel;
    auto *sideColumn = new QVBoxLayout(m_side);
    sideColumn->setContentsMargins(12, 12, 12, 12);
    m_segments = new KitChoiceSegments(
        QVariant(),
        {{QVariant(int(MeetingPanel::transcript)), QString(), t.callLiveTranscript()},
         {QVariant(int(MeetingPanel::chat)), QString(), t.callChat()}},
        [self](const QVariant &value) {
            if (self)
                self->setPanel(MeetingPanel(value.toInt()));
        });
    m_segments->setObjectName(QStringLiteral("meetingPanelSwitch"));
    sideColumn->addWidget(m_segments);
    sideBox->addWidget(m_side);
    row->addWidget(sideWrap);
    // From here m_side is the outer wrapper, so hiding it also removes the 12-pixel margins on the
    // right and below.
    m_side = sideWrap;
    m_side->setObjectName(QStringLiteral("meetingSidePanelArea"));

    delete m_scaffold;
    // The keyboard controls wrap only the room's body, so they do not exist in the connecting
    // view.
    m_scaffold = new CallStageScaffold(m_header, new CallMicKeys(body, m_kit, m_clock, &m_router));
    layout()->addWidget(m_scaffold);
    // Sets the starting point for resizeEvent(), which acts only when this value changes.
    m_wasWide = wide();
    updatePanel();
    tick();
}

void MeetingCall::setPanel(std::optional<MeetingPanel> panel)
{
    m_panel = panel;
    updatePanel();
}

void MeetingCall::updatePanel()
{
    // Can be called in either view; without the room layout there is nothing to update, and
    // m_panel is applied when the room is built.
    if (!m_roomLayout || !m_side)
        return;
    const std::optional<MeetingPanel> shown = shownPanel();
    m_side->setVisible(shown.has_value());
    if (m_captions)
        m_captions->setSuppressed(!showsCaptions(bool(m_transcript), shown));
    if (m_toasts)
        m_toasts->setVisible(
            showsToasts(bool(m_kit.chatFeed()), m_kit.captionSettings().chatPopups(), shown));
    // Closing only hides the panel. Its content stays alive and is shown again if the same panel
    // is reopened.
    if (!shown)
        return;
    m_segments->setCurrent(QVariant(int(*shown)));
    const char *wanted = *shown == MeetingPanel::chat ? "CallChatPanel" : "MeetingTranscript";
    // Content of the wanted kind is kept, so a resize or a settings change does not rebuild it.
    // The match relies on the content carrying this object name.
    if (m_sideContent && m_sideContent->objectName() == QLatin1String(wanted))
        return;
    delete m_sideContent;
    QPointer<MeetingCall> self(this);
    if (*shown == MeetingPanel::chat)
        m_sideContent =
            new CallChatPanel(m_options.workspaceId, m_options.actorId, m_kit.chatFeed());
    else
        m_sideContent = new MeetingTranscript(
            m_options.workspaceId, m_options.actorId, m_kit.room(),
            SessionUser::currentId().value_or(-1),
            [self] {
                if (self)
                    self->setPanel(std::nullopt);
            },
            askAiAction());
    auto *panel = m_side->findChild<SidePanel *>();
    // The stretch gives the content all the height the segments leave.
    static_cast<QVBoxLayout *>(panel->layout())->addWidget(m_sideContent, 1);
}

std::function<void()> MeetingCall::askAiAction()
{
    // Only with the workspace's AI agent: a posted question opens the chat.
    const auto workspace = m_kit.selectedWorkspace();
    // An empty action tells the transcript that no question can be posted.
    if (!workspace || !workspace->config || !workspace->config->aiAgent)
        return {};
    QPointer<MeetingCall> self(this);
    return [self] {
        if (self)
            self->openChat(QStringLiteral("ai"));
    };
}

void MeetingCall::openTranscript(const QString &source)
{
    if (wide()) {
        ZelAnalytics::instance().track(ZelEvents::transcriptOpened(QStringLiteral("panel")));
        setPanel(toggled(m_panel, MeetingPanel::transcript));
        return;
    }
    // The old sheet has to go first, or the lookup below could return it instead of the new one.
    delete m_sheet;
    detached(showTranscriptSheet(this, m_options.workspaceId, m_options.actorId, source,
                                 SessionUser::currentId().value_or(-1), askAiAction(), m_kit.room(),
                                 m_clock),
             QStringLiteral("transcript sheet"));
    // Finds the sheet only if the call above has already created it as a direct child of this
    // screen before first suspending.
    m_sheet = findChild<CallResizableSheet *>(QString(), Qt::FindDirectChildrenOnly);
}

void MeetingCall::openChat(const QString &source)
{
    if (wide()) {
        ZelAnalytics::instance().track(ZelEvents::callChatOpened(QStringLiteral("panel")));
        // A click on a toast opens the chat and does not close it, because toasts are hidden while
        // the chat panel shows.
        setPanel(toggled(m_panel, MeetingPanel::chat));
        return;
    }
    delete m_sheet;
    detached(showCallChatSheet(this, m_options.workspaceId, m_options.actorId, m_kit.chatFeed(),
                               source, m_clock),
             QStringLiteral("call chat sheet"));
    m_sheet = findChild<CallResizableSheet *>(QString(), Qt::FindDirectChildrenOnly);
}

qint64 MeetingCall::elapsedSeconds() const
{
    Room *room = m_kit.room();
    LocalParticipant *local = room ? room->localParticipant() : nullptr;
    if (!local || !local->joinedAt().isValid())
        return 0;
    // Clamped at 0, since a clock behind the join time would give a negative duration. Joined at
    // 10:00:00 and read at 10:01:05, the result is 65.
    return std::max<qint64>(0, local->joinedAt().secsTo(m_clock.now()));
}

int MeetingCall::headCount() const
{
    Room *room = m_kit.room();
    // The list holds only the others, so the local user is added: three remote participants give
    // 4. Without a room the user counts alone.
    return room ? int(room->remoteParticipants().size()) + 1 : 1;
}

void MeetingCall::tick()
{
    if (!m_roomLayout || !m_header)
        return;
    m_header->setStatus(callStatusLine(elapsedSeconds(), headCount(), ZelL10nContext::l10n(this)));
    Room *room = m_kit.room();
    const bool recording = room && room->isRecording();
    const bool showing = qobject_cast<RecordingIndicator *>(m_header->indicator());
    // The indicator is swapped only when recording starts or stops, not recreated every second.
    if (recording != showing)
        m_header->setIndicator(recording ? new RecordingIndicator : nullptr);
    // follow() also calls this method, so a timer may still be pending. Without cancelling it, a
    // second chain of ticks would run beside the first.
    if (m_tick)
        m_clock.cancelTimer(m_tick);
    QPointer<MeetingCall> self(this);
    m_tick = m_clock.startTimer(1000, [self] {
        if (!self)
            return;
        // This timer has fired, so its id is cleared before tick() could try to cancel it.
        self->m_tick = 0;
        self->tick();
    });
}

void MeetingCall::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    // Acts only when the width crosses the limit: going from 950 to 920 does nothing, going on to
    // 890 hides the panel.
    if (wide() != m_wasWide) {
        m_wasWide = wide();
        updatePanel();
    }
}

CallDevicesController *MeetingCall::devices() const
{
    // The control bar owns the call's devices.
    ButtonsBar *bar = m_stage ? m_stage->buttonsBar() : nullptr;
    return bar ? bar->devices() : nullptr;
}

} // namespace zel
