#include "screens/meeting/meeting_mini_widget.h"

#include "core/callkit/call_kit.h"

namespace zel {

MeetingMiniWidget::MeetingMiniWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MeetingMiniWidget"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&CallKit::instance(), &CallKit::changed, this, &MeetingMiniWidget::rebuild);
    rebuild();
}

void MeetingMiniWidget::rebuild()
{
    setVisible(CallKit::instance().IsActiveCall());
}

} // namespace zel
