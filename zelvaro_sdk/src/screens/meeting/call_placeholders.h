#pragma once

// Stand-ins for the meeting views that come with the transcript panel, the
// call chat, the comment toasts, the mute keys and the audio-only mode: each
// keeps its final name and arguments and shows only what the room layout
// needs to be usable.

#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace zel {

class CallChatFeed;
class CallGlassIconButton;
class Room;

// The heat notice over the stage (the desktop never runs hot enough).
class ThermalCallNotice : public QWidget
{
    Q_OBJECT
public:
    explicit ThermalCallNotice(QWidget *parent = nullptr);
};

// The transcript of the meeting, in the side panel or a sheet.
class MeetingTranscript : public ZelWidget
{
    Q_OBJECT
public:
    MeetingTranscript(QString workspaceId, QString actorId, Room *room, qint64 myUserId,
                      std::function<void()> onClose, std::function<void()> onAskAi,
                      QWidget *parent = nullptr);

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    QLabel *m_title;
};

// The transcript as a resizable sheet over `context`; reports
// the opening with the caller's surface word and completes when the sheet
// closes. Only the call's room, user and ask-AI action are optional.
QCoro::Task<> showTranscriptSheet(QWidget *context, QString workspaceId, QString actorId,
                                  QString surface, qint64 myUserId = -1,
                                  std::function<void()> onAiAsked = {}, Room *room = nullptr,
                                  Clock &clock = Clock::system());

// The process-wide audio-only mode. Nothing on this client switches it on;
// the meeting screen follows it and resets it when it closes.
class CallOnTheGo : public QObject
{
    Q_OBJECT
public:
    static CallOnTheGo &instance();
    bool active() const { return m_active; }
    // Leaves the mode, reporting the control "on_the_go" off when it was on.
    void exit();
    // Switches the mode off without analytics.
    void reset();

Q_SIGNALS:
    void changed();

private:
    void set(bool active);
    bool m_active = false;
};

// The stage of the audio-only mode (an empty dark stage for now).
class OnTheGoStage : public QWidget
{
    Q_OBJECT
public:
    explicit OnTheGoStage(QWidget *parent = nullptr);
};

} // namespace zel
