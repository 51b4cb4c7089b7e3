#pragma once

#include "core/callkit/engine/call_kit_active_call.h"
#include "screens/meeting/preview/preview_widget.h"
#include "widgets/zel_widget.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace zel {

class ReturnToCallPanel;
class ZelActor;

// True when a call runs (its actor identifier is given) and it is the actor's.
bool isInMeetingOf(const ZelActor &actor, const std::optional<QString> &activeActorId);

// The event screen's meeting tab: the pre-join preview of the actor's
// meeting, or, while the user is in that meeting, the return-to-call panel.
// Follows the running call; joining pushes "/meeting" with the actor's title
// and the chosen microphone and camera.
class MeetingPreview : public ZelWidget
{
    Q_OBJECT
public:
    MeetingPreview(std::shared_ptr<ZelActor> actor, CallKitActiveCall call, PreviewDeps deps = {},
                   QWidget *parent = nullptr);
    ~MeetingPreview() override;

    const std::shared_ptr<ZelActor> &actor() const { return m_actor; }
    // The preview, while it is shown.
    PreviewWidget *preview() const { return m_preview; }
    // The return-to-call panel, while it is shown.
    ReturnToCallPanel *returnPanel() const;

    // Pushes the meeting screen for the actor with the choice; false (and
    // logged) when that failed.
    bool join(bool microphoneOn, bool cameraOn);

private:
    void refresh();

    std::shared_ptr<ZelActor> m_actor;
    CallKitActiveCall m_call;
    PreviewDeps m_deps;
    QMetaObject::Connection m_listener;
    QPointer<PreviewWidget> m_preview;
    QPointer<ReturnToCallPanel> m_return;
};

} // namespace zel
