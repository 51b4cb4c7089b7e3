#include "screens/meeting/meeting_mini_widget.h"

#include "core/callkit/call_kit_seam.h"

namespace zel {

MeetingMiniWidget::MeetingMiniWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MeetingMiniWidget"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&CallKitSeam::instance(), &CallKitSeam::changed, this, &MeetingMiniWidget::rebuild);
    rebuild();
}

void MeetingMiniWidget::rebuild()
{
    // Only while a call is connected and the meeting screen does not show it.
    const CallKitSeam &engine = CallKitSeam::instance();
    setVisible(engine.IsActiveCall() && !engine.IsFullScreen());
}

} // namespace zel
