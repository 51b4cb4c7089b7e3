/*
 * Copies the application library into a temporary program folder, runs it there through one
 * ViewController, and checks that the client starts and survives an exception thrown from its
 * event loop. Setup fills the controller and the start log that the tests then read. The
 * controller lives until cleanup, while the EngineApplication made in main outlives it.
 */
#include "engine/engine.h"
#include "engine/engine_application.h"
#include "engine/engine_view.h"
#include "engine/view_controller.h"

#include "../support/stderr_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace engine;

// The application library as the engine runs it, under the host's
// application object.
class TestAppEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // QFile::copy creates no folders, so the data folder must exist first.
        QDir(m_program.path()).mkpath(QStringLiteral("data"));
        QVERIFY(QFile::copy(QStringLiteral(APP_LIBRARY_PATH),
                            m_program.filePath(QStringLiteral("data/app.so"))));
        EngineProject project = EngineProject::fromDataFolder();
        project.programDir = m_program.path();

        // No analytics key in the test environment: analytics takes its disabled path.
        qunsetenv("ZEL_ANALYTICS_KEY");
        // Capturing begins before the controller exists, so start-up messages land in m_startLog
        // too.
        StderrCapture capture;
        m_controller = std::make_unique<ViewController>(800, 600, project);
        QVERIFY2(m_controller->engine(), qPrintable(m_controller->errorString()));
        QVERIFY(m_controller->view()->rootWidget());
        m_controller->engine()->forceRedraw();
        QTRY_VERIFY(m_controller->engine()->framesDrawn() > 0);
        m_startLog = QString::fromUtf8(capture.text());
    }

    // Ends the client while the application object and the copied library still exist.
    void cleanupTestCase() { m_controller.reset(); }

    void startsTheClient()
    {
        QVERIFY(m_controller && m_controller->view());
        QWidget *root = m_controller->view()->rootWidget();
        QCOMPARE(root->objectName(), QStringLiteral("ZelvaroApp"));
        QVERIFY(root->findChild<QWidget *>(QStringLiteral("MeetingMiniWidget")));
        QVERIFY(!root->findChild<QWidget *>(QStringLiteral("MeetingMiniWidget"))->isVisible());
        // The line is matched in two pieces, so whatever stands between "WARNING " and "]" does
        // not matter.
        QVERIFY2(
            m_startLog.contains(QStringLiteral("zel [WARNING ")) &&
                m_startLog.contains(QStringLiteral("]: PostHog init failed — analytics disabled")),
            qPrintable(m_startLog));
        QVERIFY(!m_startLog.contains(QStringLiteral("uncaught")));
    }

    // A slot of the running client that throws: the error reaches the
    // client's uncaught-error recorder once, and the client goes on.
    void aThrowingSlotIsRecordedAndTheClientRuns()
    {
        QVERIFY(m_controller && m_controller->view());
        EngineView *view = m_controller->view();
        const int64_t frames = m_controller->engine()->framesDrawn();
        bool after = false;
        StderrCapture capture;
        // Queued, so the throw happens in the event loop; a direct call would throw into this test
        // function.
        QMetaObject::invokeMethod(
            view, [] { throw std::runtime_error("a slot failed"); }, Qt::QueuedConnection);
        // Queued calls to one receiver run in posting order, so after turns true only once the
        // loop has got past the throw.
        QMetaObject::invokeMethod(
            view, [&after] { after = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(after);
        m_controller->engine()->forceRedraw();
        QTRY_VERIFY(m_controller->engine()->framesDrawn() > frames);
        QVERIFY(view->rootWidget());
        const QString text = QString::fromUtf8(capture.text());
        QCOMPARE(text.count(QStringLiteral("]: uncaught event_loop")), 1);
        // Together with the count above, this rules out a second report of another kind.
        QCOMPARE(text.count(QStringLiteral("uncaught")), 1);
        QVERIFY2(text.contains(QStringLiteral("zel [SEVERE ")), qPrintable(text));
    }

private:
    // Declared before the controller, so the folder is removed after it.
    QTemporaryDir m_program;
    std::unique_ptr<ViewController> m_controller;
    QString m_startLog;
};

int main(int argc, char **argv)
{
    // The host's application object, as the runner makes it.
    EngineApplication app(argc, argv);
    TestAppEntry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_entry.moc"
