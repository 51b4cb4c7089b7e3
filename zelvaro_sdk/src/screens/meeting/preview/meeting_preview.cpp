/*
 * Shows one of two views for an actor's meeting and swaps them as the running call changes. The
 * constructor subscribes refresh() to the call and runs it once for the first view. refresh()
 * compares the active actor with its own and builds either the preview or the return panel. The
 * preview's join action comes back to join(), which turns the choice into call options and pushes
 * the meeting route.
 */
#include "screens/meeting/preview/meeting_preview.h"

#include "api/api_failure.h"
#include "core/callkit/call_options.h"
#include "core/routing/app_route.h"
#include "core/routing/nav_queries.h"
#include "models/zel_actor.h"
#include "screens/meeting/preview/preview_transcript.h"
#include "screens/meeting/preview/return_to_call_panel.h"
#include "utils/logger.h"

#include <QVBoxLayout>

namespace zel {

bool isInMeetingOf(const ZelActor &actor, const std::optional<QString> &activeActorId)
{
    return activeActorId && *activeActorId == actor.id;
}

// A null actor is replaced by a default one, so the rest of the class can dereference m_actor
// without a test.
MeetingPreview::MeetingPreview(std::shared_ptr<ZelActor> actor, CallKitActiveCall call,
                               PreviewDeps deps, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(actor ? std::move(actor) : std::make_shared<ZelActor>())
    , m_call(std::move(call))
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("MeetingPreview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_listener = m_call.addListener(this, [this] { refresh(); });
    refresh();
}

MeetingPreview::~MeetingPreview()
{
    m_call.removeListener(m_listener);
}

ReturnToCallPanel *MeetingPreview::returnPanel() const
{
    return m_return;
}

void MeetingPreview::refresh()
{
    const bool inCall = isInMeetingOf(*m_actor, m_call.activeActorId());
    // bool(m_return) tells which view is up. On the first run neither exists, so a plain
    // comparison would find false == false and leave the widget empty; the second half of the test
    // lets that run through.
    if (inCall == bool(m_return) && (m_return || m_preview))
        return;
    // The view being replaced may be the one whose action led here: it goes
    // once that action has returned.
    for (QWidget *old : {static_cast<QWidget *>(m_preview), static_cast<QWidget *>(m_return)}) {
        if (!old)
            continue;
        layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_preview = nullptr;
    m_return = nullptr;
    const QPointer<MeetingPreview> self(this);
    QWidget *content = nullptr;
    if (inCall) {
        // The panel's action holds its own copy of the call and so does not depend on this widget,
        // unlike the transcript action, which tests self first.
        CallKitActiveCall call = m_call;
        m_return = new ReturnToCallPanel([call] { call.openActiveCall(); },
                                         [self] {
                                             if (self)
                                                 openPreviewTranscript(self, *self->m_actor);
                                         });
        content = m_return;
    } else {
        m_preview = new PreviewWidget(
            [self](bool microphoneOn, bool cameraOn) {
                return self && self->join(microphoneOn, cameraOn);
            },
            m_actor, m_deps);
        content = m_preview;
    }
    layout()->addWidget(content);
}

// The result goes back to PreviewWidget::join(), which gives up its own camera capture on true. An
// exception is therefore turned into false here, and the preview keeps its camera after a failed
// push.
bool MeetingPreview::join(bool microphoneOn, bool cameraOn)
{
    try {
        CallOptions options;
        options.actorId = m_actor->id;
        options.workspaceId = m_actor->accId;
        options.title = m_actor->title();
        options.microphoneOn = microphoneOn;
        options.cameraOn = cameraOn;
        const NavMeetingQ query(m_actor->title());
        Routes::meeting.push(&query, std::any(options));
        return true;
    } catch (...) {
        slog().info(QStringLiteral("Failed to join room: ") + errorText(std::current_exception()));
    }
    return false;
}

} // namespace zel
