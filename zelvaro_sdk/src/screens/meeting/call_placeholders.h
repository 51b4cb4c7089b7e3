#pragma once

// Stand-ins for the meeting views that come with the transcript panel, the
// call chat and the comment toasts: each keeps its final name and
// arguments and shows only what the room layout needs to be usable.

#include "widgets/zel_widget.h"

#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace zel {

class CallChatFeed;
class Room;

// Comment toasts over the stage (nothing to show yet).
class CallCommentToasts : public QWidget
{
    Q_OBJECT
public:
    explicit CallCommentToasts(QWidget *parent = nullptr);
};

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

} // namespace zel
