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

// Comment toasts over the stage (nothing to show yet).
class CallCommentToasts : public QWidget
{
    Q_OBJECT
public:
    explicit CallCommentToasts(QWidget *parent = nullptr);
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

// The call's chat, in the side panel or a sheet.
class CallChatPanel : public ZelWidget
{
    Q_OBJECT
public:
    CallChatPanel(QString workspaceId, QString actorId, std::shared_ptr<CallChatFeed> feed,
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

// The call's chat as a resizable sheet over `context`; reports
// the opening with the caller's surface word and completes when the sheet closes.
QCoro::Task<> showCallChatSheet(QWidget *context, QString workspaceId, QString actorId,
                                std::shared_ptr<CallChatFeed> feed, QString surface,
                                Clock &clock = Clock::system());

// The chat button of the stage header (no unread badge yet).
class CallChatButton : public ZelWidget
{
    Q_OBJECT
public:
    CallChatButton(std::shared_ptr<CallChatFeed> feed, std::function<void()> onTap,
                   QWidget *parent = nullptr);
    CallGlassIconButton *button() const { return m_button; }

private:
    std::shared_ptr<CallChatFeed> m_feed;
    CallGlassIconButton *m_button;
};

// The mute keys around the call room's content (no keys yet: the child only).
class CallMicKeys : public QWidget
{
    Q_OBJECT
public:
    explicit CallMicKeys(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
};

} // namespace zel
