/*
 * Tests that EngineApplication catches what is thrown while an event is delivered, reports it and
 * keeps the event loop going. The tests make a slot, an event handler or a paint throw, then check
 * both the report and that later events still arrive. The handler for uncaught errors is shared by
 * the whole program, so it is cleared after each test. With no handler, or one that throws too,
 * the error goes to stderr.
 */
#include "engine/engine_application.h"

#include "../support/stderr_capture.h"

#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <stdexcept>

using namespace engine;

namespace {

// A receiver whose slot and event handler throw, as a faulty client's code may.
class Faulty : public QObject
{
    Q_OBJECT
public:
    // The value is 1007, as QEvent::User is 1000. Qt has no name for it, so reports show the
    // number.
    static constexpr QEvent::Type kThrowEvent = QEvent::Type(QEvent::User + 7);
    int after = 0;
    // Sends kThrowEvent to `inner` from inside its own event, then goes on.
    QPointer<QObject> inner;

public Q_SLOTS:
    void explode() { throw std::runtime_error("slot failed"); }
    void goOn() { ++after; }

protected:
    // Without an inner receiver this throws an int, which a catch for std::exception would miss.
    // Other events go to QObject, whose event function runs queued slot calls.
    bool event(QEvent *e) override
    {
        if (e->type() == kThrowEvent) {
            if (inner) {
                QEvent nested(kThrowEvent);
                QCoreApplication::sendEvent(inner, &nested);
                ++after; // the outer handler is not cut short
                return true;
            }
            throw 42;
        }
        return QObject::event(e);
    }
};

struct Caught
{
    QString message;
    QString where;
};

} // namespace

// The application object's event delivery: the last guard of the UI thread.
class TestEngineApplication : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The handlers capture locals of the test that set them by reference, so none may stay
    // installed once that test has returned.
    void cleanup() { EngineApplication::setUncaughtErrorHandler({}); }

    void aThrowingSlotIsReportedAndTheLoopGoesOn()
    {
        QList<Caught> caught;
        EngineApplication::setUncaughtErrorHandler(
            [&](const std::exception_ptr &error, const QString &where) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    caught.append({QString::fromUtf8(e.what()), where});
                }
            });
        Faulty faulty;
        // Both calls are queued, so the slots run inside event deliveries and not directly from
        // the test. They run in order: when goOn has counted, explode has already thrown, and the
        // loop has survived it.
        QMetaObject::invokeMethod(&faulty, "explode", Qt::QueuedConnection);
        QMetaObject::invokeMethod(&faulty, "goOn", Qt::QueuedConnection);
        QTRY_COMPARE(faulty.after, 1);
        QCOMPARE(caught.size(), 1);
        QCOMPARE(caught[0].message, QStringLiteral("slot failed"));
        // The place is made of the event's type name and the receiver's class name.
        QCOMPARE(caught[0].where, QStringLiteral("event MetaCall to Faulty"));
    }

    void anyThrownValueIsCaughtWhereItsEventWasDelivered()
    {
        QStringList where;
        int unknown = 0;
        EngineApplication::setUncaughtErrorHandler(
            [&](const std::exception_ptr &error, const QString &w) {
                where << w;
                try {
                    std::rethrow_exception(error);
                } catch (int) {
                    ++unknown;
                }
            });
        Faulty outer;
        Faulty inner;
        outer.inner = &inner;
        QEvent event(Faulty::kThrowEvent);
        // Sent from inside another delivery: only the inner one is cut short.
        QCOMPARE(QCoreApplication::sendEvent(&outer, &event), true);
        QCOMPARE(outer.after, 1);
        // The handler saw one report although two deliveries were active. The guard acts at the
        // innermost one, so the outer event function carried on after sendEvent and returned true.
        QCOMPARE(unknown, 1);
        QCOMPARE(where,
                 QStringList{QStringLiteral("event %1 to Faulty").arg(int(Faulty::kThrowEvent))});
    }

    void aWidgetEventThatThrowsLeavesTheWidgetWorking()
    {
        // A class local to a function cannot have Q_OBJECT, so its meta-object is that of QWidget.
        // This is why the report names QWidget.
        class FaultyPainter : public QWidget
        {
        public:
            int paints = 0;

        protected:
            void paintEvent(QPaintEvent *) override
            {
                // The count rises before the throw, so the failed paint is number 1 and later
                // paints succeed.
                if (++paints == 1)
                    throw std::logic_error("first paint failed");
            }
        };
        int reports = 0;
        EngineApplication::setUncaughtErrorHandler(
            [&](const std::exception_ptr &, const QString &w) {
                QCOMPARE(w, QStringLiteral("event Paint to QWidget"));
                ++reports;
            });
        FaultyPainter widget;
        widget.resize(60, 40);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTRY_VERIFY(widget.paints >= 1);
        // Paints at once, without waiting for the loop, and so shows that the widget still paints
        // after the failure.
        widget.repaint();
        QVERIFY(widget.paints >= 2);
        QCOMPARE(reports, 1);
    }

    void withoutAHandlerTheErrorIsWrittenOut()
    {
        Faulty faulty;
        StderrCapture err;
        QMetaObject::invokeMethod(&faulty, "explode", Qt::QueuedConnection);
        QMetaObject::invokeMethod(&faulty, "goOn", Qt::QueuedConnection);
        QTRY_COMPARE(faulty.after, 1);
        QCOMPARE(err.text(),
                 QByteArray("uncaught error in event MetaCall to Faulty: slot failed\n"));
    }

    void aFailingHandlerDoesNotUndoTheGuard()
    {
        // The handler's own exception must not escape either. The original error still has to
        // appear on stderr; the check looks for it anywhere in the text, as more may be written
        // around it.
        EngineApplication::setUncaughtErrorHandler(
            [](const std::exception_ptr &, const QString &) { throw std::runtime_error("again"); });
        Faulty faulty;
        StderrCapture err;
        QMetaObject::invokeMethod(&faulty, "explode", Qt::QueuedConnection);
        QMetaObject::invokeMethod(&faulty, "goOn", Qt::QueuedConnection);
        QTRY_COMPARE(faulty.after, 1);
        QVERIFY(err.text().contains("uncaught error in event MetaCall to Faulty: slot failed"));
    }
};

// Written by hand because the object under test is the application object itself. QTEST_MAIN would
// create a plain Qt one, without the guard.
int main(int argc, char **argv)
{
    EngineApplication app(argc, argv);
    TestEngineApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engine_application.moc"
