/*
 * Pins how API failures are sorted into kinds from a reason word and an optional HTTP status, how
 * they read as text, and how ApiFailure::from() turns a caught exception back into a failure. A
 * failure that passes through from() keeps its identity and its RpcException type, while a foreign
 * error is wrapped as unknown with the original kept as its cause.
 */
#include "api/api_failure.h"

#include <QTest>

#include <stdexcept>

using namespace zel;

// Qt Test stores table cells by metatype, so the enum has to be declared before addColumn and
// QFETCH can use it. The macro must stand at global scope, hence the full name.
Q_DECLARE_METATYPE(zel::ApiFailureKind)

class TestApiFailure : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows fix an order of precedence. The words timeout and notAuthorized win over the
    // status; otherwise a 5xx status makes it a server failure whatever the reason says; then the
    // words for unreadable replies give badResponse, and what remains is protocol.
    void kindForReason_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("status"); // 0: none
        QTest::addColumn<ApiFailureKind>("kind");
        QTest::newRow("timeout") << "timeout" << 0 << ApiFailureKind::timeout;
        QTest::newRow("timeout beats 504") << "timeout" << 504 << ApiFailureKind::timeout;
        QTest::newRow("network") << "network" << 0 << ApiFailureKind::network;
        QTest::newRow("notAuthorized") << "notAuthorized" << 401 << ApiFailureKind::unauthorized;
        QTest::newRow("notAuthorized on 500")
            << "notAuthorized" << 500 << ApiFailureKind::unauthorized;
        QTest::newRow("serverUnsupported")
            << "serverUnsupported" << 0 << ApiFailureKind::unsupportedServer;
        // With no status given, the code is read from the reason word itself.
        QTest::newRow("http_502 without status") << "http_502" << 0 << ApiFailureKind::server;
        QTest::newRow("notFound on 503") << "notFound" << 503 << ApiFailureKind::server;
        QTest::newRow("notFound on 404") << "notFound" << 404 << ApiFailureKind::protocol;
        QTest::newRow("notFound on 200") << "notFound" << 200 << ApiFailureKind::protocol;
        // The status decides between this row and the next: the same unreadable body is the
        // server's failure at 500 but a bad response at 200.
        QTest::newRow("invalid_json on 500") << "invalid_json" << 500 << ApiFailureKind::server;
        QTest::newRow("invalid_json on 200")
            << "invalid_json" << 200 << ApiFailureKind::badResponse;
        QTest::newRow("empty_response") << "empty_response" << 0 << ApiFailureKind::badResponse;
        QTest::newRow("invalid_content_type")
            << "invalid_content_type" << 0 << ApiFailureKind::badResponse;
        QTest::newRow("invalid_response") << "invalid_response" << 0 << ApiFailureKind::badResponse;
        QTest::newRow("http_404") << "http_404" << 404 << ApiFailureKind::protocol;
        QTest::newRow("internal") << "internal" << 0 << ApiFailureKind::protocol;
        QTest::newRow("accessDenied") << "accessDenied" << 403 << ApiFailureKind::protocol;
        // The last value below the server range; 500 is already server, as the invalid_json row
        // shows.
        QTest::newRow("status 499 is not server") << "x" << 499 << ApiFailureKind::protocol;
    }
    void kindForReason()
    {
        QFETCH(QString, reason);
        QFETCH(int, status);
        QFETCH(ApiFailureKind, kind);
        const std::optional<int> s = status ? std::optional<int>(status) : std::nullopt;
        QCOMPARE(ApiFailure::kindForReason(reason, s), kind);
        // The exception has to arrive at the same kind as the static function, so the two cannot
        // drift apart.
        QCOMPARE(RpcException(reason, QStringLiteral("m"), s).kind(), kind);
    }

    // Only 401 of these gets a word of its own; the others become "http_" plus the code, a form
    // that kindForReason() can read back when the status is absent.
    void statusReason()
    {
        QCOMPARE(httpStatusReason(401), QStringLiteral("notAuthorized"));
        QCOMPARE(httpStatusReason(404), QStringLiteral("http_404"));
        QCOMPARE(httpStatusReason(503), QStringLiteral("http_503"));
    }

    void textForms()
    {
        const auto timeout = ApiFailure::transport(QStringLiteral("slow"), true);
        // The caller's "slow" does not appear in the timeout message, which is fixed. A network
        // failure, by contrast, quotes the text it was given.
        QCOMPARE(timeout.toString(),
                 QStringLiteral("ApiFailure(timeout): timeout - Request timed out"));
        QCOMPARE(timeout.httpStatus(), std::nullopt);
        QVERIFY(timeout.cause().isSet());
        const auto network = ApiFailure::transport(QStringLiteral("Connection refused"), false);
        QCOMPARE(network.kind(), ApiFailureKind::network);
        QCOMPARE(network.message(), QStringLiteral("Network request failed: Connection refused"));
        const RpcException rpc(QStringLiteral("notFound"), QStringLiteral("no actor"), 404);
        QCOMPARE(rpc.toString(), QStringLiteral("RpcException: notFound - no actor"));
        // Code that knows only std::exception gets the same text through what(), encoded as UTF-8.
        QCOMPARE(QString::fromUtf8(rpc.what()), rpc.toString());
    }

    // Network messages quote the error text, which can contain a whole URL, so its sensitive query
    // values have to be removed first. Only the absence of the value is checked, not what replaces
    // it.
    void transportNeverQuotesSecrets()
    {
        const auto failure = ApiFailure::transport(
            QStringLiteral("Host unreachable: https://h/cb?tmpsid=s3cr3t"), false);
        QVERIFY(!failure.message().contains(QStringLiteral("s3cr3t")));
    }

    // The failure is copied into the exception_ptr and again out of from(), so isSameAs() has to
    // recognise copies as one failure and not compare addresses.
    void fromKeepsTheSameFailure()
    {
        const RpcException rpc(QStringLiteral("notAuthorized"), QStringLiteral("expired"), 401);
        const ApiFailure back = ApiFailure::from(std::make_exception_ptr(rpc));
        QVERIFY(back.isSameAs(rpc));
        QVERIFY(back.isRpc());
        QCOMPARE(back.toString(), QStringLiteral("RpcException: notAuthorized - expired"));
        // Rethrown, it is still an RpcException.
        bool caughtRpc = false;
        // The variable's static type is ApiFailure, so a plain throw of it would lose the derived
        // type and miss this handler. raise() must throw the type the failure started as.
        try {
            back.raise();
        } catch (const RpcException &e) {
            caughtRpc = e.isSameAs(rpc);
        }
        QVERIFY(caughtRpc);
    }

    // Row 0 is thrown as a std::runtime_error, and row 1 as a bare QString, which has no what() to
    // take the message from.
    void fromWrapsOtherErrors_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::newRow("std exception") << 0 << "bad thing"
                                       << "runtime_error";
        QTest::newRow("text") << 1 << "plain text"
                              << "String";
    }
    void fromWrapsOtherErrors()
    {
        QFETCH(int, which);
        QFETCH(QString, text);
        QFETCH(QString, type);
        const std::exception_ptr error =
            which == 0 ? std::make_exception_ptr(std::runtime_error("bad thing"))
                       : std::make_exception_ptr(QStringLiteral("plain text"));
        const ApiFailure failure = ApiFailure::from(error);
        QCOMPARE(failure.kind(), ApiFailureKind::unknown);
        QCOMPARE(failure.reason(), QStringLiteral("unknown"));
        QCOMPARE(failure.message(), text);
        QCOMPARE(failure.httpStatus(), std::nullopt);
        // Two exception_ptr values are equal only if they refer to the same exception object, so
        // this shows that the original is kept and not a copy.
        QVERIFY(failure.cause().error == error);
        // The type name comes without its namespace, and a QString is reported as "String".
        QCOMPARE(failure.cause().typeName, type);
    }

    // These constants are compared with reason words, so their spelling matters: notAuthorized is
    // also what httpStatusReason(401) returns.
    void errsWords()
    {
        QCOMPARE(Errs::methodNotFound, QStringLiteral("methodNotFound"));
        QCOMPARE(Errs::notAuthorized, QStringLiteral("notAuthorized"));
        QCOMPARE(Errs::accessDenied, QStringLiteral("accessDenied"));
        QCOMPARE(Errs::notFound, QStringLiteral("notFound"));
    }
};

QTEST_GUILESS_MAIN(TestApiFailure)
#include "tst_api_failure.moc"
