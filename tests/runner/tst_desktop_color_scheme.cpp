/*
 * Checks how a DesktopColorScheme turns the settings portal's answers and change signals into a
 * TitleBarTheme. Every test gets a fresh private bus with a fake portal on it; it sets the
 * portal's value, builds a scheme with its own connection and waits for themeRead. Portal and
 * scheme share this process, so the spies' wait() matters twice: it runs the event loop that lets
 * the portal answer and the reading arrive. The portal's value has to be set before the scheme
 * starts.
 */
#include "fake_portal.h"

#include "platform/desktop_color_scheme.h"

#include <QDBusMetaType>
#include <QSignalSpy>
#include <QTest>

using platform::TitleBarTheme;

class TestDesktopColorScheme : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void readsThePreference_data();
    void readsThePreference();
    void portalErrorLeavesItAlone();
    void noPortalLeavesItAlone();
    void noBusLeavesItAlone();
    void followsChanges();
    void startDoesNotWaitForTheBus();

private:
    // The scheme under test, reading through its own connection to the bus.
    std::unique_ptr<DesktopColorScheme> makeScheme();
    // Starts the scheme and returns the theme of its first themeRead, or the cast value -1 if none
    // arrives within five seconds.
    TitleBarTheme firstReading(DesktopColorScheme &scheme);

    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<FakePortal> m_portal;
    // Runs on across tests: Qt keeps connections by name for the whole process, so a repeated name
    // could return one to an earlier test's bus.
    int m_connections = 0;
};

void TestDesktopColorScheme::initTestCase()
{
    qRegisterMetaType<TitleBarTheme>();
}

void TestDesktopColorScheme::init()
{
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(m_bus->isRunning(), qPrintable(m_bus->error()));
    // The bus records this name and disconnects it when destroyed, which frees "portal" for the
    // next test.
    m_portal = std::make_unique<FakePortal>(m_bus->connect(QStringLiteral("portal")));
    QVERIFY2(m_portal->publish(), qPrintable(m_portal->error()));
}

void TestDesktopColorScheme::cleanup()
{
    // The portal holds a connection to the bus, so it goes first.
    m_portal.reset();
    m_bus.reset();
}

std::unique_ptr<DesktopColorScheme> TestDesktopColorScheme::makeScheme()
{
    const QString address = m_bus->address();
    const QString name = QStringLiteral("reader%1").arg(++m_connections);
    // The connection is opened when the scheme calls this function, not here; address and name are
    // captured by value.
    return std::make_unique<DesktopColorScheme>(
        [address, name] { return QDBusConnection::connectToBus(address, name); });
}

TitleBarTheme TestDesktopColorScheme::firstReading(DesktopColorScheme &scheme)
{
    QSignalSpy spy(&scheme, &DesktopColorScheme::themeRead);
    scheme.start();
    if (!spy.wait(5000))
        return TitleBarTheme(-1);
    return spy.at(0).at(0).value<TitleBarTheme>();
}

void TestDesktopColorScheme::readsThePreference_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<TitleBarTheme>("expected");
    QTest::newRow("dark") << QVariant::fromValue(uint(1)) << TitleBarTheme::Dark;
    QTest::newRow("light") << QVariant::fromValue(uint(2)) << TitleBarTheme::Light;
    QTest::newRow("no preference") << QVariant::fromValue(uint(0)) << TitleBarTheme::Unchanged;
    QTest::newRow("unknown number") << QVariant::fromValue(uint(9)) << TitleBarTheme::Unchanged;
    // Text "1" and signed 1 would both convert to the number of the dark row; expecting Unchanged
    // shows that the type counts too.
    QTest::newRow("wrong type: text") << QVariant(QStringLiteral("1")) << TitleBarTheme::Unchanged;
    QTest::newRow("wrong type: signed") << QVariant::fromValue(int(1)) << TitleBarTheme::Unchanged;
}

void TestDesktopColorScheme::readsThePreference()
{
    QFETCH(QVariant, value);
    QFETCH(TitleBarTheme, expected);
    m_portal->setColorScheme(value);
    auto scheme = makeScheme();
    QCOMPARE(firstReading(*scheme), expected);
    QCOMPARE(scheme->theme(), expected);
    // Unchanged is also the theme before any reading, so the count proves that the portal was
    // really asked.
    QCOMPARE(m_portal->reads(), 1);
}

void TestDesktopColorScheme::portalErrorLeavesItAlone()
{
    // With dark set, a reading that got past the error would show as Dark.
    m_portal->setColorScheme(QVariant::fromValue(uint(1)));
    m_portal->setFailing(true);
    auto scheme = makeScheme();
    QCOMPARE(firstReading(*scheme), TitleBarTheme::Unchanged);
    QCOMPARE(m_portal->reads(), 1);
}

void TestDesktopColorScheme::noPortalLeavesItAlone()
{
    m_portal.reset();
    // Deleting the object leaves its name owned by the connection; disconnecting releases it.
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    auto scheme = makeScheme();
    QCOMPARE(firstReading(*scheme), TitleBarTheme::Unchanged);
}

void TestDesktopColorScheme::noBusLeavesItAlone()
{
    DesktopColorScheme scheme([] {
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                             QStringLiteral("nowhere"));
    });
    QCOMPARE(firstReading(scheme), TitleBarTheme::Unchanged);
    // No PrivateBus knows this connection, so the test removes it itself.
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

void TestDesktopColorScheme::followsChanges()
{
    m_portal->setColorScheme(QVariant::fromValue(uint(2)));
    auto scheme = makeScheme();
    QCOMPARE(firstReading(*scheme), TitleBarTheme::Light);

    QSignalSpy spy(scheme.get(), &DesktopColorScheme::themeRead);
    const QString ns = QStringLiteral("org.freedesktop.appearance");
    // Another key of the namespace, or the key in another namespace, is not it.
    m_portal->sendChange(ns, QStringLiteral("accent-color"), QVariant::fromValue(uint(1)));
    m_portal->sendChange(QStringLiteral("org.gnome.desktop.interface"),
                         QStringLiteral("color-scheme"), QVariant::fromValue(uint(1)));
    // Messages from one connection arrive in order, so the two signals to be ignored come in
    // before this one.
    m_portal->sendChange(ns, QStringLiteral("color-scheme"), QVariant::fromValue(uint(1)));
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<TitleBarTheme>(), TitleBarTheme::Dark);

    m_portal->sendChange(ns, QStringLiteral("color-scheme"), QVariant::fromValue(uint(0)));
    QVERIFY(spy.wait(5000));
    // Index 1 is this reading only if nothing extra was recorded before it.
    QCOMPARE(spy.at(1).at(0).value<TitleBarTheme>(), TitleBarTheme::Unchanged);
    QCOMPARE(scheme->theme(), TitleBarTheme::Unchanged);
}

void TestDesktopColorScheme::startDoesNotWaitForTheBus()
{
    // The reading arrives through the event loop, never inside start().
    m_portal->setColorScheme(QVariant::fromValue(uint(1)));
    auto scheme = makeScheme();
    QSignalSpy spy(scheme.get(), &DesktopColorScheme::themeRead);
    scheme->start();
    QCOMPARE(spy.size(), 0);
    QCOMPARE(scheme->theme(), TitleBarTheme::Unchanged);
    QVERIFY(spy.wait(5000));
    QCOMPARE(scheme->theme(), TitleBarTheme::Dark);
}

QTEST_GUILESS_MAIN(TestDesktopColorScheme)
#include "tst_desktop_color_scheme.moc"
