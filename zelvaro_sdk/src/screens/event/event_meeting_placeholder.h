#pragma once

#include "core/callkit/engine/call_kit_active_call.h"
#include "zel_widget.h"

#include <memory>

class QLabel;

namespace zel {

class ZelActor;

// The event screen's meeting tab until the meeting screens provide the
// pre-join preview: a plain panel that says whether a call of this actor runs.
// Built with the preview's arguments, the actor and the running call.
class EventMeetingPlaceholder : public ZelWidget
{
    Q_OBJECT
public:
    EventMeetingPlaceholder(std::shared_ptr<ZelActor> actor, CallKitActiveCall call,
                            QWidget *parent = nullptr);
    ~EventMeetingPlaceholder() override;

    QLabel *label() const { return m_label; }

protected:
    void applyTheme() override;

private:
    void refresh();

    std::shared_ptr<ZelActor> m_actor;
    CallKitActiveCall m_call;
    QMetaObject::Connection m_listener;
    QLabel *m_label;
};

} // namespace zel
