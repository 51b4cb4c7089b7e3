// The HTTP client's pure pieces: path and query encoding, reply parsing,
// batch checks, time budgets, identifiers, upload file names and the guard.
#include "api/api_reports.h"
#include "api/config.h"
#include "api/http/api_client.h"
#include "api/http/reply_parser.h"
#include "api/http/session_guard.h"
#include "api/http/url_path.h"
#include "api/http/xid.h"
#include "utils/clock.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace zel;

namespace {

// Keeps each session expiry the wire reports as "session_expired <scope>".
class ExpiryRecorder : public ApiReports
{
public:
    // Holds a reference to the caller's list rather than a copy, so the list must outlive the
    // recorder.
    explicit ExpiryRecorder(QStringList &events)
        : m_events(events)
    {}
    // The first argument and the optional flag are dropped, so a test built on this recorder
    // checks the scope and order of the reports and nothing else.
    void sessionExpired(const QString &, const QString &scope, std::optional<bool>) override
    {
        m_events << QStringLiteral("session_expired ") + scope;
    }

private:
    QStringList &m_events;
};

} // namespace

Q_DECLARE_METATYPE(std::optional<int>)

class TstApiHttpUnits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with pathSegments() by the "_data" suffix and runs that slot once per
    // row. The multi flag picks the encoder: off treats the value as a single segment, on lets "/"
    // separate segments.
    void pathSegments_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QString>("encoded"); // empty: refused
        QTest::newRow("plain") << "ws-acme" << false << "ws-acme";
        QTest::newRow("slash in an identifier") << "a/b" << false << "a%2Fb";
        QTest::newRow("query and fragment") << "x?y#z" << false << "x%3Fy%23z";
        QTest::newRow("space and plus") << "a b+c" << false << "a%20b%2Bc";
        // The source stays ASCII by spelling out the UTF-8 bytes. Each byte gets its own escape,
        // so the three characters, five bytes long, become %C3%A9, t, %C3%A9.
        QTest::newRow("non-ASCII")
            << QString::fromUtf8("\xC3\xA9t\xC3\xA9") << false << "%C3%A9t%C3%A9";
        QTest::newRow("percent") << "100%" << false << "100%25";
        QTest::newRow("empty") << "" << false << "";
        // Percent-encoding leaves dots as they are, and URL normalisation gives "." and ".." a
        // meaning of their own, so these two values have to be refused instead of escaped.
        QTest::newRow("dot") << "." << false << "";
        QTest::newRow("dot dot") << ".." << false << "";
        QTest::newRow("name with folders") << "dir/a b.png" << true << "dir/a%20b.png";
        QTest::newRow("traversal in a name") << "a/../b" << true << "";
        // Splitting at "/" leaves an empty last segment here and an empty first one in the next
        // row. Both are refused, just as the empty value is for a single segment.
        QTest::newRow("trailing slash") << "a/" << true << "";
        QTest::newRow("leading slash") << "/etc" << true << "";
    }
    void pathSegments()
    {
        QFETCH(QString, value);
        QFETCH(bool, multi);
        QFETCH(QString, encoded);
        try {
            const QString out = multi ? encodePathSegments(value) : encodePathSegment(value);
            // A value that should have been refused but came back encoded fails here, and the
            // message shows what was let through.
            QVERIFY2(!encoded.isEmpty(), qPrintable(QLatin1String("accepted: ") + out));
            QCOMPARE(out, encoded);
        } catch (const std::invalid_argument &) {
            // Only std::invalid_argument counts as a refusal; another exception type would escape
            // the slot and fail the row. The conversion below has to stay inside this block,
            // because std::current_exception() is null once the handler is left.
            QVERIFY(encoded.isEmpty());
            // What a guarded caller makes of it.
            const ApiFailure failure = ApiFailure::from(std::current_exception());
            QCOMPARE(failure.kind(), ApiFailureKind::unknown);
        }
    }

    // The site is static state shared by the whole process, so it is set before the addresses are
    // built and reset at the end for the tests that follow.
    void configAddressesEncodeTheirValues()
    {
        Config::setCurrentSite(QStringLiteral("https://h.example"));
        // The file name keeps its folder slash while the space and "#" are escaped; a bare "#"
        // would start the fragment and cut off "1.png". The workspace "ws/1" below is a single
        // segment, so there the slash turns into %2F.
        QCOMPARE(Config::fileUrl(QStringLiteral("sub/a b#1.png"), QString()),
                 QStringLiteral("https://h.example/api/1.0/download/sub/a%20b%231.png"));
        QCOMPARE(Config::actorUrl(QStringLiteral("ws/1"), QStringLiteral("a?9"), true),
                 QStringLiteral("https://h.example/chats/ws%2F1/list/chats/a%3F9?tab=chat"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 Config::fileUrl(QStringLiteral("../x"), QString()));
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            Config::actorUrl(QStringLiteral(".."), QStringLiteral("a1"), false));
        Config::resetForTest();
    }

    // A given key replaces the one already in the address (limit=5 becomes limit=100), keys not
    // mentioned stay (keep=1), and new ones are added.
    void queryMerging()
    {
        const QUrl base(QStringLiteral("https://h.example/api/1.0/x?keep=1&limit=5"));
        const QUrl merged =
            withMergedQuery(base, {{QStringLiteral("limit"), QStringLiteral("100")},
                                   {QStringLiteral("q"), QStringLiteral("a+b c&d=e")}});
        // Compared as encoded bytes so that the escapes themselves are checked. A bare "+" is
        // widely read as a space in queries, and a bare "&" or "=" would split the value of q into
        // further parameters.
        QCOMPARE(merged.toEncoded(),
                 QByteArray("https://h.example/api/1.0/x?keep=1&limit=100&q=a%2Bb%20c%26d%3De"));
        QCOMPARE(withMergedQuery(base, {}), base);
    }

    // Scheme, host and port must all agree. Host case does not matter, and a missing port equals
    // the scheme's default, so https with :443 matches https without a port.
    void origins()
    {
        QVERIFY(sameOrigin(QUrl(QStringLiteral("https://h.example/api")),
                           QUrl(QStringLiteral("https://H.example:443/x"))));
        QVERIFY(!sameOrigin(QUrl(QStringLiteral("https://h.example")),
                            QUrl(QStringLiteral("http://h.example"))));
        QVERIFY(!sameOrigin(QUrl(QStringLiteral("https://h.example:8443")),
                            QUrl(QStringLiteral("https://h.example"))));
        // The longer host begins with the shorter one, so a comparison by prefix would wrongly
        // accept it.
        QVERIFY(!sameOrigin(QUrl(QStringLiteral("https://h.example.evil")),
                            QUrl(QStringLiteral("https://h.example"))));
    }

    void bearerOnlyToItsOwnOrigin()
    {
        const HttpHeaders headers{{"X-App-Platform", "linux"}, {"Authorization", "Bearer abc"}};
        const QString site = QStringLiteral("https://h.example");
        const QNetworkRequest own = RequestFactory::instance().build(
            QUrl(QStringLiteral("https://h.example/api/2.0/rpc")), headers, site);
        QCOMPARE(own.rawHeader("Authorization"), QByteArray("Bearer abc"));
        // With this policy Qt follows a redirect only to the same scheme, host and port, so the
        // Authorization header is not carried to another host that way.
        QCOMPARE(own.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
                 int(QNetworkRequest::SameOriginRedirectPolicy));
        const QNetworkRequest other = RequestFactory::instance().build(
            QUrl(QStringLiteral("https://other.example/api/2.0/rpc")), headers, site);
        // Only the Authorization header is held back from a foreign origin; the platform header in
        // the same list still goes out.
        QVERIFY(!other.hasRawHeader("Authorization"));
        QCOMPARE(other.rawHeader("X-App-Platform"), QByteArray("linux"));
    }

    void parsing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason"); // empty: parsed
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kind");
        // Rows with an empty reason expect a parsed object, and their message and kind are fillers
        // that parsing() does not compare.
        QTest::newRow("object") << QByteArray(" {\"a\":7.0} ") << QByteArray("application/json")
                                << 200 << ""
                                << "" << 0;
        QTest::newRow("text/plain starting with a brace")
            << QByteArray("{\"a\":1}") << QByteArray("text/plain") << 200 << ""
            << "" << 0;
        // The body is valid JSON but an array, so the reason is invalid_response and not
        // invalid_json.
        QTest::newRow("problem+json")
            << QByteArray(" [1]") << QByteArray("application/problem+json") << 200
            << "invalid_response"
            << "Server response is not a JSON object (HTTP 200)"
            << int(ApiFailureKind::badResponse);
        QTest::newRow("empty") << QByteArray(" \n") << QByteArray("application/json") << 200
                               << "empty_response"
                               << "Server returned an empty response (HTTP 200)"
                               << int(ApiFailureKind::badResponse);
        // An error status decides the reason and kind, while the message still describes what was
        // wrong with the body. With status 200 an empty body gives empty_response instead.
        QTest::newRow("empty 404")
            << QByteArray() << QByteArray() << 404 << "http_404"
            << "Server returned an empty response (HTTP 404)" << int(ApiFailureKind::protocol);
        QTest::newRow("html 502") << QByteArray("<html>bad</html>")
                                  << QByteArray("text/html; charset=utf-8") << 502 << "http_502"
                                  << "Server returned a non-JSON response (HTTP 502)"
                                  << int(ApiFailureKind::server);
        // 401 does not follow the http_<status> pattern: its reason is notAuthorized, the same
        // string guardQuietPeriod() feeds to the session guard.
        QTest::newRow("text 401") << QByteArray("denied") << QByteArray("text/plain") << 401
                                  << "notAuthorized"
                                  << "Server returned a non-JSON response (HTTP 401)"
                                  << int(ApiFailureKind::unauthorized);
        QTest::newRow("malformed")
            << QByteArray("{\"a\":") << QByteArray("application/json") << 200 << "invalid_json"
            << "Server returned malformed JSON (HTTP 200)" << int(ApiFailureKind::badResponse);
        QTest::newRow("malformed 500")
            << QByteArray("{") << QByteArray("application/json") << 500 << "http_500"
            << "Server returned malformed JSON (HTTP 500)" << int(ApiFailureKind::server);
        QTest::newRow("invalid UTF-8")
            << QByteArray("{\"a\":\"\xff\xfe\"}") << QByteArray("application/json") << 200
            << "invalid_json"
            << "Server returned malformed JSON (HTTP 200)" << int(ApiFailureKind::badResponse);
        // 0xC3 opens a two-byte UTF-8 sequence, but a quote follows it, so the text cannot be
        // decoded in the charset the header names.
        QTest::newRow("invalid in the named charset")
            << QByteArray("{\"a\":\"\xc3\"}") << QByteArray("application/json; charset=UTF-8")
            << 200 << "invalid_json"
            << "Server returned malformed JSON (HTTP 200)" << int(ApiFailureKind::badResponse);
        // The body is plain ASCII and would parse on its own; the charset name alone causes the
        // refusal.
        QTest::newRow("unknown charset")
            << QByteArray("{}") << QByteArray("application/json; charset=x-martian") << 200
            << "invalid_json"
            << "Server returned malformed JSON (HTTP 200)" << int(ApiFailureKind::badResponse);
        // Copying or printing 100,000 nested lists overflows the stack; 512 levels are fine.
        const auto nested = [](int depth) -> QByteArray {
            // The object around the lists adds one level, so nested(511) is 512 levels deep. The
            // stated return type makes the sum a real QByteArray even where Qt's string builder
            // would have "+" yield a lazy expression.
            return QByteArray("{\"a\":") + QByteArray(depth, '[') + QByteArray(depth, ']') + '}';
        };
        QTest::newRow("nested 100,000 deep")
            << nested(100000) << QByteArray("application/json") << 200 << "invalid_json"
            << "Server returned malformed JSON (HTTP 200)" << int(ApiFailureKind::badResponse);
        QTest::newRow("nested 100,000 deep, 500")
            << nested(100000) << QByteArray("application/json") << 500 << "http_500"
            << "Server returned malformed JSON (HTTP 500)" << int(ApiFailureKind::server);
        QTest::newRow("nested 511 deep in an object")
            << nested(511) << QByteArray("application/json") << 200 << ""
            << "" << 0;
        // 0xE9 followed by a quote is not valid UTF-8, so this row parses only if the named
        // charset is honoured.
        QTest::newRow("latin-1 named")
            << QByteArray("{\"a\":\"\xe9\"}") << QByteArray("application/json; charset=iso-8859-1")
            << 200 << ""
            << "" << 0;
    }
    void parsing()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        QFETCH(int, kind);
        try {
            const Json value = parseJsonObjectResponse(body, contentType, status);
            // Reached only when nothing was thrown; a row that expects a reason fails here and
            // prints the value that was parsed.
            QVERIFY2(reason.isEmpty(), qPrintable(QString::fromStdString(value.dump())));
            QVERIFY(value.is_object());
        } catch (const RpcException &e) {
            QCOMPARE(e.reason(), reason);
            QCOMPARE(e.message(), message);
            QCOMPARE(int(e.kind()), kind);
            // Comparing against a filled optional also fails when the exception carries no status
            // at all.
            QCOMPARE(e.httpStatus(), std::optional<int>(status));
        }
    }

    // A float with a whole value must not collapse into an integer: 7.0 has to be written back as
    // 7.0, not 7.
    void numbersKeepTheirType()
    {
        const Json v = parseJsonObjectResponse("{\"a\":7.0,\"b\":7}", "application/json", 200);
        QVERIFY(v["a"].is_number_float());
        QVERIFY(v["b"].is_number_integer());
        QCOMPARE(QString::fromStdString(v.dump()), QStringLiteral("{\"a\":7.0,\"b\":7}"));
    }

    // A lone 0xE9 in plain text is read as Latin-1. The pair C3 A9 in a JSON reply is read as
    // UTF-8 and gives the same single character, where Latin-1 would give two.
    void latin1IsTheFallbackCharset()
    {
        QCOMPARE(decodeReplyText("\xe9", "text/plain"),
                 std::optional<QString>(QString(QChar(0xe9))));
        QCOMPARE(decodeReplyText("\xc3\xa9", "application/json"),
                 std::optional<QString>(QString(QChar(0xe9))));
    }

    // The label says where the batch failed: "batch" for the whole reply, "batch:<method>" when
    // the failing item names its method, and "batch[<index>]" otherwise, counted from zero.
    void batchErrors_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("label"); // empty: no failure
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        // An explicit null under "error" counts as success, the same as leaving the key out.
        QTest::newRow("all fine") << R"({"list":[{"result":{}},{"result":{},"error":null}]})"
                                  << ""
                                  << ""
                                  << "";
        QTest::newRow("no list") << R"({"items":[]})"
                                 << "batch"
                                 << "invalid_response"
                                 << "Batch RPC response has no \"list\" array";
        QTest::newRow("item not an object") << R"({"list":[{"result":{}},3]})"
                                            << "batch[1]"
                                            << "invalid_response"
                                            << "Batch RPC item 1 is not an object";
        // The reason comes from error.data.reason, and the absent message falls back to
        // "internal". In the next row it is the reason that falls back, while the message comes
        // from error.message.
        QTest::newRow("second item refused")
            << R"({"list":[{"method":"config/get","result":{}},{"method":"form/system/list","error":{"data":{"reason":"accessDenied"}}}]})"
            << "batch:form/system/list"
            << "accessDenied"
            << "internal";
        QTest::newRow("error without method or data")
            << R"({"list":[{"error":{"message":"boom"}}]})"
            << "batch[0]"
            << "internal"
            << "boom";
    }
    void batchErrors()
    {
        QFETCH(QString, reply);
        QFETCH(QString, label);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        const auto failing = findBatchError(Json::parse(reply.toStdString()));
        QCOMPARE(failing.has_value(), !label.isEmpty());
        // Rows without a failure end here, since the lines below dereference the optional.
        if (!failing)
            return;
        QCOMPARE(failing->apiMethod(), label);
        QCOMPARE(failing->reason, reason);
        QCOMPARE(failing->message, message);
    }

    // The message is looked for in a fixed preference: a top-level "message" wins over a string
    // "error", an "error" object supplies its own "message", and an empty object leaves "HTTP
    // <status>". The kind follows the status.
    void restFailures()
    {
        const RpcException nested =
            restFailure(Json::parse(R"({"error":{"message":"Form not found"}})"), 404);
        QCOMPARE(nested.reason(), QStringLiteral("http_404"));
        QCOMPARE(nested.message(), QStringLiteral("Form not found"));
        QCOMPARE(nested.kind(), ApiFailureKind::protocol);
        QCOMPARE(restFailure(Json::parse(R"({"message":"m","error":"e"})"), 500).message(),
                 QStringLiteral("m"));
        QCOMPARE(restFailure(Json::parse(R"({"error":"e"})"), 400).message(), QStringLiteral("e"));
        const RpcException bare = restFailure(Json::object(), 401);
        QCOMPARE(bare.message(), QStringLiteral("HTTP 401"));
        QCOMPARE(bare.kind(), ApiFailureKind::unauthorized);
    }

    // The result is the total minus the time spent, but at least 1000 ms: 20000 - 12000 gives
    // 8000, while 20000 - 19500 = 500 and the overspent 20000 - 25000 are both raised to 1000.
    void budgets()
    {
        QCOMPARE(remainingTimeout(0, 20000), 20000);
        QCOMPARE(remainingTimeout(12000, 20000), 8000);
        QCOMPARE(remainingTimeout(19500, 20000), 1000);
        QCOMPARE(remainingTimeout(25000, 20000), 1000);
    }

    void xids()
    {
        // Twelve bytes are 96 bits, written five at a time as 20 characters from 0-9a-v. 0x4d 0x88
        // starts 01001 10110, which is 9 and 22, hence "9m". The last character holds one
        // remaining bit padded with four zeros: 10000 is 16, "g".
        QCOMPARE(xidText(QByteArray::fromHex("4d88e15b60f486e428412dc9")),
                 QStringLiteral("9m4e2mr0ui3e8a215n4g"));
        QSet<QString> seen;
        static const QRegularExpression form(QStringLiteral("^[0-9a-v]{20}$"));
        for (int i = 0; i < 1000; ++i) {
            const QString id = newXid();
            QVERIFY(form.match(id).hasMatch());
            seen.insert(id);
        }
        // A set drops duplicates, so a full 1000 entries means no identifier came up twice.
        QCOMPARE(seen.size(), 1000);
    }

    void uploadContentTypes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        QTest::newRow("pdf") << "/tmp/report.pdf"
                             << "application/pdf";
        QTest::newRow("upper-case png") << "/tmp/A.PNG"
                                        << "image/png";
        QTest::newRow("windows path") << "C:\\docs\\notes.txt"
                                      << "text/plain";
        QTest::newRow("unknown extension") << "/tmp/data.zzqx"
                                           << "application/octet-stream";
        QTest::newRow("no extension") << "/tmp/data"
                                      << "application/octet-stream";
        // There is no extension to go by, so the type has to come from the whole file name.
        QTest::newRow("known base name") << "/tmp/README"
                                         << "text/x-readme";
    }
    void uploadContentTypes()
    {
        QFETCH(QString, path);
        QFETCH(QString, type);
        // The fallback is applied here, so a row expecting application/octet-stream passes whether
        // the call returns nothing or that type itself.
        QCOMPARE(
            ApiClient::contentTypeFor(path).value_or(QStringLiteral("application/octet-stream")),
            type);
    }

    void uploadFileNamesAreEscaped()
    {
        QCOMPARE(ApiClient::dispositionFileName(QStringLiteral("plain.txt")),
                 QByteArray("plain.txt"));
        // A raw quote would close the quoted file name and a raw CR LF would end the header line,
        // letting the rest of the name pass as a header of its own. Spaces and colons are left
        // alone.
        QCOMPARE(ApiClient::dispositionFileName(QStringLiteral("a\"b\r\nContent-Type: x.txt")),
                 QByteArray("a%22b%0D%0AContent-Type: x.txt"));
    }

    // The guard is a singleton and is handed a clock and lambdas that refer to locals of this
    // test, so it is reset before use and again before those locals go away.
    void guardQuietPeriod()
    {
        ManualClock clock;
        SessionGuard &guard = SessionGuard::instance();
        guard.resetForTest();
        int handled = 0;
        QStringList events;
        guard.setClock(&clock);
        guard.setCurrentHost([] { return QStringLiteral("h.example"); });
        QString token = QStringLiteral("tok");
        guard.setCurrentToken([&] { return token; });
        ApiReports::set(std::make_shared<ExpiryRecorder>(events));
        // Returns true for the first call and false for the second. Both expiries are still
        // expected among the recorded events, so the report does not hinge on this result.
        guard.setHandler([&] {
            ++handled;
            return handled == 1;
        });
        const QString h = QStringLiteral("h.example");
        guard.observe(h, QStringLiteral("actor/get"), QStringLiteral("notAuthorized"));
        clock.advance(10000);
        guard.observe(h, QStringLiteral("actor/get"), QStringLiteral("notAuthorized"));
        QCOMPARE(handled, 1);
        // Brings the time to 29,999 ms after the first expiry, one short of the 30 s quiet period.
        // The repeat at 10 s did not restart that period, or the call at 30 s would be swallowed
        // as well.
        clock.advance(19999);
        guard.observe(h, QStringLiteral("actor/get"), QStringLiteral("notAuthorized"));
        QCOMPARE(handled, 1);
        clock.advance(1); // 30 s after the first
        guard.observe(h, QStringLiteral("actor/get"), QStringLiteral("notAuthorized"));
        QCOMPARE(handled, 2);
        // Moves well past the quiet period, so the calls below are ignored for their own sake and
        // not because they come too soon.
        clock.advance(60000);
        // Ignored: another reason, "auth/me", no session.
        guard.observe(h, QStringLiteral("actor/get"), QStringLiteral("accessDenied"));
        guard.observe(h, QStringLiteral("auth/me"), QStringLiteral("notAuthorized"));
        // The token lambda captures this variable by reference, so clearing it is what the guard
        // sees as having no session.
        token.clear();
        guard.observe(h, QStringLiteral("actor/get"), QStringLiteral("notAuthorized"));
        QCOMPARE(handled, 2);
        // With the token restored, the host is the only thing that differs. A foreign host does
        // not run the handler, yet it is still reported, under the scope other_site.
        token = QStringLiteral("tok");
        guard.observe(QStringLiteral("other.example"), QStringLiteral("actor/get"),
                      QStringLiteral("notAuthorized"));
        QCOMPARE(handled, 2);
        QCOMPARE(events, QStringList({QStringLiteral("session_expired current"),
                                      QStringLiteral("session_expired current"),
                                      QStringLiteral("session_expired other_site")}));
        // Drops the recorder while the list it refers to still exists.
        ApiReports::set(nullptr);
        guard.resetForTest();
    }
};

// Runs the slots under a QCoreApplication, without needing a display. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TstApiHttpUnits)
#include "tst_api_http_units.moc"
