#include "engine/engine.h"
#include "engine/engine_view.h"
#include "engine/view_controller.h"

#include "../support/stderr_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace engine;

class TestAppEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsTheClient()
    {
        QTemporaryDir program;
        QDir(program.path()).mkpath(QStringLiteral("data"));
        QVERIFY(QFile::copy(QStringLiteral(APP_LIBRARY_PATH),
                            program.filePath(QStringLiteral("data/app.so"))));
        EngineProject project = EngineProject::fromDataFolder();
        project.programDir = program.path();

        // No analytics key in the test environment: analytics takes its disabled path.
        qunsetenv("ZEL_ANALYTICS_KEY");
        StderrCapture capture;
        ViewController controller(800, 600, project);
        QVERIFY2(controller.engine(), qPrintable(controller.errorString()));
        QTRY_VERIFY(controller.view()->rootWidget());
        QWidget *root = controller.view()->rootWidget();
        QCOMPARE(root->objectName(), QStringLiteral("ZelvaroApp"));
        QVERIFY(root->findChild<QWidget *>(QStringLiteral("MeetingMiniWidget")));
        QVERIFY(!root->findChild<QWidget *>(QStringLiteral("MeetingMiniWidget"))->isVisible());
        controller.engine()->forceRedraw();
        QTRY_VERIFY(controller.engine()->framesDrawn() > 0);
        const QString text = QString::fromUtf8(capture.text());
        QVERIFY2(text.contains(QStringLiteral("zel [WARNING ")) &&
                     text.contains(QStringLiteral("]: PostHog init failed — analytics disabled")),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("uncaught")));
    }
};

QTEST_MAIN(TestAppEntry)
#include "tst_app_entry.moc"
