// AI answers end to end: a prompt sent through the chat's message service gets
// an answer from the dev server whose reasoning steps grow until it ends with
// its text; "ai/task/cancel" turns a running answer canceled; a stalled answer
// is first rechecked and then reported stalled by its watch.

#include "chat_e2e.h"
#include "core/ai/ai_reply.h"
#include "core/ai/ai_reply_watch.h"

#include <QApplication>

using namespace zel;
using namespace zeltest;

namespace {
// Each test sends a prompt over the shared server, which is started once and prepared anew before
// each test, then looks up the answer in the list with answerTo as realtime updates change it. Two
// kinds of time run side by side: the server writes in real time, so the tests poll with
// time-outs, while AiReplyWatch is handed the time of a ManualClock that moves only when a test
// advances it. This lets minutes of silence pass at once.
constexpr qint64 kAssistant = 9;

// The answer to a prompt in the list, with its AI state.
std::optional<std::pair<ZelReaction, AiReply>> answerTo(const Chat &chat, const QString &promptId)
{
    // An answer is a reaction by the assistant whose parent is the prompt and which carries AI
    // data. If that data cannot be read the search goes on, and the pair returned holds copies, so
    // later list changes do not alter it.
    for (const ZelReaction &r : chat.items()) {
        if (r.user.id != kAssistant || !r.parentActor || r.parentActor->id != promptId || !r.ai)
            continue;
        if (auto reply = AiReply::fromTreeInfo(*r.ai))
            return std::make_pair(r, *reply);
    }
    // Empty until the answer arrives, so callers wait for a value before they dereference the
    // result.
    return std::nullopt;
}
} // namespace

class TstE2eChatAi : public QObject
{
    Q_OBJECT
    ChatServer m_chat;

    // Sends the text as an AI prompt and gives back the id of the message found by that text, or
    // an empty string if it is missing or not yet sent. Each text must therefore differ from
    // others in the chat.
    QString sendPrompt(Chat &chat, const QString &text)
    {
        chat.send(text, std::nullopt, true);
        const auto prompt = chat.byText(text);
        return prompt && prompt->status == ReactionStatus::sent ? prompt->id : QString();
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip the tests, so none of them has to check for a running
    // server.
    void initTestCase() { QVERIFY(m_chat.start()); }
    void init() { QVERIFY(m_chat.prepare()); }

    void anAnswerGrowsAndEndsFinished()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        chat.service->wsSubscribe();
        const QString promptId = sendPrompt(chat, QStringLiteral("What changed this week?"));
        QVERIFY(!promptId.isEmpty());
        QCOMPARE(
            m_chat.paramsOf(QStringLiteral("reaction/create")).last()["extra"].value("mcp", false),
            true);

        // Follow the answer as the realtime updates change it.
        QList<AiReply> seen;
        ManualClock clock;
        std::optional<AiReplyWatch> watch;
        int changes = 0;
        // Records each distinct state of the answer and feeds the watch. The first sighting only
        // creates the watch; "changes" counts the later updates that the watch itself takes for
        // progress.
        auto observe = [&] {
            const auto answer = answerTo(chat, promptId);
            if (!answer)
                return;
            // The list also signals changes that leave the answer as it was, and those must not
            // count as growth.
            if (seen.isEmpty() || !(seen.last() == answer->second))
                seen << answer->second;
            clock.advance(1000);
            if (!watch)
                watch.emplace(answer->second, clock.now());
            else if (watch->update(answer->second, clock.now()))
                ++changes;
        };
        QObject::connect(chat.list.get(), &SmartListControllerBase::changed, observe);
        // The answer may have arrived before the connection was made, so the list is looked at
        // once by hand.
        observe();
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty() && !seen.last().inProgress, 20000);

        QVERIFY2(seen.size() >= 5, qPrintable(QString::number(seen.size())));
        QVERIFY(seen.first().inProgress);
        bool lastCountGrew = false;
        for (int i = 1; i < seen.size(); ++i) {
            // Progress shows in two ways: a new step is added, or the last step's count goes up.
            // Steps may never be lost between two states.
            QVERIFY(seen[i].steps.size() >= seen[i - 1].steps.size());
            if (seen[i].steps.size() == seen[i - 1].steps.size() && !seen[i].steps.isEmpty() &&
                seen[i].steps.last().count > seen[i - 1].steps.last().count)
                lastCountGrew = true;
        }
        QVERIFY(lastCountGrew);
        const AiReply &last = seen.last();
        QVERIFY(!last.canceled);
        QCOMPARE(last.steps.size(), 3);
        QCOMPARE(last.steps.first().text, QStringLiteral("Reading the conversation"));
        QCOMPARE(last.steps.first().count, 2);
        QVERIFY(last.deadlineIn() && last.deadlineIn()->count() > 0);
        // One less than the five states above, because the first of them created the watch.
        QVERIFY(changes >= 4);
        QCOMPARE(watch->health(clock.now()), AiReplyHealth::working);
        const auto answer = answerTo(chat, promptId);
        QVERIFY(answer->first.description.contains(QLatin1String("[md]")));
        QVERIFY(answer->first.description.contains(QLatin1String("[/md]")));
        // The updates must have changed one entry in place, not added a new one for each state.
        QCOMPARE(chat.find(answer->first.id).size(), 1);
        // The reloaded page agrees with what the updates built.
        QCoro::waitFor(chat.service->resyncRecent());
        QCOMPARE(answerTo(chat, promptId)->second, last);
    }

    void cancelTurnsARunningAnswerCanceled()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        chat.service->wsSubscribe();
        const QString promptId = sendPrompt(chat, QStringLiteral("Draft a long report"));
        QVERIFY(!promptId.isEmpty());
        // There has to be a running answer before the cancel, or the test would show nothing about
        // stopping one.
        QTRY_VERIFY_WITH_TIMEOUT(answerTo(chat, promptId), 10000);
        QVERIFY(answerTo(chat, promptId)->second.inProgress);
        // The task is named by the prompt's id, not by the answer's.
        const auto state = awaitValue(zelApi().ai.taskCancel(kAcc, kChat, promptId));
        QVERIFY(state);
        QCOMPARE(state->status, QStringLiteral("canceled"));
        QVERIFY(state->finished());
        // The reply to the cancel tells only the caller; the list learns of it through a separate
        // update, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(answerTo(chat, promptId)->second.canceled, 10000);
        const AiReply stopped = answerTo(chat, promptId)->second;
        QVERIFY(!stopped.inProgress);
        QTest::qWait(700); // a few ticks of the server: nothing more is written
        QCOMPARE(answerTo(chat, promptId)->second, stopped);
        QVERIFY(answerTo(chat, promptId)->first.description.isEmpty());
    }

    void aStalledAnswerIsRecheckedThenStalled()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        chat.service->wsSubscribe();
        // Set before the prompt goes out, so that the answer appears but does not move on.
        QVERIFY(m_chat.control()
                    .control(QStringLiteral("/_test/ai/stall"), Json{{"stall", true}})
                    .status == 200);
        const QString promptId = sendPrompt(chat, QStringLiteral("Anything new?"));
        QTRY_VERIFY_WITH_TIMEOUT(answerTo(chat, promptId), 10000);
        ManualClock clock;
        AiReplyWatch watch(answerTo(chat, promptId)->second, clock.now());
        QVERIFY(watch.reply().inProgress);
        QVERIFY(watch.deadline()); // 30 s after the write, by the server's budget
        QCOMPARE(watch.health(clock.now()), AiReplyHealth::working);
        // The owner's loop: recheck when asked to, with the server's page.
        int rechecks = 0;
        AiReplyHealth health = AiReplyHealth::working;
        // At most 60 ticks of 5 s, or 300 s on the manual clock, so a watch that never reports a
        // stall fails the test instead of hanging it.
        for (int tick = 0; tick < 60 && health != AiReplyHealth::stalled; ++tick) {
            clock.advance(5000);
            health = watch.health(clock.now());
            if (health == AiReplyHealth::recheck) {
                ++rechecks;
                // The owner, not the watch, notes when it last rechecked.
                watch.lastRecheckAt = clock.now();
                QCoro::waitFor(chat.service->resyncRecent());
                // The reloaded answer is the same as before, so the update must report no change:
                // a recheck by itself is not progress.
                QVERIFY(!watch.update(answerTo(chat, promptId)->second, clock.now()));
            }
        }
        QCOMPARE(health, AiReplyHealth::stalled);
        QVERIFY(rechecks >= 4);
        // Released, the answer goes on and finishes.
        QVERIFY(m_chat.control()
                    .control(QStringLiteral("/_test/ai/stall"), Json{{"stall", false}})
                    .status == 200);
        QTRY_VERIFY_WITH_TIMEOUT(!answerTo(chat, promptId)->second.inProgress, 20000);
        // A changed answer lifts the stalled verdict, even though the manual clock has not moved
        // since.
        QVERIFY(watch.update(answerTo(chat, promptId)->second, clock.now()));
        QCOMPARE(watch.health(clock.now()), AiReplyHealth::working);
    }
};

int main(int argc, char **argv)
{
    // Created before the test object and so destroyed after it, as Qt objects need the application
    // while they live.
    QApplication app(argc, argv);
    TstE2eChatAi test;
    // The number of failed tests becomes the exit code, so 0 means that all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_chat_ai.moc"
