#include "engine_window.h"
#include "fake_portal.h"
#include "platform/desktop_color_scheme.h"
#include "x11_probe.h"

#include "engine/engine.h"
#include "engine/engine_view.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The main window as a real X11 window (run under Xvfb, at the scale factor
// the test is registered with).
class TestEngineWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void hiddenUntilTheFirstFrameAtScaledGeometry();
    void viewFillsTheClientAreaAndTakesFocus();
    void systemFontChangeReloadsFonts();
    void titleBarFollowsTheDesktop();
    void titleBarLeftAloneWithoutPortal();
    void cannotOpenWithoutApplication();
    void secondOpenReplacesTheFirst();
    void closeEndsTheLoopOnlyWhenAsked();

private:
    engine::EngineProject fixtureProject();
    // Opens a window on the fixture project and waits until it is shown.
    bool openShown(EngineWindow &window);

    QTemporaryDir m_program;
    // The session bus of every window in this test; the portal appears on it
    // only where a test publishes one.
    std::unique_ptr<PrivateBus> m_bus;
};

void TestEngineWindow::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(X11Probe().isConnected());
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(m_bus->isRunning(), qPrintable(m_bus->error()));
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());
    QVERIFY(QDir(m_program.path()).mkpath(QStringLiteral("data")));
    QVERIFY(QFile::copy(QStringLiteral(FIXTURE_APP_PATH),
                        m_program.filePath(QStringLiteral("data/app.so"))));
}

engine::EngineProject TestEngineWindow::fixtureProject()
{
    auto project = engine::EngineProject::fromDataFolder();
    project.programDir = m_program.path();
    return project;
}

bool TestEngineWindow::openShown(EngineWindow &window)
{
    if (!window.open(QStringLiteral("zelvaro"), QPoint(10, 10), QSize(1280, 720)))
        return false;
    return QTest::qWaitForWindowExposed(&window);
}

void TestEngineWindow::hiddenUntilTheFirstFrameAtScaledGeometry()
{
    EngineWindow window(fixtureProject());
    // Whatever state the program starts in, the window is shown normal.
    window.setWindowState(Qt::WindowMinimized);
    QVERIFY(window.open(QStringLiteral("zelvaro"), QPoint(10, 10), QSize(1280, 720)));
    QCOMPARE(window.windowTitle(), QStringLiteral("zelvaro"));
    QVERIFY(!window.isVisible());

    // Created on the server and not mapped; placed at (10, 10) 1280 x 720 in
    // the toolkit's device-independent pixels.
    X11Probe probe;
    const auto id = xcb_window_t(window.winId());
    syncToolkitWithServer();
    QVERIFY(!probe.isViewable(id));
    QCOMPARE(window.geometry(), QRect(10, 10, 1280, 720));

    bool visibleAtFirstFrame = true;
    auto *engine = window.controller()->engine();
    connect(engine, &engine::Engine::firstFrameRasterized, this,
            [&] { visibleAtFirstFrame = window.isVisible(); });
    QSignalSpy firstFrame(engine, &engine::Engine::firstFrameRasterized);
    QVERIFY(firstFrame.wait(10000));
    QVERIFY(!visibleAtFirstFrame);
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowState(), Qt::WindowNoState);
    // On the server: the physical rectangle of the scale factor.
    QTRY_VERIFY(probe.isViewable(id));
    QCOMPARE(probe.geometry(id), expectedMainWindowGeometry());
    // The client's root view is in place.
    QVERIFY(window.findChild<QWidget *>(QStringLiteral("fixtureRoot")));
}

void TestEngineWindow::viewFillsTheClientAreaAndTakesFocus()
{
    EngineWindow window(fixtureProject());
    QVERIFY(openShown(window));
    engine::EngineView *view = window.controller()->view();
    QCOMPARE(view->geometry(), window.rect());
    window.resize(900, 500);
    QTRY_COMPARE(view->geometry(), window.rect());
    QCOMPARE(view->size(), QSize(900, 500));

    // Another window takes the focus; activating the main window gives it back
    // to the engine's view.
    QLineEdit other;
    other.setGeometry(40, 40, 200, 40);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_COMPARE(QApplication::focusWidget(), &other);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(QApplication::focusWidget() && (QApplication::focusWidget() == view ||
                                                view->isAncestorOf(QApplication::focusWidget())));
}

void TestEngineWindow::systemFontChangeReloadsFonts()
{
    EngineWindow window(fixtureProject());
    QVERIFY(openShown(window));
    QSignalSpy reloaded(window.controller()->engine(), &engine::Engine::systemFontsReloaded);
    QFont changed = QApplication::font();
    changed.setPointSize(changed.pointSize() + 3);
    QApplication::setFont(changed);
    QTRY_VERIFY(!reloaded.isEmpty());
    // Reloading sets the application font itself: that must not start over
    // and over.
    QCoreApplication::processEvents();
    const auto settled = reloaded.size();
    QCoreApplication::processEvents();
    QCOMPARE(reloaded.size(), settled);
    QVERIFY(settled <= 2);
}

void TestEngineWindow::titleBarFollowsTheDesktop()
{
    FakePortal portal(m_bus->connect(QStringLiteral("portal")));
    QVERIFY2(portal.publish(), qPrintable(portal.error()));
    portal.setColorScheme(QVariant::fromValue(uint(1)));

    EngineWindow window(fixtureProject());
    QVERIFY(window.open(QStringLiteral("zelvaro"), QPoint(10, 10), QSize(1280, 720)));
    X11Probe probe;
    const auto id = xcb_window_t(window.winId());
    QTRY_COMPARE(probe.property(id, "_GTK_THEME_VARIANT"), std::optional<QByteArray>("dark"));

    const QString ns = QStringLiteral("org.freedesktop.appearance");
    const QString key = QStringLiteral("color-scheme");
    portal.sendChange(ns, key, QVariant::fromValue(uint(2)));
    QTRY_COMPARE(probe.property(id, "_GTK_THEME_VARIANT"), std::optional<QByteArray>());
    portal.sendChange(ns, key, QVariant::fromValue(uint(1)));
    QTRY_COMPARE(probe.property(id, "_GTK_THEME_VARIANT"), std::optional<QByteArray>("dark"));
    // "No preference" leaves the title bar as it is.
    auto *scheme = window.findChild<DesktopColorScheme *>();
    QVERIFY(scheme);
    QSignalSpy read(scheme, &DesktopColorScheme::themeRead);
    portal.sendChange(ns, key, QVariant::fromValue(uint(0)));
    QVERIFY(read.wait(5000));
    QCOMPARE(probe.property(id, "_GTK_THEME_VARIANT"), std::optional<QByteArray>("dark"));
}

void TestEngineWindow::titleBarLeftAloneWithoutPortal()
{
    // The bus is there, the portal is not: the reading fails and nothing is set.
    EngineWindow window(fixtureProject());
    QVERIFY(window.open(QStringLiteral("zelvaro"), QPoint(10, 10), QSize(1280, 720)));
    auto *scheme = window.findChild<DesktopColorScheme *>();
    QVERIFY(scheme);
    QSignalSpy read(scheme, &DesktopColorScheme::themeRead);
    QVERIFY(read.wait(5000));
    QCOMPARE(read.at(0).at(0).value<platform::TitleBarTheme>(), platform::TitleBarTheme::Unchanged);
    X11Probe probe;
    syncToolkitWithServer();
    QCOMPARE(probe.property(xcb_window_t(window.winId()), "_GTK_THEME_VARIANT"),
             std::optional<QByteArray>());
}

void TestEngineWindow::cannotOpenWithoutApplication()
{
    QTemporaryDir empty;
    auto project = engine::EngineProject::fromDataFolder();
    project.programDir = empty.path();
    EngineWindow window(project);
    QVERIFY(!window.open(QStringLiteral("zelvaro"), QPoint(10, 10), QSize(1280, 720)));
    QVERIFY(!window.controller());
    QVERIFY(!window.isVisible());
}

void TestEngineWindow::secondOpenReplacesTheFirst()
{
    EngineWindow window(fixtureProject());
    QVERIFY(openShown(window));
    QVERIFY(window.open(QStringLiteral("zelvaro"), QPoint(10, 10), QSize(1280, 720)));
    // Hidden again until the new engine draws its first frame.
    QVERIFY(!window.isVisible());
    auto *engine = window.controller()->engine();
    QCOMPARE(engine->framesDrawn(), 0);
    QCOMPARE(engine->registrarNames().size(), 15);
    QCOMPARE(window.findChildren<engine::EngineView *>().size(), 1);
    QSignalSpy firstFrame(engine, &engine::Engine::firstFrameRasterized);
    QVERIFY(firstFrame.wait(10000));
    QVERIFY(window.isVisible());
}

void TestEngineWindow::closeEndsTheLoopOnlyWhenAsked()
{
    EngineWindow window(fixtureProject());
    QVERIFY(openShown(window));
    {
        // Without quit-on-close the loop goes on after the close.
        QEventLoop loop;
        QTimer::singleShot(0, &window, &QWidget::close);
        QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
        QCOMPARE(loop.exec(), 7);
    }
    QVERIFY(openShown(window));
    window.setQuitOnClose(true);
    QEventLoop loop;
    QTimer::singleShot(0, &window, &QWidget::close);
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &loop, [&loop] { loop.exit(9); });
    guard.start(10000);
    QCOMPARE(loop.exec(), 0);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(TestEngineWindow)
#include "tst_engine_window.moc"
