/*
 * Checks the path of a log message: the level filter, the formatting into a single line with
 * secrets masked, and the output on stderr or to a listener. Formatting and masking are also
 * called directly, with fixed input. Level, listeners and remembered secrets are shared by the
 * whole process, so tests that change them rely on being cleaned up after.
 */
#include "utils/logger.h"
#include "utils/redact.h"

#include "../../support/stderr_capture.h"

#include <QRegularExpression>
#include <QTest>

using namespace zel;

class TestLogger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, so that the logger is set up before anything is captured.
    void initTestCase() { initLogger(); }
    // Runs after each test and each data row, also after a failed one, so a raised level or a
    // remembered secret cannot leak into the next.
    void cleanup()
    {
        Logger::setLevel(LogLevel::Info);
        forgetSecrets();
    }

    // The message, then what went wrong: the error's text and the stack
    // trace, each on the record's one line.
    void lineFormat_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("stack");
        QTest::addColumn<QString>("line");
        // Every expected line starts with this; it matches the level, time, name and message of
        // the record built in lineFormat().
        const QString head = QStringLiteral("zel [SEVERE 2026-01-31 09:05:07.123]: uncaught zone");
        QTest::newRow("message only") << ""
                                      << "" << head;
        QTest::newRow("error") << "camera busy"
                               << "" << head + ": camera busy";
        // Line breaks inside the trace become " | ", and the one at its end adds nothing.
        QTest::newRow("error and stack") << "camera busy"
                                         << "#0 main\n#1 start\n"
                                         << head + ": camera busy (stack: #0 main | #1 start)";
        // A Windows line break and the indent after it shrink to one separator, and the final line
        // break is dropped.
        QTest::newRow("error of several lines") << "open failed\r\n  device gone\n"
                                                << "" << head + ": open failed | device gone";
        // Without an error there is no colon after the message, just the trace in brackets.
        QTest::newRow("stack without error") << ""
                                             << "#0 main" << head + " (stack: #0 main)";
        QTest::newRow("secret in the error")
            << "GET https://h/?tmpsid=abc123 failed: Bearer eyJ1c2VySWQiOjF9"
            << "" << head + ": GET https://h/?tmpsid=*** failed: Bearer ***";
        // Masking ends at the "&", so the harmless parameter after the token stays readable.
        QTest::newRow("secret in the stack")
            << "boom"
            << "#0 connect(wss://h/ws?token=zzz&p=1)"
            << head + ": boom (stack: #0 connect(wss://h/ws?token=***&p=1))";
    }
    void lineFormat()
    {
        QFETCH(QString, error);
        QFETCH(QString, stack);
        QFETCH(QString, line);
        // A fixed time down to the millisecond makes the whole line predictable, so it can be
        // compared exactly. levelFilter() goes through the real clock and needs a pattern instead.
        LogRecord record{LogLevel::Severe,
                         QStringLiteral("uncaught zone"),
                         QStringLiteral("zel"),
                         QDateTime(QDate(2026, 1, 31), QTime(9, 5, 7, 123)),
                         error,
                         stack};
        QCOMPARE(formatLogLine(record), line);
    }

    void levelFilter_data()
    {
        QTest::addColumn<QString>("logger");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("printed");
        // The level is Info here, so fine and finest records are dropped whichever logger they
        // come from, while info and above are printed.
        QTest::newRow("fine from a library") << "http" << LogLevel::Fine.value << false;
        QTest::newRow("finest on zel") << "zel" << LogLevel::Finest.value << false;
        QTest::newRow("info on zel") << "zel" << LogLevel::Info.value << true;
        QTest::newRow("info from a library") << "sqflite" << LogLevel::Info.value << true;
        QTest::newRow("warning") << "zel" << LogLevel::Warning.value << true;
        QTest::newRow("severe on root") << "" << LogLevel::Severe.value << true;
    }
    void levelFilter()
    {
        QFETCH(QString, logger);
        QFETCH(int, level);
        QFETCH(bool, printed);
        // The table carries the level as a plain number; this finds the matching LogLevel again,
        // because log() takes the object and the pattern below needs its name.
        const LogLevel levels[] = {LogLevel::Finest, LogLevel::Finer,   LogLevel::Fine,
                                   LogLevel::Info,   LogLevel::Warning, LogLevel::Severe};
        LogLevel chosen = LogLevel::Info;
        for (const auto &l : levels) {
            if (l.value == level)
                chosen = l;
        }
        // Must exist before the call to log(), or the line would go to the real stderr and be
        // missed.
        StderrCapture capture;
        Logger::named(logger).log(chosen, QStringLiteral("hello"), QStringLiteral("the error"),
                                  QStringLiteral("the stack"));
        const QString text = QString::fromUtf8(capture.text());
        if (!printed) {
            // A filtered record leaves nothing at all, not even an empty line.
            QCOMPARE(text, QString());
            return;
        }
        // One line: the message, the error and the stack trace.
        const QRegularExpression shape(
            QStringLiteral("^%1 \\[%2 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\]: "
                           "hello: the error \\(stack: the stack\\)\\n$")
                .arg(QRegularExpression::escape(logger), QLatin1String(chosen.name)));
        QVERIFY2(shape.match(text).hasMatch(), qPrintable(text));
    }

    // The level is set once without naming a logger and holds for all: it hides the info record of
    // one logger and still lets the warning of another through.
    void sharedLevel()
    {
        Logger::setLevel(LogLevel::Warning);
        StderrCapture capture;
        slog().info(QStringLiteral("hidden"));
        Logger::named(QStringLiteral("other")).warning(QStringLiteral("shown"));
        const QString text = QString::fromUtf8(capture.text());
        QVERIFY(!text.contains(QStringLiteral("hidden")));
        QVERIFY(text.contains(QStringLiteral("other [WARNING ")));
    }

    void listenersSeeErrors()
    {
        LogRecord seen;
        const int id = Logger::addListener([&](const LogRecord &r) { seen = r; });
        slog().severe(QStringLiteral("failed"), QStringLiteral("why"), QStringLiteral("where"));
        // The listener writes to a local variable, so it has to be removed before this method
        // returns.
        Logger::removeListener(id);
        QCOMPARE(seen.loggerName, QStringLiteral("zel"));
        QCOMPARE(seen.level, LogLevel::Severe);
        QCOMPARE(seen.error, QStringLiteral("why"));
        QCOMPARE(seen.stackTrace, QStringLiteral("where"));
    }

    // Compares addresses: asking for a name twice gives the same object, and slog() is the one
    // named "zel".
    void sameLoggerPerName() { QCOMPARE(&Logger::named(QStringLiteral("zel")), &slog()); }

    void redaction_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bearer header") << "Authorization: Bearer eyJ1c2VySWQiOjF9"
                                       << "Authorization: Bearer ***";
        QTest::newRow("bearer alone") << "sent Bearer abc.def-ghi"
                                      << "sent Bearer ***";
        QTest::newRow("temporary session in address")
            << "GET http://localhost:4000/?tmpsid=abc123&domain=x.example failed"
            << "GET http://localhost:4000/?tmpsid=***&domain=x.example failed";
        QTest::newRow("token query") << "wss://h/ws?token=zzz&platform=linux"
                                     << "wss://h/ws?token=***&platform=linux";
        QTest::newRow("json token") << R"({"token": "room-secret", "room": "r1"})"
                                    << R"({"token": "***", "room": "r1"})";
        // "token" as the start of a longer word is not a key with a value, so nothing is masked.
        QTest::newRow("ordinary text") << "tokenizer broke at 3"
                                       << "tokenizer broke at 3";
        QTest::newRow("empty") << ""
                               << "";
    }
    void redaction()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(redactSecrets(input), expected);
    }

    void rememberedSecretsNeverPrinted()
    {
        rememberSecret(QStringLiteral("c2Vdf7pppn11YEm9TH=="));
        // Too short to be masked: it is remembered like the other value but still printed below,
        // as hiding every such short word would spoil ordinary text.
        rememberSecret(QStringLiteral("short"));
        StderrCapture capture;
        // The long value stands right after a "|", without a key such as "token=" that would give
        // it away, so only remembering it gets it masked.
        slog().info(QStringLiteral("socket userId|c2Vdf7pppn11YEm9TH== short"));
        const QString text = QString::fromUtf8(capture.text());
        QVERIFY(text.endsWith(QStringLiteral("socket userId|*** short\n")));
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
