#pragma once

#include "widgets/zel_widget.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>

class QPushButton;

namespace zel {

class GrowingTextField;
class TranscriptIconButton;

// The ask-AI sheet's view: the assistant's avatar and title, three ready
// questions and a free text field with a send button. Each of them closes
// the sheet with its question (the send button even with a blank one).
class AiCallAskSheet : public ZelWidget
{
    Q_OBJECT
public:
    explicit AiCallAskSheet(std::function<void(const QString &question)> onAnswer,
                            QWidget *parent = nullptr);

    QList<QPushButton *> chips() const { return m_chips; }
    GrowingTextField *field() const { return m_field; }
    TranscriptIconButton *sendButton() const { return m_send; }

private:
    std::function<void(const QString &)> m_onAnswer;
    QList<QPushButton *> m_chips;
    GrowingTextField *m_field = nullptr;
    TranscriptIconButton *m_send = nullptr;
};

// Asks the workspace's AI about the call of `actorId`: shows the sheet over
// `context`, then posts the trimmed question as an AI prompt in the actor's
// chat. True once posted; false when closed without a question, with a blank
// one, when the context is gone, or when posting failed (a toast says so).
QCoro::Task<bool> showAiCallAsk(QWidget *context, QString workspaceId, QString actorId);

} // namespace zel
