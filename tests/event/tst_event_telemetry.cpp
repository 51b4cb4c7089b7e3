// The event screens' analytics entry: each call's event and parameters, the
// tabs outside the screen's four, and a control without a state.

#include "core/analytics/zel_analytics.h"
#include "fake_analytics_client.h"
#include "screens/event/event_telemetry.h"

#include <QCoreApplication>
#include <QTest>

#include <functional>

using namespace zel;

// Runs the event screens' analytics calls one at a time and compares the log lines they leave with
// an expected list. The steps are std::function values in a data table, so the type is registered
// with Qt's meta types before the table uses it. The fake client installed at the start writes
// into m_log, and eventsOf empties that log, runs one step and waits for a marker to come through.
// The tab names are also checked directly, without the log.
Q_DECLARE_METATYPE(std::function<void()>)

class TstEventTelemetry : public QObject
{
    Q_OBJECT
    QStringList m_log;

    // The events sent by one step: a marker event follows the step, so that
    // "nothing sent" is told apart from "not sent yet".
    QStringList eventsOf(const std::function<void()> &step)
    {
        m_log.clear();
        step();
        ZelAnalytics::instance().track(ZelEvent{QStringLiteral("marker"), {}});
        const QString marker = QStringLiteral("capture marker");
        // Events may arrive later than the call that sent them, so this keeps the event loop
        // running for up to 5 seconds. A timeout returns a text that no row expects, so rows
        // expecting an empty list fail as well.
        if (!QTest::qWaitFor([&] { return m_log.contains(marker); }, 5000))
            return {QStringLiteral("marker never arrived")};
        QStringList out = m_log;
        out.removeAll(marker);
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The fake gets the address of m_log, which is how sent events reach eventsOf. It is
        // installed before the initialisation below, which is waited for so that no row starts
        // early.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }

    void events_data()
    {
        QTest::addColumn<std::function<void()>>("step");
        QTest::addColumn<QStringList>("expected");
        // The typed parameters turn each lambda into a std::function and each brace list into a
        // QStringList. The row data must have exactly the column types, which a bare lambda would
        // not.
        auto row = [](const char *name, std::function<void()> step, QStringList expected) {
            QTest::newRow(name) << std::move(step) << std::move(expected);
        };
        row("tab details", [] { EventTelemetry::tab(0); },
            {"capture screen_tab_selected screen=event,tab=details"});
        row("tab chat", [] { EventTelemetry::tab(1); },
            {"capture screen_tab_selected screen=event,tab=chat"});
        row("tab meeting", [] { EventTelemetry::tab(2); },
            {"capture screen_tab_selected screen=event,tab=meeting"});
        row("tab people", [] { EventTelemetry::tab(3); },
            {"capture screen_tab_selected screen=event,tab=people"});
        // Valid indexes are 0 to 3, so -1 and 4 are the nearest values outside; both must send
        // nothing at all.
        row("tab below range", [] { EventTelemetry::tab(-1); }, {});
        row("tab above range", [] { EventTelemetry::tab(4); }, {});
        row("reaction requested",
            [] { EventTelemetry::reaction(ReactionType::sign, EventReactionOutcome::requested); },
            {"capture event_reaction type=sign,outcome=requested"});
        row("reaction succeeded",
            [] { EventTelemetry::reaction(ReactionType::done, EventReactionOutcome::succeeded); },
            {"capture event_reaction type=done,outcome=succeeded"});
        row("reaction failed",
            [] { EventTelemetry::reaction(ReactionType::reject, EventReactionOutcome::failed); },
            {"capture event_reaction type=reject,outcome=failed"});
        row("control without state", [] { EventTelemetry::control(QStringLiteral("link_actor")); },
            {"capture ui_control screen=event,control=link_actor"});
        row("control with state",
            [] {
                EventTelemetry::control(QStringLiteral("star"), QStringLiteral("event"),
                                        QStringLiteral("on"));
            },
            {"capture ui_control screen=event,control=star,state=on"});
        row("control of the editor",
            [] {
                EventTelemetry::control(QStringLiteral("submit"), QStringLiteral("event_create"),
                                        QStringLiteral("edit"));
            },
            {"capture ui_control screen=event_create,control=submit,state=edit"});
        // Values are cut at 100 characters: 130 go in and the first 100 are expected.
        row("control with a long name",
            [] { EventTelemetry::control(QString(130, QLatin1Char('x'))); },
            {"capture ui_control screen=event,control=" + QString(100, QLatin1Char('x'))});
        row("validation failed", [] { EventTelemetry::createValidationFailed(); },
            {"capture ui_error_state surface=event_create,action=validation"});
    }
    void events()
    {
        QFETCH(std::function<void()>, step);
        QFETCH(QStringList, expected);
        QCOMPARE(eventsOf(step), expected);
    }

    void tabNamesFollowTheTabOrder()
    {
        QCOMPARE(EventTelemetry::tabName(0), std::optional<QString>(QStringLiteral("details")));
        QCOMPARE(EventTelemetry::tabName(3), std::optional<QString>(QStringLiteral("people")));
        QVERIFY(!EventTelemetry::tabName(4));
    }
};

QTEST_GUILESS_MAIN(TstEventTelemetry)
#include "tst_event_telemetry.moc"
