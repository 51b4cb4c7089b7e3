#pragma once

#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace zel {

class Room;

// The transcript as a resizable sheet over `context`; reports the opening
// with the caller's surface word and completes when the sheet closes. Only
// the call's room, user and ask-AI action are optional.
QCoro::Task<> showTranscriptSheet(QWidget *context, QString workspaceId, QString actorId,
                                  QString surface, qint64 myUserId = -1,
                                  std::function<void()> onAiAsked = {}, Room *room = nullptr,
                                  Clock &clock = Clock::system());

} // namespace zel
