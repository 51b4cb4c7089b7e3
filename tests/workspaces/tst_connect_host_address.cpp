// What the connect-host dialog's text becomes before a sign-in starts.
#include "providers/zel.h"
#include "screens/workspaces/connect_host_dialog.h"

#include <QTest>

using namespace zel;

// Feeds each typed text to ConnectHostDialog::addressOf, then passes the address it returns
// through Zel::connectableSite and compares the outcome with the site in the table. A row with an
// empty site expects a refusal from addressOf itself, so the second step does not run for it. The
// remaining rows expect a lower-case scheme and host, with the port kept and the path and query
// dropped.
class TstConnectHostAddress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void address_data()
    {
        QTest::addColumn<QString>("typed");
        // The site the sign-in starts on; empty when nothing is attempted.
        QTest::addColumn<QString>("site");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks") << "   \t "
                                << "";
        QTest::newRow("bare host gets https") << "example.com"
                                              << "https://example.com";
        QTest::newRow("trimmed") << "  example.com  "
                                 << "https://example.com";
        QTest::newRow("path dropped") << "example.com/team/a?x=1"
                                      << "https://example.com";
        // A general URL parser can take "localhost" for the scheme here; the text has to be read
        // as host and port.
        QTest::newRow("host and port") << "localhost:8443"
                                       << "https://localhost:8443";
        QTest::newRow("https kept") << "https://zel.example.org"
                                    << "https://zel.example.org";
        QTest::newRow("scheme in capitals") << "HTTPS://Zel.Example.org"
                                            << "https://zel.example.org";
        // Plain http is refused for this host but accepted in the three loopback rows that follow.
        QTest::newRow("http on a public host") << "http://example.com"
                                               << "";
        QTest::newRow("http on localhost") << "http://localhost:8080"
                                           << "http://localhost:8080";
        QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:9000/x"
                                           << "http://127.0.0.1:9000";
        QTest::newRow("http on ::1") << "http://[::1]:9000"
                                     << "http://[::1]:9000";
        QTest::newRow("other scheme") << "ftp://example.com"
                                      << "";
        QTest::newRow("scheme without host") << "https://"
                                             << "";
        QTest::newRow("script text") << "javascript:alert(1)"
                                     << "";
        QTest::newRow("blank inside") << "exa mple.com"
                                      << "";
        // 99999 is above 65535, the highest port number.
        QTest::newRow("bad port") << "example.com:99999"
                                  << "";
        QTest::newRow("http inside a path is no scheme") << "example.com/http://x"
                                                         << "https://example.com";
    }

    void address()
    {
        QFETCH(QString, typed);
        QFETCH(QString, site);
        const std::optional<QUrl> url = ConnectHostDialog::addressOf(typed);
        // An address where none is expected fails here, and so does a missing one.
        QCOMPARE(url.has_value(), !site.isEmpty());
        // The check guards the dereference; value_or turns a refusal by connectableSite into an
        // empty text, which cannot match the non-empty site expected here.
        if (url)
            QCOMPARE(Zel::connectableSite(*url).value_or(QString()), site);
    }
};

QTEST_GUILESS_MAIN(TstConnectHostAddress)
#include "tst_connect_host_address.moc"
