// The read-aloud speaker over a fake text-to-speech channel: plain text and
// sentences, duration estimates, skipping, speed, pause and resume, late
// completions and engine errors.

#include "core/speech/description_speaker.h"
#include "fake_tts.h"

#include "engine/engine.h"
#include "utils/logger.h"

#include <QCoro/QCoroTask>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace zel;

namespace {
using zeltest::FakeTts;

// Waits for start() and then for either the first utterance to reach the fake or the session to
// end, so a start that fails returns instead of using up the five seconds. A QVERIFY that fails in
// here leaves only this helper; the calling test runs on.
void startAndWait(DescriptionSpeaker &speaker, FakeTts &tts, const QString &text)
{
    QCoro::waitFor(speaker.start(text));
    QVERIFY(QTest::qWaitFor([&] { return !tts.spoken.isEmpty() || !speaker.isActive(); }, 5000));
}
} // namespace

// Tests that speak declare FakeTts before the speaker: its constructor binds the messenger, and
// the reverse order of destruction lets the speaker go while the bus still stands. The fake never
// ends an utterance by itself, so a test moves the session on with state() or finishUtterance().
class TstDescriptionSpeaker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plainTextAndSentences_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QStringList>("sentences");
        // Tags around nothing but a blank give an empty list, not a list with one empty sentence.
        QTest::newRow("only markup") << QStringLiteral("[b][/b][i] [/i]") << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
        // The line break turns into a space, and without an end mark the whole text counts as one
        // sentence.
        QTest::newRow("two lines")
            << QStringLiteral("first line\nsecond line") << QStringList{"first line second line"};
        QTest::newRow("heading and paragraph")
            << QStringLiteral("[h1]Title[/h1]Body text") << QStringList{"Title Body text"};
        // A run of marks stays with its sentence: "..." does not split into three, and the blank
        // at the end adds no empty sentence.
        QTest::newRow("dots then question and exclamation")
            << QStringLiteral("Wait for it... Did it work?! ")
            << QStringList{"Wait for it...", "Did it work?!"};
        QTest::newRow("no marks") << QStringLiteral("no marks at all")
                                  << QStringList{"no marks at all"};
        QTest::newRow("markup escaped, no tags read")
            << QStringLiteral("[b]Bold[/b] <script>x</script> end.")
            << QStringList{"Bold <script>x</script> end."};
    }
    void plainTextAndSentences()
    {
        QFETCH(QString, markup);
        QFETCH(QStringList, sentences);
        QCOMPARE(DescriptionSpeaker::splitSentences(DescriptionSpeaker::toPlainText(markup)),
                 sentences);
    }

    void markupOnlyStartsNothing()
    {
        FakeTts tts;
        DescriptionSpeaker speaker;
        QCoro::waitFor(speaker.start(QStringLiteral("[b][/b]")));
        // Gives a call sent by mistake time to reach the fake; checked at once, the list could be
        // empty just because the message was still queued.
        FakeTts::settle();
        QVERIFY(!speaker.isActive());
        QVERIFY(tts.calls.isEmpty());
        // With no characters to count, progress is 0.0 rather than a division by zero.
        QCOMPARE(speaker.progress(), 0.0);
    }

    void durations_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("1.0") << 1.0 << qint64(10000);
        QTest::newRow("2.0") << 2.0 << qint64(5000);
        // 140 characters in 10000 ms at speed 1.0 means 14 characters a second. At 0.75 that is
        // 140 / 10.5 = 13.333 s, given in whole milliseconds.
        QTest::newRow("0.75") << 0.75 << qint64(13333);
    }
    void durations()
    {
        QFETCH(double, speed);
        QFETCH(qint64, ms);
        QCOMPARE(DescriptionSpeaker::durationMs(140, speed), ms);
    }

    void readsOnAndFinishes()
    {
        FakeTts tts;
        DescriptionSpeaker speaker;
        startAndWait(speaker, tts, QStringLiteral("One. Two."));
        QVERIFY(speaker.isActive() && speaker.isPlaying());
        QCOMPARE(tts.rates, QList<double>{0.0}); // speed 1.0 is the engine's normal rate
        tts.finishUtterance();
        QVERIFY(QTest::qWaitFor([&] { return tts.spoken.size() == 2; }, 5000));
        QCOMPARE(tts.spoken, (QStringList{"One.", "Two."}));
        QCOMPARE(speaker.sentenceIndex(), 1);
        // Progress counts the characters of the sentences already finished: "One." is 4 of 8. The
        // space between the sentences is not counted, and neither is "Two.", which is still being
        // spoken.
        QCOMPARE(speaker.progress(), 4.0 / 8.0);
        tts.finishUtterance();
        QVERIFY(QTest::qWaitFor([&] { return !speaker.isActive(); }, 5000));
        // Finishing the last sentence ends the session and puts the index back to the start.
        QCOMPARE(speaker.sentenceIndex(), 0);
    }

    void skipping()
    {
        FakeTts tts;
        DescriptionSpeaker speaker;
        startAndWait(speaker, tts, QStringLiteral("One. Two."));
        // Skipping back from the first sentence neither goes below index 0 nor ends the session.
        speaker.skip(-1);
        FakeTts::settle();
        QCOMPARE(speaker.sentenceIndex(), 0);
        QVERIFY(speaker.isActive());
        speaker.skip(1);
        QVERIFY(QTest::qWaitFor([&] { return tts.spoken.size() == 2; }, 5000));
        QCOMPARE(speaker.sentenceIndex(), 1);
        // The stop before the new sentence is no completion of it.
        FakeTts::settle();
        QCOMPARE(speaker.sentenceIndex(), 1);
        // Skipping past the last sentence ends the session at once, so isActive() is checked
        // without waiting. The stop call still has to cross the bus, so that one is polled.
        speaker.skip(1);
        QVERIFY(!speaker.isActive());
        QVERIFY(QTest::qWaitFor([&] { return tts.calls.endsWith(QStringLiteral("stop")); }, 5000));
    }

    void speedSetsRate_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("rate");
        QTest::newRow("2.0") << 2.0 << 1.0;
        // The rate is half the speed: 2.0 gives 1.0 and 1.0 gives 0.5. Half of 0.1 would be 0.05,
        // which is lifted to 0.1.
        QTest::newRow("0.1 raised to the lower bound") << 0.1 << 0.1;
        QTest::newRow("1.0") << 1.0 << 0.5;
    }
    void speedSetsRate()
    {
        QFETCH(double, speed);
        QFETCH(double, rate);
        QCOMPARE(DescriptionSpeaker::rateFor(speed), rate);
        FakeTts tts;
        DescriptionSpeaker speaker;
        QCoro::waitFor(speaker.setSpeed(speed));
        // The fake records what crosses the channel, so the expected rate goes through
        // pluginRate() first. For speed 1.0, rateFor() gives 0.5 and the channel carries 0.0.
        QCOMPARE(tts.rates, QList<double>{TtsEngine::pluginRate(rate)});
        // The speaker keeps the speed it was asked for, even 0.1, whose rate was raised.
        QCOMPARE(speaker.speed(), speed);
    }

    void pauseResumeRestartsSentence()
    {
        FakeTts tts;
        DescriptionSpeaker speaker;
        startAndWait(speaker, tts, QStringLiteral("Only one sentence here."));
        speaker.toggle();
        QVERIFY(!speaker.isPlaying());
        QVERIFY(QTest::qWaitFor([&] { return tts.calls.endsWith(QStringLiteral("stop")); }, 5000));
        // A completion arriving after the pause is ignored.
        tts.finishUtterance();
        FakeTts::settle();
        QVERIFY(speaker.isActive());
        QCOMPARE(speaker.sentenceIndex(), 0);
        // Resuming does not pick up in the middle of a sentence. It speaks the whole sentence
        // again, so the fake ends up with the same text twice.
        speaker.toggle();
        QVERIFY(QTest::qWaitFor([&] { return tts.spoken.size() == 2; }, 5000));
        QCOMPARE(tts.spoken.at(1), tts.spoken.at(0));
        QVERIFY(speaker.isPlaying());
    }

    void speedWhilePausedChangesFiguresOnly()
    {
        FakeTts tts;
        DescriptionSpeaker speaker;
        startAndWait(speaker, tts, QStringLiteral("Fourteen chars. Fourteen more."));
        speaker.toggle();
        // Lets the pause finish its traffic before the counts are taken, so that a later
        // difference can only come from setSpeed().
        FakeTts::settle();
        const qint64 total = speaker.totalMs();
        const int spoken = int(tts.spoken.size());
        QCoro::waitFor(speaker.setSpeed(2.0));
        FakeTts::settle();
        // "Fourteen chars." has 15 characters and "Fourteen more." 14, which makes 29 without the
        // space between them. That is about 2071 ms at speed 1.0 and half as long at 2.0.
        QCOMPARE(speaker.totalMs(), DescriptionSpeaker::durationMs(29, 2.0));
        QVERIFY(speaker.totalMs() < total);
        QVERIFY(!speaker.isPlaying());
        QCOMPARE(tts.spoken.size(), spoken);
    }

    void engineErrorEndsQuietly()
    {
        FakeTts tts;
        QList<ZelEventParameters> recorded;
        DescriptionSpeaker speaker(nullptr, [&](const std::exception_ptr &,
                                                const ZelEventParameters &c) { recorded << c; });
        startAndWait(speaker, tts, QStringLiteral("One. Two."));
        // The error arrives during the first sentence, so the single report must carry index 0.
        // That index is its only parameter; the sentence text is not sent along.
        tts.state("error");
        QVERIFY(QTest::qWaitFor([&] { return !speaker.isActive(); }, 5000));
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded.at(0).size(), 1);
        QCOMPARE(recorded.at(0).at(0).first, QStringLiteral("sentence_index"));
        QCOMPARE(std::get<qint64>(recorded.at(0).at(0).second), qint64(0));
    }

    // The event screen, with its speaker, outlived the client's engine (the
    // window closed first): letting the speaker go leaves the freed messenger
    // alone, and a speaker made later hears the engine bound then.
    void outlivesTheClientsEngine()
    {
        auto gone = std::make_unique<engine::Engine>(engine::EngineProject{});
        AppBinding::ensureInitialized(gone.get());
        auto early = std::make_unique<DescriptionSpeaker>();
        // The engine goes while the early speaker is still alive; letting the speaker go first
        // would not test the case.
        gone.reset();
        QVERIFY(!AppBinding::messenger());
        early.reset();
        AppBinding::ensureInitialized(nullptr);

        // Built only now, so that its bus is the bound messenger when the second speaker is made.
        FakeTts tts;
        DescriptionSpeaker speaker;
        startAndWait(speaker, tts, QStringLiteral("Only one."));
        tts.finishUtterance();
        QVERIFY(QTest::qWaitFor([&] { return !speaker.isActive(); }, 5000));
        QCOMPARE(tts.spoken, QStringList{"Only one."});
    }

    // No engine on the machine: the session ends, says so once and leaves a
    // log line, whether stopping, the rate or speaking is refused.
    void unavailableEngineSaysSo_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("speak") << QStringLiteral("speak");
        QTest::newRow("stop") << QStringLiteral("stop");
        QTest::newRow("setRate") << QStringLiteral("setRate");
    }
    void unavailableEngineSaysSo()
    {
        QFETCH(QString, method);
        FakeTts tts;
        tts.failing << method;
        int recorded = 0;
        QStringList warnings;
        const int listener = Logger::addListener([&](const LogRecord &r) {
            if (r.level == LogLevel::Warning)
                warnings << r.message;
        });
        // The listener writes to locals of this function, and a failing QVERIFY returns early, so
        // the guard takes it off on every way out.
        const auto unlisten = qScopeGuard([listener] { Logger::removeListener(listener); });
        DescriptionSpeaker speaker(
            nullptr, [&](const std::exception_ptr &, const ZelEventParameters &) { ++recorded; });
        QSignalSpy failed(&speaker, &DescriptionSpeaker::failed);
        QCoro::waitFor(speaker.start(QStringLiteral("Hello there.")));
        // The refusal comes back over the bus and may arrive after start() has returned, so the
        // report is polled and the other checks follow it.
        QVERIFY(QTest::qWaitFor([&] { return recorded == 1; }, 5000));
        QVERIFY(!speaker.isActive());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith(QLatin1String("read aloud unavailable: ")),
                 qPrintable(warnings.first()));
    }
};

QTEST_MAIN(TstDescriptionSpeaker)
#include "tst_description_speaker.moc"
