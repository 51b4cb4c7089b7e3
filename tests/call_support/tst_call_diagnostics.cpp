/*
 * Checks the ring of call events kept for diagnostics: how an entry is stamped and laid out, how
 * many are kept, and when the ring is written out. Each add() puts a JSON entry in the ring and
 * leaves the write to the next turn of the event loop, so several adds share one write of the
 * whole ring as a JSON array. Most tests replace the store with Writes, which records each write
 * or fails on demand, and then add, run the event loop and read the last text. The final test goes
 * through the real settings.
 */
#include "core/analytics/call/call_diagnostics.h"
#include "core/storage/storage.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <QCoro/QCoroTask>
#include <QSettings>
#include <QTest>

#include <stdexcept>

using namespace zel;
using Json = nlohmann::ordered_json;

namespace {

// The writes a ring makes, as (key, text).
struct Writes
{
    // Each text is the whole ring at that moment, not just what was added since the write before.
    QList<std::pair<QString, QString>> list;
    // While set, the writer throws before it records, so a failed write leaves no trace in the
    // list.
    bool fail = false;

    CallDiagnostics::StoreWriter writer()
    {
        return [this](const QString &key, const QString &text) {
            if (fail)
                throw std::runtime_error("disk full");
            list.append({key, text});
        };
    }
    // Needs at least one write, as constLast() must not be called on an empty list. Tests that use
    // it run the event loop first.
    Json last() const { return Json::parse(list.constLast().second.toStdString()); }
};

} // namespace

class TestCallDiagnostics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initLogger(); }

    void entryShapeAndTime()
    {
        ManualClock clock;
        // The 89 ms check the padding: the time must end in .089 and not in .89.
        clock.setWallTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC));
        Writes writes;
        CallDiagnostics diagnostics(clock, writes.writer());
        diagnostics.add(QStringLiteral("call_connected"),
                        Json{{"call_session_id", "s1"}, {"room_sid", "RM_1"}, {"n", 3}});
        const auto entries = diagnostics.snapshot();
        QCOMPARE(entries.size(), 1);
        const Json &e = entries.first();
        // An exact text can be compared because ordered_json keeps the order of insertion: the
        // time, the event name, then the fields as they were given.
        QCOMPARE(QString::fromStdString(e.dump()),
                 QStringLiteral("{\"at\":\"2026-03-04T05:06:07.089Z\",\"event\":\"call_connected\","
                                "\"call_session_id\":\"s1\",\"room_sid\":\"RM_1\",\"n\":3}"));
        // An entry without fields has the two keys only.
        diagnostics.add(QStringLiteral("call_ending"));
        QCOMPARE(diagnostics.snapshot().constLast().size(), size_t(2));
    }

    void atEndsWithZInAnyZone()
    {
        ManualClock clock;
        // Half past eleven at night, five hours ahead of UTC, must come out as 18:30 of the same
        // day. Putting a Z behind the local time would pass the first check below and fail the
        // second.
        clock.setWallTime(QDateTime(QDate(2026, 7, 1), QTime(23, 30), Qt::OffsetFromUTC, 3600 * 5));
        CallDiagnostics diagnostics(clock, Writes().writer());
        diagnostics.add(QStringLiteral("x"));
        const QString at =
            QString::fromStdString(diagnostics.snapshot().first()["at"].get<std::string>());
        QVERIFY2(at.endsWith(u'Z'), qPrintable(at));
        QCOMPARE(at, QStringLiteral("2026-07-01T18:30:00.000Z"));
    }

    void tenAddsInOneTurnWriteOnce()
    {
        ManualClock clock;
        Writes writes;
        CallDiagnostics diagnostics(clock, writes.writer());
        for (int i = 0; i < 10; ++i)
            diagnostics.add(QStringLiteral("e%1").arg(i));
        // Nothing is written inside the adds.
        QCOMPARE(writes.list.size(), 0);
        // The one turn in which the write scheduled by the ten adds runs.
        QCoreApplication::processEvents();
        QCOMPARE(writes.list.size(), 1);
        QCOMPARE(writes.list.first().first, QStringLiteral("call_diagnostics_v1"));
        const Json stored = writes.last();
        QCOMPARE(stored.size(), size_t(10));
        // Oldest first, in the order of the adds.
        QCOMPARE(stored[0]["event"].get<std::string>(), std::string("e0"));
        QCOMPARE(stored[9]["event"].get<std::string>(), std::string("e9"));
        // The next turn's add writes again.
        diagnostics.add(QStringLiteral("e10"));
        QCoreApplication::processEvents();
        QCOMPARE(writes.list.size(), 2);
        QCOMPARE(writes.last().size(), size_t(11));
    }

    void ringKeepsTheLast200()
    {
        ManualClock clock;
        Writes writes;
        CallDiagnostics diagnostics(clock, writes.writer());
        // e0 to e200 is one more than fits, so e0 falls out and e1 becomes the first entry.
        for (int i = 0; i < 201; ++i)
            diagnostics.add(QStringLiteral("e%1").arg(i));
        // Checked before any write: the ring is cut when an entry is added, not when it is stored.
        QCOMPARE(diagnostics.size(), 200);
        QCoreApplication::processEvents();
        const Json stored = writes.last();
        QCOMPARE(stored.size(), size_t(200));
        QCOMPARE(stored.front()["event"].get<std::string>(), std::string("e1"));
        QCOMPARE(stored.back()["event"].get<std::string>(), std::string("e200"));
    }

    void clearAloneWritesNothing()
    {
        ManualClock clock;
        Writes writes;
        CallDiagnostics diagnostics(clock, writes.writer());
        diagnostics.add(QStringLiteral("old"));
        QCoreApplication::processEvents();
        QCOMPARE(writes.list.size(), 1);
        // Empties the ring in memory and schedules nothing, so the stored text still holds "old"
        // until another entry is written.
        diagnostics.clear();
        QCoreApplication::processEvents();
        QCOMPARE(writes.list.size(), 1);
        QCOMPARE(diagnostics.size(), 0);
        // The next entry's write replaces the stored text.
        diagnostics.add(QStringLiteral("new"));
        QCoreApplication::processEvents();
        QCOMPARE(writes.list.size(), 2);
        // One entry and not two: the write comes from the ring and does not merge with what was
        // stored before.
        QCOMPARE(writes.last().size(), size_t(1));
        QCOMPARE(writes.last()[0]["event"].get<std::string>(), std::string("new"));
    }

    void snapshotIsACopy()
    {
        ManualClock clock;
        CallDiagnostics diagnostics(clock, Writes().writer());
        diagnostics.add(QStringLiteral("a"), Json{{"k", 1}});
        auto before = diagnostics.snapshot();
        diagnostics.add(QStringLiteral("b"));
        QCOMPARE(before.size(), 1);
        // Editing the copy must not reach the ring, where k stays 1 as the next line checks.
        before.first()["k"] = 2;
        QCOMPARE(diagnostics.snapshot().first()["k"].get<int>(), 1);
        QCOMPARE(diagnostics.snapshotJson().count(QLatin1String("\"event\"")), 2);
    }

    void flushWritesNowAndFailuresAreSwallowed()
    {
        ManualClock clock;
        Writes writes;
        CallDiagnostics diagnostics(clock, writes.writer());
        writes.fail = true;
        diagnostics.add(QStringLiteral("a"));
        // The writer throws inside this turn. The exception must not come out of the event loop,
        // and the entry must stay in the ring.
        QCoreApplication::processEvents();
        QCOMPARE(writes.list.size(), 0);
        QCOMPARE(diagnostics.size(), 1);
        // The ring stays; the next add tries again and writes both.
        writes.fail = false;
        diagnostics.add(QStringLiteral("b"));
        // Writes without waiting for the scheduled turn. The text holds "a" as well, since the
        // failed write did not remove it.
        QCoro::waitFor(diagnostics.flush());
        QCOMPARE(writes.list.size(), 1);
        QCOMPARE(writes.last().size(), size_t(2));
    }

    void invalidTextIsRepairedAndLaterWritesGoOn_data()
    {
        // Some literals in the rows are split after a hex escape, because c, d and e are hex
        // digits and would otherwise be read as part of it. In the lone surrogate row each of the
        // three bytes becomes a replacement character (EF BF BD) of its own.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("stored");
        // A lone surrogate as it arrives in UTF-8 form (ED A0 80).
        QTest::newRow("lone surrogate") << QByteArray("ab\xED\xA0\x80"
                                                      "cd")
                                        << QByteArray("ab\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                                                      "cd");
        // A three-byte character with its last byte missing. Both bytes that are left are replaced
        // one by one.
        QTest::newRow("cut sequence")
            << QByteArray("x\xE2\x82") << QByteArray("x\xEF\xBF\xBD\xEF\xBF\xBD");
        QTest::newRow("stray byte") << QByteArray("\xFFok") << QByteArray("\xEF\xBF\xBDok");
        // A two-byte spelling of the slash, which UTF-8 forbids. It must not be decoded to a
        // slash.
        QTest::newRow("overlong") << QByteArray("\xC0\xAF")
                                  << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD");
        // Valid characters of two and four bytes pass through unchanged.
        QTest::newRow("valid is kept") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                     "e \xF0\x9F\x98\x80")
                                       << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                     "e \xF0\x9F\x98\x80");
    }
    // By default nlohmann's dump() throws on text that is not UTF-8. As the whole ring is dumped
    // each time, one bad entry would block each later write for as long as it stayed in the ring.
    // "after" is added to show that writing goes on.
    void invalidTextIsRepairedAndLaterWritesGoOn()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, stored);
        ManualClock clock;
        Writes writes;
        CallDiagnostics diagnostics(clock, writes.writer());
        Json fields = Json::object();
        fields["error"] = bytes.toStdString();
        fields[bytes.toStdString()] = 1; // a key too
        diagnostics.add(QStringLiteral("mic_toggle_result"), fields);
        diagnostics.add(QStringLiteral("after"));
        QCoreApplication::processEvents();
        QCOMPARE(writes.list.size(), 1);
        const Json all = writes.last();
        QCOMPARE(all.size(), size_t(2));
        QCOMPARE(QByteArray::fromStdString(all[0]["error"].get<std::string>()), stored);
        QVERIFY(all[0].contains(stored.toStdString()));
        QCOMPARE(all[1]["event"].get<std::string>(), std::string("after"));
        // The snapshot holds the repaired entry as well.
        QCOMPARE(
            QByteArray::fromStdString(diagnostics.snapshot().first()["error"].get<std::string>()),
            stored);
    }

    void lonelySurrogateInAQString()
    {
        ManualClock clock;
        Writes writes;
        CallDiagnostics diagnostics(clock, writes.writer());
        QString text = QStringLiteral("name ");
        text.append(QChar(0xD83D)); // the first half of a pair, alone
        diagnostics.add(text, Json{{"v", text.toStdString()}});
        QCoreApplication::processEvents();
        QCOMPARE(writes.list.size(), 1);
        const Json all = writes.last();
        // Checks the readable start alone and leaves open what the lone half turns into.
        QVERIFY(QString::fromStdString(all[0]["event"].get<std::string>()).startsWith(u"name "));
    }

    void writesThePreferencesStoreByDefault()
    {
        ManualClock clock;
        // Built without a writer, so the entries go to the application's settings.
        CallDiagnostics diagnostics(clock);
        // Removes what an earlier run may have left, so that the text read back below was written
        // by this test.
        Storage::settings().remove(QStringLiteral("call_diagnostics_v1"));
        diagnostics.add(QStringLiteral("call_session_started"), Json{{"kind", "meeting"}});
        QCoreApplication::processEvents();
        const Json stored = Json::parse(Storage::settings()
                                            .value(QStringLiteral("call_diagnostics_v1"))
                                            .toString()
                                            .toStdString());
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(stored[0]["kind"].get<std::string>(), std::string("meeting"));
    }
};

QTEST_GUILESS_MAIN(TestCallDiagnostics)
#include "tst_call_diagnostics.moc"
