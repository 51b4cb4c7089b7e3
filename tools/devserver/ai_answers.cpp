/*
 * Plays a scripted assistant that answers a prompt over several timer ticks. start() inserts the
 * answer row, announces it and sets a repeating timer; each timeout runs advance(), which adds to
 * the reasoning steps and has write() store them and push the new record to the actor's users. The
 * last tick, or cancel(), writes a final status and stops the timer. The turns are kept in a map
 * by prompt id and stay there after they end, so a null timer is what marks a turn as finished.
 */
#include "ai_answers.h"

#include "dev_server.h"
#include "records.h"
#include "rpc_context.h"

#include <QDateTime>
#include <QTimer>

namespace zeldev {

namespace {
// Used for both the create and the update frame, so clients get a record of the same shape each
// time.
const Json kReactionWith = Json::array({"user", "attachments", "parentActor:user"});

struct ScriptStep
{
    const char *id;
    const char *text;
    const char *subtitle;
};
// One new step, then its count grows once, then the next step.
const ScriptStep kSteps[] = {
    {"read", "Reading the conversation", "chat"},
    {"search", "Looking through the workspace", "events and chats"},
    {"write", "Writing the answer", ""},
};
// Three steps make 6 ticks, numbered 0 to 5; tick 6 completes the turn, about 7 × 250 ms = 1.75 s
// after the start.
constexpr int kTicks = 2 * int(std::size(kSteps)); // the tick after these finishes the turn

// The answer shows what an answer may hold: a table, code, an image on the
// server itself and one elsewhere (never fetched), raw HTML (shown as text), a
// local file link (refused) and a link relative to the server.
const char *const kAnswer = "Here is what I found.\n"
                            "[md]\n"
                            "## Summary\n"
                            "- The thread was read.\n"
                            "- Related events were checked, see [settings](/settings).\n"
                            "\n"
                            "| step | result |\n"
                            "|---|---|\n"
                            "| read | done |\n"
                            "| search | 2 events |\n"
                            "\n"
                            "```\n"
                            "zelvaro --workspace ws-acme\n"
                            "```\n"
                            "\n"
                            "> Inline `code`, <b>raw html</b> and [a file](file:///etc/passwd).\n"
                            "\n"
                            "![avatar](/api/1.0/avatars/global/0/52x52) "
                            "![chart](https://images.example.org/chart.png)\n"
                            "[/md]\n"
                            "Anything else?";
} // namespace

AiAnswers::AiAnswers(DevServer *server)
    : QObject(server)
    , m_server(server)
{}

AiAnswers::~AiAnswers() = default;

// Ended turns are still in the map, so the timers are counted and not the entries. A stalled turn
// keeps its timer and counts as running.
int AiAnswers::runningCount() const
{
    int n = 0;
    for (const auto &[prompt, turn] : m_turns)
        n += turn.timer != nullptr ? 1 : 0;
    return n;
}

// The row must exist before write(), which only updates it, and the "createReaction" frame must go
// out before the timer can cause any "updateReaction".
QString AiAnswers::start(const QString &accId, const QString &rootId, const QString &promptId)
{
    DevStore &store = m_server->store();
    const QString id = newId();
    const qint64 now = nowSeconds();
    const Json doc{{"description", ""}, {"data", {{"type", "comment"}}}};
    store.exec(QStringLiteral("INSERT INTO reactions (id, acc_id, root_actor_id, user_id, "
                              "parent_id, created_at, updated_at, doc) VALUES (?, ?, ?, ?, ?, ?, "
                              "?, ?)"),
               {id, accId, rootId, kAssistantUserId, promptId, now, now, DevStore::dump(doc)});
    Turn &turn = m_turns[promptId];
    turn.accId = accId;
    turn.rootId = rootId;
    turn.answerId = id;
    // No timer is set and no tick has passed yet, so this stores the first state without pushing
    // an update; the creation frame below carries it.
    write(turn, QStringLiteral("running"), true, nullptr);
    const Json full = reactionRecord(store, id, kReactionWith);
    m_server->pushToUsers(actorUserIds(store, rootId),
                          Json{{"type", "createReaction"}, {"payload", {{"model", full}}}});
    turn.timer = new QTimer(this);
    turn.timer->setInterval(kTickMs);
    // The lambda holds the prompt id and not the turn, so each timeout looks the turn up again.
    connect(turn.timer, &QTimer::timeout, this, [this, promptId] { advance(promptId); });
    turn.timer->start();
    return id;
}

// While stalled, the timer keeps firing but the tick is not counted, so a released turn goes on
// from the step where it stood.
void AiAnswers::advance(const QString &promptId)
{
    const auto it = m_turns.find(promptId);
    if (it == m_turns.end() || m_stalled)
        return;
    Turn &turn = it->second;
    const int tick = turn.tick++;
    if (tick >= kTicks) {
        const QString text = QString::fromUtf8(kAnswer);
        write(turn, QStringLiteral("completed"), false, &text);
        stop(turn);
        return;
    }
    // Two ticks share a step: tick 2 adds step 1 with count 1, and tick 3 raises that count to 2.
    const ScriptStep &step = kSteps[tick / 2];
    if (tick % 2 == 0)
        turn.thoughts.push_back(
            Json{{"id", step.id}, {"text", step.text}, {"subtitle", step.subtitle}, {"count", 1}});
    else
        turn.thoughts.back()["count"] = turn.thoughts.back()["count"].get<qint64>() + 1;
    write(turn, QStringLiteral("running"), true, nullptr);
}

// A turn that has already ended is left as it was written, and its answer id is still returned.
QString AiAnswers::cancel(const QString &promptId)
{
    const auto it = m_turns.find(promptId);
    if (it == m_turns.end())
        return {};
    Turn &turn = it->second;
    if (turn.timer != nullptr) {
        // Must come before stop(): a turn cancelled before its first tick has only its timer to
        // show that it was announced, and without it write() would push nothing.
        write(turn, QStringLiteral("canceled"), false, nullptr);
        stop(turn);
    }
    return turn.answerId;
}

// Does nothing for a turn without a timer.
void AiAnswers::stop(Turn &turn)
{
    if (turn.timer == nullptr)
        return;
    turn.timer->stop();
    // advance() reaches this from the timer's own timeout signal, so the timer may only be deleted
    // once control is back in the event loop.
    turn.timer->deleteLater();
    turn.timer = nullptr;
}

// json_set replaces "treeInfo" as a whole and leaves the rest of the document alone; the
// description changes only when `text` is given. The thoughts are written in full each time, not
// as a difference.
void AiAnswers::write(Turn &turn, const QString &status, bool inProgress, const QString *text)
{
    DevStore &store = m_server->store();
    const qint64 writtenAt = QDateTime::currentMSecsSinceEpoch();
    const Json tree{{"rootActorId", turn.rootId.toStdString()},
                    {"reasoning", {{"inProgress", inProgress}, {"thoughts", turn.thoughts}}},
                    {"extra",
                     {{"aiTurn",
                       {{"status", status.toStdString()},
                        {"deadlineAt", writtenAt + kTurnBudgetMs},
                        {"writtenAt", writtenAt}}}}}};
    // False only for the call made in start(), before the timer is set and the first tick counted.
    const bool created = turn.timer != nullptr || turn.tick > 0;
    if (text != nullptr)
        store.exec(QStringLiteral("UPDATE reactions SET doc = json_set(doc, '$.treeInfo', "
                                  "json(?), '$.description', ?), updated_at = ? WHERE id = ?"),
                   {DevStore::dump(tree), *text, nowSeconds(), turn.answerId});
    else
        store.exec(QStringLiteral("UPDATE reactions SET doc = json_set(doc, '$.treeInfo', "
                                  "json(?)), updated_at = ? WHERE id = ?"),
                   {DevStore::dump(tree), nowSeconds(), turn.answerId});
    if (!created)
        return; // the creation tells the members itself
    const Json full = reactionRecord(store, turn.answerId, kReactionWith);
    m_server->pushToUsers(actorUserIds(store, turn.rootId),
                          Json{{"type", "updateReaction"}, {"payload", {{"model", full}}}});
}

} // namespace zeldev
