#include "../zelvaro_sdk/analytics/fake_analytics_client.h"

#include "core/analytics/zel_analytics.h"
#include "core/config.h"
#include "core/global_provider.h"
#include "core/routing/app_routes.h"
#include "core/routing/zel_root_view.h"
#include "core/storage/storage.h"
#include "core/zelvaro_sdk.h"
#include "providers/settings_notifier.h"
#include "providers/zel.h"
#include "screens/auth/auth_splash.h"
#include "screens/init/init_screen.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QPushButton>
#include <QTest>

using namespace zel;

class TstInitScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ZelvaroSdk::instance().setAppSettingsForTest(
            AppSettings{QStringLiteral("https://server.test"), QStringLiteral("Zelvaro")});
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_events));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        InitScreen::setClock(&m_clock);
    }

    // No stored session: the progress indicator for 1 s more, then the
    // sign-in button, which leads to the desktop sign-in; nothing was asked
    // of a server.
    void firstStartOffersSignIn()
    {
        Storage::settings().setValue(QLatin1String(Storage::kCallTitle), "call");
        Storage::settings().setValue(QLatin1String(Storage::kTheme), "dark");
        Config::setSessionToken(std::nullopt);
        auto root = std::make_unique<ZelRootView>();
        root->resize(420, 640);
        root->show();
        auto *gate = qobject_cast<UpdateGate *>(ZelRouter::instance().currentPage());
        auto *screen = qobject_cast<InitScreen *>(gate->page());
        QVERIFY(screen);
        QVERIFY(screen->splash()->progress());
        QCOMPARE(screen->splash()->progress()->accessibleName(), QStringLiteral("Loading"));
        QTRY_VERIFY(m_clock.pendingTimers() == 1);
        QVERIFY(!Storage::settings().contains(QLatin1String(Storage::kCallTitle)));
        QVERIFY(Storage::settings().contains(QLatin1String(Storage::kTheme)));
        QVERIFY(!screen->signInOffered());
        m_clock.advance(InitScreen::kSignInDelayMs);
        QTRY_VERIFY(screen->signInOffered());
        QVERIFY(m_events.contains(QStringLiteral("capture session_restore result=noSession")));
        AuthSplash *splash = screen->splash();
        QCOMPARE(splash->messageText(),
                 QStringLiteral("Events, chats and meetings of your team in one place"));
        QPushButton *button = splash->button()->button();
        QCOMPARE(button->text(), QStringLiteral("Login"));
        QTRY_VERIFY(button->isVisible() && button->height() >= 48);
        QTRY_COMPARE(GlobalProvider::instance().read<Settings>().state().brightness,
                     ZelBrightness::dark);
        QVERIFY(splash->isVisible());
        const QString shot = QDir::temp().filePath(QStringLiteral("init_screen_signin.png"));
        QVERIFY(root->grab().save(shot));
        // Hidden, the sign-in screen is built but does not start its browser sign-in.
        root->hide();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/auth_server"));
        ZelRouter::instance().resetForTest();
    }

private:
    ManualClock m_clock;
    QStringList m_events;
};

QTEST_MAIN(TstInitScreen)
#include "tst_init_screen.moc"
