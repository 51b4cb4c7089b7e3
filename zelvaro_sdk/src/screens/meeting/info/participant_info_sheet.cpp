#include "participant_info_sheet.h"

namespace zel {

// Nothing is known of a device yet and no sheet opens.
QString deviceIconOf(const Participant &)
{
    return {};
}

QCoro::Task<> showParticipantInfo(QWidget *, Participant *, bool)
{
    co_return;
}

} // namespace zel
