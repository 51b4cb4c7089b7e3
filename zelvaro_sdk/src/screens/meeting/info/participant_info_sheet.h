#pragma once

// The participant info sheet opened from a tile's name plate, and the device
// icon of the plate.

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace zel {

class Clock;
class Participant;

// The icon asset path of the participant's device, empty when the device is unknown.
QString deviceIconOf(const Participant &participant);

// Opens the sheet about the participant over the window of `context`;
// completes when the sheet is closed.
QCoro::Task<> showParticipantInfo(QWidget *context, Participant *participant, bool local);

// The same, sampling another participant's media on the given clock.
QCoro::Task<> showParticipantInfo(QWidget *context, Participant *participant, bool local,
                                  Clock &clock);

} // namespace zel
