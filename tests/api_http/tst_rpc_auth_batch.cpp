// The auth and batch wrappers and the workspace configuration: their records'
// reading rules, system-form paging, and the real calls against the dev server.
#include "api_test_support.h"
#include "dev_server_fixture.h"

#include "api/config.h"
#include "api/http/api_client.h"
#include "api/http/request_factory.h"
#include "api/rpc/zel_api.h"
#include "utils/logger.h"

#include <QCoroTask>
#include <QTest>

using namespace zel;

namespace {

// Awaits the task inside the coroutine, so a failure turns into nullopt with its text in error
// rather than an exception. The task is taken by value and lives in the coroutine frame; error
// must outlive the wait.
template <class T> QCoro::Task<std::optional<T>> valueOf(QCoro::Task<T> task, QString *error)
{
    try {
        T value = co_await std::move(task);
        co_return value;
    } catch (...) {
        *error = ApiFailure::from(std::current_exception()).toString();
    }
    // Reached only after the catch has filled error, since the success path has already returned.
    co_return std::nullopt;
}

// Blocks until the task is done. When the caller wants no text, the error goes to a local, which
// stays valid because waitFor returns only once valueOf has finished.
template <class T> std::optional<T> await(QCoro::Task<T> task, QString *error = nullptr)
{
    QString ignored;
    return QCoro::waitFor(valueOf(std::move(task), error ? error : &ignored));
}

Json form(qint64 id, const char *title)
{
    return Json{{"id", id}, {"title", title}, {"type", "system"}};
}

// Pages of a fake server: page j holds ids 1000 + 100 j + i, with the given
// titles at given ids.
struct FakePages
{
    int size = 100;
    int pages = 100;
    QMap<qint64, QString> titles;
    QList<qint64> offsets;
    bool fail = false;

    // The lambda reads and writes this FakePages through its captured pointer, so the object must
    // outlive the loader and every page task it starts.
    SystemFormPageLoader loader()
    {
        return [this](qint64 offset, qint64 limit) -> QCoro::Task<QList<Json>> {
            // Recorded before the failure check, so a request that fails is counted too.
            offsets.append(offset);
            if (fail)
                throw RpcException(QStringLiteral("http_500"), QStringLiteral("down"), 500);
            QList<Json> page;
            // The page number comes from the limit, not from size. With a limit of 100 and a size
            // of 37, offset 0 is page 0 and holds ids 1000 to 1036, a short page.
            const int j = int(offset / limit);
            // Pages 0 to pages - 1 are all full; from page number pages onwards the answer is
            // empty.
            const int n = j + 1 < pages ? size : (j + 1 == pages ? size : 0);
            for (int i = 0; i < n; ++i) {
                // Offset 100 with i = 50 gives 1150, the id that the "found on the second page"
                // row uses.
                const qint64 id = 1000 + offset + i;
                page.append(form(id, titles.value(id, QStringLiteral("F")).toUtf8().constData()));
            }
            co_return page;
        };
    }
};

// Keeps order and repeats, so comparing the result also checks position and count.
QStringList titlesOf(const QList<SystemForm> &forms)
{
    QStringList out;
    for (const auto &f : forms)
        out << f.title;
    return out;
}

} // namespace

// The tests share one server and one signed-in session, set up once through process-wide state:
// the environment, Config and the Logger listener. Secrets and log lines pile up over the whole
// run and are checked against each other in cleanupTestCase().
class TstRpcAuthBatch : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_fixture;
    std::unique_ptr<zeldev::TestClient> m_control;
    // Every secret this suite handles, and every log record it produced.
    QStringList m_secrets;
    QStringList m_logLines;
    // Id given by Logger::addListener, needed to remove the listener at the end.
    int m_listener = -1;

private Q_SLOTS:
    void initTestCase()
    {
        // Registered before the server starts and the sign-in runs, so the records of those steps
        // are searched for secrets as well.
        m_listener = Logger::addListener(
            [this](const LogRecord &r) { m_logLines << r.message + u' ' + r.error; });
        m_fixture = std::make_unique<zeldev::DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_control = std::make_unique<zeldev::TestClient>(*m_fixture);
        // The CA path has to be in the environment before reloadTrust() is called; the TLS calls
        // to the dev server follow after that.
        qputenv("ZELVARO_EXTRA_CA", m_fixture->server().caPath().toLocal8Bit());
        RequestFactory::instance().reloadTrust();
        zeldev::TestClient signer(*m_fixture);
        const QString sid = signer.signIn(1);
        QVERIFY(!sid.isEmpty());
        m_secrets << sid;
        Config::setCurrentSite(m_fixture->site());
        Config::setSessionToken(sid);
    }
    // Clears the server's record and fault rules, so recorded().last() refers to the running test
    // and a rule set by one test does not reach the next.
    void init() { QCOMPARE(m_control->control(QStringLiteral("/_test/reset")).status, 200); }

    void facadeSocketStartsIdle()
    {
        QVERIFY(!zelApi().ws.isConnected());
        QCOMPARE(zelApi().ws.attempt(), 0);
    }

    void authMeListsTheWorkspacesOfTheSite()
    {
        QString error;
        const auto me = await(zelApi().auth.authMe(), &error);
        QVERIFY2(me, qPrintable(error));
        QCOMPARE(me->id, 1);
        QVERIFY(!me->workspaces.isEmpty());
        // Each workspace has its own entry in groupIds, keyed by workspace id.
        QCOMPARE(me->workspaces.size(), me->groupIds.size());
        bool acme = false;
        for (const ZelWorkspace &w : me->workspaces)
            acme = acme || w.id == QLatin1String("ws-acme");
        QVERIFY(acme);
        QVERIFY(me->groupIds.value(QStringLiteral("ws-acme")).contains(101));
    }

    void authMeReadingRules()
    {
        // id is required and must be a number: both a missing id and the string "7" are refused,
        // not defaulted or converted.
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 RpcAuthMe::fromJson(Json{{"saId", 1}}, QStringLiteral("s")));
        QVERIFY_THROWS_EXCEPTION(ModelTypeError, RpcAuthMe::fromJson(Json{{"id", "7"}, {"saId", 1}},
                                                                     QStringLiteral("s")));
        // With only the two ids present, the remaining fields read as empty.
        const RpcAuthMe bare =
            RpcAuthMe::fromJson(Json{{"id", 7}, {"saId", 1}}, QStringLiteral("s"));
        QVERIFY(bare.workspaces.isEmpty());
        QVERIFY(bare.groupIds.isEmpty());
        QCOMPARE(bare.login, QString());
        // Leaving workspaces out is accepted, but an entry of the wrong type, here the number 3,
        // fails the whole record.
        QVERIFY_THROWS_EXCEPTION(
            ModelTypeError,
            RpcAuthMe::fromJson(Json{{"id", 7}, {"saId", 1}, {"workspaces", Json{{"w1", 3}}}},
                                QStringLiteral("s")));
    }

    void signInExchanges()
    {
        const auto redirect =
            await(zelApi().auth.authRedirectCreate(QStringLiteral("http://localhost:4567/?a=1+2")));
        QVERIFY(redirect && redirect->redirectUrl.startsWith(m_fixture->site()));
        // The control endpoint issues a temporary id for user 3, which authSessionCreate then
        // exchanges for a session id. Both count as secrets.
        const zeldev::HttpResult tmp =
            m_control->control(QStringLiteral("/_test/tmpsid"), Json{{"userId", 3}});
        const QString tmpsid = QString::fromStdString(tmp.json["tmpsid"].get<std::string>());
        const auto session = await(zelApi().auth.authSessionCreate(tmpsid));
        QVERIFY(session && !session->sid.isEmpty());
        m_secrets << tmpsid << session->sid;
        // Parameter keys as the server recorded them (secrets redacted there).
        const auto &recorded = m_fixture->server().faults().recorded();
        QCOMPARE(recorded.last().method, QStringLiteral("auth/session/create"));
        QVERIFY(recorded.last().params.contains("tmpsid"));
    }

    void batchOpensTheWorkspace()
    {
        QString error;
        const auto init = await(zelApi().batch.init(QStringLiteral("ws-acme")), &error);
        QVERIFY2(init, qPrintable(error));
        QVERIFY(!init->config.realtimeApi.isEmpty());
        QVERIFY(!init->systemForms.isEmpty());
        const auto calls = m_fixture->server().faults().recorded();
        QCOMPARE(calls.last().method, QStringLiteral("batch"));
        // Comparing the dumped text also fixes the order of the calls: config/get first, then
        // form/system/list with the workspace id.
        QCOMPARE(QString::fromStdString(calls.last().params.dump()),
                 QStringLiteral(R"({"list":[{"method":"config/get","params":{}},)"
                                R"({"method":"form/system/list","params":{"accId":"ws-acme"}}]})"));
    }

    void batchItemFailureIsRaised()
    {
        // The rule matches one call inside the batch. config/get is not faulted, yet init() as a
        // whole must give no value.
        Json rule{{"match", "form/system/list"}, {"mode", "rpcError"}, {"reason", "accessDenied"}};
        QCOMPARE(m_control->control(QStringLiteral("/_test/faults"), rule).status, 200);
        QString error;
        QVERIFY(!await(zelApi().batch.init(QStringLiteral("ws-acme")), &error));
        QCOMPARE(error, QStringLiteral("RpcException: accessDenied - internal"));
    }

    void systemFormsCompletedOverRest()
    {
        // The list passed in is empty, so neither "Events" nor "Streams" is known and the REST
        // pages have to be read.
        QString error;
        const auto forms =
            await(zelApi().batch.completeSystemForms(QStringLiteral("ws-acme"), {}), &error);
        QVERIFY2(forms, qPrintable(error));
        QVERIFY(titlesOf(*forms).contains(QStringLiteral("Events")));
        QVERIFY(titlesOf(*forms).contains(QStringLiteral("Streams")));
        const auto calls = m_fixture->server().faults().recorded();
        QVERIFY(
            calls.last().method.startsWith(QLatin1String("GET /api/1.0/forms/templates/ws-acme")));
    }

    void paging_data()
    {
        QTest::addColumn<QList<qint64>>("given"); // ids; 1 = Events, 2 = Streams
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<qint64>("streamsAt"); // id of "Streams" in the pages, 0: none
        QTest::addColumn<QList<qint64>>("offsets");
        QTest::newRow("both known: no call")
            << QList<qint64>{1, 2} << 100 << qint64(0) << QList<qint64>{};
        // Id 1150 lies on the page at offset 100, so paging stops there and offset 200 is never
        // requested.
        QTest::newRow("found on the second page")
            << QList<qint64>{1} << 100 << qint64(1150) << QList<qint64>{0, 100};
        // The fake has 100 full pages and no "Streams", so only the limit in fillSystemForms can
        // stop it, after offset 900.
        QTest::newRow("ten pages at most")
            << QList<qint64>{1} << 100 << qint64(0)
            << QList<qint64>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900};
        QTest::newRow("a short page ends it")
            << QList<qint64>{1} << 37 << qint64(0) << QList<qint64>{0};
    }
    void paging()
    {
        QFETCH(QList<qint64>, given);
        QFETCH(int, pageSize);
        QFETCH(qint64, streamsAt);
        QFETCH(QList<qint64>, offsets);
        QList<SystemForm> forms;
        // The given ids are markers: 1 becomes "Events" and any other id "Streams".
        for (qint64 id : given)
            forms.append(SystemForm::fromJson(form(id, id == 1 ? "Events" : "Streams")));
        FakePages pages;
        pages.size = pageSize;
        if (streamsAt)
            pages.titles.insert(streamsAt, QStringLiteral("Streams"));
        const auto out = await(fillSystemForms(forms, pages.loader()));
        QVERIFY(out);
        // The exact sequence of offsets shows both where paging stopped and that no page was asked
        // for twice.
        QCOMPARE(pages.offsets, offsets);
        QCOMPARE(out->first().title, QStringLiteral("Events"));
        QCOMPARE(titlesOf(*out).contains(QStringLiteral("Streams")),
                 streamsAt || given.contains(2));
    }

    void knownFormsKeepTheirPlaceAndValue()
    {
        // Id 1000 occurs twice: the later value wins but takes the first one's place. The page
        // brings 1000, 1001 and 1002; the known 1000 is skipped, which leaves two new "F" forms at
        // the end.
        QList<SystemForm> forms{SystemForm::fromJson(form(1000, "Mine")),
                                SystemForm::fromJson(form(5, "Events")),
                                SystemForm::fromJson(form(1000, "Mine again"))};
        FakePages pages;
        pages.size = 3;
        const auto out = await(fillSystemForms(forms, pages.loader()));
        QVERIFY(out);
        QCOMPARE(titlesOf(*out),
                 QStringList({QStringLiteral("Mine again"), QStringLiteral("Events"),
                              QStringLiteral("F"), QStringLiteral("F")}));
    }

    void pagingFailureKeepsTheBatchList()
    {
        FakePages pages;
        pages.fail = true;
        QList<SystemForm> forms{SystemForm::fromJson(form(5, "Events"))};
        // Unlike fillSystemForms, this variant absorbs the loader's failure and hands back the
        // list it was given, after a single request without a retry.
        const auto out = await(completeSystemFormsVia(forms, pages.loader()));
        QVERIFY(out);
        QCOMPARE(*out, forms);
        QCOMPARE(pages.offsets.size(), 1);
    }

    void configReadingRules()
    {
        const Json base{{"avatarPath", "/api/1.0/avatars/{workspaceId}/{userId}/52x52"},
                        {"realtimeApi", "wss://h/ws"},
                        {"livekitUrl", "wss://lk"},
                        {"saUrl", "https://sa"}};
        ApiConfig c = ApiConfig::fromJson(base);
        QVERIFY(!c.aiAgent);
        // With no workspace selected the placeholder becomes "global", and the 52x52 of the
        // template is replaced by 350x350.
        QCOMPARE(c.avatar(15), QStringLiteral("/api/1.0/avatars/global/15/350x350"));
        Json flags = base;
        // Only a real boolean switches the flag on; the string "true" leaves it off.
        flags["featureFlags"] = Json{{"aiAgent", "true"}};
        QVERIFY(!ApiConfig::fromJson(flags).aiAgent);
        flags["featureFlags"] = Json{{"aiAgent", true}};
        QVERIFY(ApiConfig::fromJson(flags).aiAgent);
        Json missing = base;
        missing.erase("livekitUrl");
        QVERIFY_THROWS_EXCEPTION(ModelTypeError, ApiConfig::fromJson(missing));
        Json wrong = base;
        wrong["realtimeApi"] = 5;
        QVERIFY_THROWS_EXCEPTION(ModelTypeError, ApiConfig::fromJson(wrong));
        // The reader is consulted on each avatar() call, so the already parsed c follows the
        // change. The slash is encoded as %2F and the id stays one path segment.
        ApiConfig::setSelectedWorkspaceReader(
            [] { return std::optional<QString>(QStringLiteral("ws/x")); });
        QCOMPARE(c.avatar(15), QStringLiteral("/api/1.0/avatars/ws%2Fx/15/350x350"));
        // Percent-encoding would leave ".." unchanged and it would act as a parent directory in
        // the path, so it is refused with an exception.
        ApiConfig::setSelectedWorkspaceReader(
            [] { return std::optional<QString>(QStringLiteral("..")); });
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, c.avatar(15));
        // The reader is static state; left in place, it would make later avatar() calls in this
        // process throw.
        ApiConfig::setSelectedWorkspaceReader({});
    }

    void cleanupTestCase()
    {
        // The listener captures this, so it has to go before the object does. Removing it first
        // also keeps m_logLines from growing during the loop below.
        Logger::removeListener(m_listener);
        // Without enough captured lines the search below would pass with nothing to look at.
        QVERIFY(m_logLines.size() > 10);
        // One session id from initTestCase() plus the temporary id and session id from
        // signInExchanges().
        QVERIFY(m_secrets.size() == 3);
        for (const QString &line : std::as_const(m_logLines)) {
            QVERIFY2(!line.contains(QLatin1String("Bearer ")), qPrintable(line));
            for (const QString &secret : std::as_const(m_secrets))
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
        Config::resetForTest();
    }
};

QTEST_GUILESS_MAIN(TstRpcAuthBatch)
#include "tst_rpc_auth_batch.moc"
