#pragma once

#include "dev_store.h"

#include <QObject>
#include <QString>

#include <map>

class QTimer;

namespace zeldev {

class DevServer;

// The workspace assistant: a comment marked as an AI prompt gets an answer
// from the assistant user, created at once and then rewritten every tick with
// a growing list of reasoning steps until it ends with its text. A turn can
// be cancelled, and tests can stall every turn where it stands.
class AiAnswers : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kAssistantUserId = 9;
    static constexpr int kTickMs = 250;
    static constexpr qint64 kTurnBudgetMs = 30'000; // deadline after each write

    explicit AiAnswers(DevServer *server);
    ~AiAnswers() override;

    // Starts the answer to a prompt; its id.
    QString start(const QString &accId, const QString &rootId, const QString &promptId);
    // Marks the prompt's running turn canceled and stops it; the answer's id,
    // or empty when the prompt has no turn.
    QString cancel(const QString &promptId);
    // A stalled server writes nothing more to running turns until released.
    void setStalled(bool stalled) { m_stalled = stalled; }
    bool stalled() const { return m_stalled; }
    int runningCount() const;

private:
    struct Turn
    {
        QString accId;
        QString rootId;
        QString answerId;
        int tick = 0;
        Json thoughts = Json::array();
        QTimer *timer = nullptr;
    };
    void advance(const QString &promptId);
    // Writes the turn's state into its answer and tells every member.
    void write(Turn &turn, const QString &status, bool inProgress, const QString *text);
    void stop(Turn &turn);

    DevServer *m_server;
    std::map<QString, Turn> m_turns; // by prompt id
    bool m_stalled = false;
};

} // namespace zeldev
