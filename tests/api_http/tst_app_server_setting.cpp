// The default server address comes from ZELVARO_SERVER when it is set.
#include "Zelvaro/app_settings.h"

#include <QTest>

class TstAppServerSetting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverFromTheEnvironment()
    {
        qunsetenv("ZELVARO_SERVER");
        const QString builtIn = zel_app::getAppSettings().serverAddress;
        QVERIFY(builtIn.startsWith(QLatin1String("https://")));
        qputenv("ZELVARO_SERVER", "https://127.0.0.1:8443//");
        QCOMPARE(zel_app::getAppSettings().serverAddress, QStringLiteral("https://127.0.0.1:8443"));
        // The old name is not read any more.
        qunsetenv("ZELVARO_SERVER");
        qputenv("ZEL_SERVER_URL", "https://old.example");
        QCOMPARE(zel_app::getAppSettings().serverAddress, builtIn);
    }
};

QTEST_GUILESS_MAIN(TstAppServerSetting)
#include "tst_app_server_setting.moc"
