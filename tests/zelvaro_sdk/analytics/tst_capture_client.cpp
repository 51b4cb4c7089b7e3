/*
 * Drives CaptureClient without a network or real time: a ManualClock moves only when a test
 * advances it, and a poster callback takes the place of the HTTP request. The poster unpacks each
 * gzipped body into JSON and keeps it with its completion callback, so the test decides when a
 * batch ends and whether it succeeded. Client calls are coroutines, run to their end one by one
 * with QCoro::waitFor, and setup comes before the events. The tests then check what was posted,
 * what is still queued and which identity the events carry.
 */
#include "core/analytics/capture_client.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace zel;
using json = nlohmann::ordered_json;

class TestCaptureClient : public QObject
{
    Q_OBJECT
    struct Post
    {
        QUrl url;
        json body;
        // Ends the post: true lets the batch go, false puts its events back in the queue. Until it
        // is called the batch counts as in flight.
        std::function<void(bool)> done;
    };

    static AnalyticsConfig config()
    {
        AnalyticsConfig c;
        c.projectKey = QStringLiteral("key_123456789");
        c.host = QStringLiteral("https://capture.test/");
        return c;
    }

private Q_SLOTS:
    void setUpRefusals_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("host");
        QTest::newRow("empty key") << ""
                                   << "https://capture.test";
        QTest::newRow("blank key") << "  "
                                   << "https://capture.test";
        QTest::newRow("no host") << "k"
                                 << "";
        // A well-formed URL is not enough: the scheme has to suit a post as well.
        QTest::newRow("file host") << "k"
                                   << "file:///tmp/x";
    }
    void setUpRefusals()
    {
        QFETCH(QString, key);
        QFETCH(QString, host);
        ManualClock clock;
        CaptureClient client(&clock);
        AnalyticsConfig c;
        c.projectKey = key;
        c.host = host;
        // The exception comes out of the awaited task, so a small coroutine catches it and turns
        // it into a bool. The lambda captures by reference, which holds because waitFor blocks
        // until the coroutine has ended.
        const bool refused = QCoro::waitFor([&]() -> QCoro::Task<bool> {
            try {
                co_await client.setup(c);
            } catch (const std::runtime_error &) {
                co_return true;
            }
            co_return false;
        }());
        QVERIFY(refused);
        // A refused setup must not leave a flush timer running.
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void batchesAtTwentyAndCarriesProperties()
    {
        ManualClock clock;
        CaptureClient client(&clock);
        std::vector<Post> posts;
        client.setPoster(
            [&](const QUrl &url, const QByteArray &body, std::function<void(bool)> done) {
                // The callback is moved into the record and not called here, so the post stays
                // open until a test ends it.
                posts.push_back(
                    {url, json::parse(CaptureClient::gunzip(body).toStdString()), std::move(done)});
            });
        QCoro::waitFor(client.setup(config()));
        QCoro::waitFor(
            client.registerSuperProperty(QStringLiteral("product"), QStringLiteral("zelvaro")));
        QCoro::waitFor(client.identify(QStringLiteral("42")));
        // Identify queues an event of its own while the super property queues none, so 1 + 18 = 19
        // events wait here, one short of a batch.
        for (int i = 0; i < 18; ++i)
            QCoro::waitFor(client.capture(QStringLiteral("e"), {{QStringLiteral("i"), qint64(i)}}));
        QCOMPARE(posts.size(), size_t(0));
        // The twentieth event sends the batch at once; the clock has not moved.
        QCoro::waitFor(
            client.capture(QStringLiteral("last"),
                           {{QStringLiteral("url"), QStringLiteral("https://h/?tmpsid=abc")},
                            {QStringLiteral("ok"), true}}));
        QCOMPARE(posts.size(), size_t(1));
        // The configured host ends in a slash, and the path must not get a second one.
        QCOMPARE(posts[0].url, QUrl(QStringLiteral("https://capture.test/batch/")));
        const json &body = posts[0].body;
        QCOMPARE(body["api_key"].get<std::string>(), std::string("key_123456789"));
        QCOMPARE(body["batch"].size(), size_t(20));
        QCOMPARE(body["batch"][0]["event"].get<std::string>(), std::string("$identify"));
        const json &last = body["batch"][19];
        QCOMPARE(last["event"].get<std::string>(), std::string("last"));
        QCOMPARE(last["properties"]["product"].get<std::string>(), std::string("zelvaro"));
        QCOMPARE(last["properties"]["distinct_id"].get<std::string>(), std::string("42"));
        QCOMPARE(last["properties"]["ok"].get<bool>(), true);
        // The value of tmpsid is masked before it leaves the client; the rest of the URL stays.
        QCOMPARE(last["properties"]["url"].get<std::string>(),
                 std::string("https://h/?tmpsid=***"));
        // The post has not been completed, yet its events no longer count as queued.
        QCOMPARE(client.queued(), 0);
    }

    void flushesOnTheIntervalAndKeepsFailedBatches()
    {
        ManualClock clock;
        CaptureClient client(&clock);
        std::vector<Post> posts;
        client.setPoster(
            [&](const QUrl &url, const QByteArray &body, std::function<void(bool)> done) {
                posts.push_back(
                    {url, json::parse(CaptureClient::gunzip(body).toStdString()), std::move(done)});
            });
        QCoro::waitFor(client.setup(config()));
        QCoro::waitFor(client.capture(QStringLiteral("one"), {}));
        // One event is far below the batch size, so only the interval can send it: nothing at
        // 29999 ms, the post at 30000 ms.
        clock.advance(29999);
        QCOMPARE(posts.size(), size_t(0));
        clock.advance(1);
        QCOMPARE(posts.size(), size_t(1));
        posts[0].done(false);
        // The failed event is back in the queue and goes out again one interval later.
        QCOMPARE(client.queued(), 1);
        clock.advance(30000);
        QCOMPARE(posts.size(), size_t(2));
        QCOMPARE(posts[1].body["batch"][0]["event"].get<std::string>(), std::string("one"));
        posts[1].done(true);
        QCOMPARE(client.queued(), 0);
    }

    void queueBoundAndBatchSize()
    {
        ManualClock clock;
        CaptureClient client(&clock);
        std::vector<Post> posts;
        // The address is not checked here, so the record gets an empty one.
        client.setPoster([&](const QUrl &, const QByteArray &body, std::function<void(bool)> done) {
            posts.push_back(
                {{}, json::parse(CaptureClient::gunzip(body).toStdString()), std::move(done)});
        });
        QCoro::waitFor(client.setup(config()));
        // The first batch never completes, so everything else queues.
        for (int i = 0; i < 1100; ++i)
            QCoro::waitFor(client.capture(QStringLiteral("e"), {}));
        // Only one batch may be in flight: although far more than 20 events wait, no second post
        // starts before the first is done.
        QCOMPARE(posts.size(), size_t(1));
        QCOMPARE(posts[0].body["batch"].size(), size_t(20));
        // Of 1100 events 20 are in flight, which leaves 1080; the queue holds at most 1000, so 80
        // were dropped.
        QCOMPARE(client.queued(), 1000);
        posts[0].done(true);
        client.flush();
        // Twenty events are what starts a post, not its upper size: from a long queue a batch
        // takes 50.
        QCOMPARE(posts[1].body["batch"].size(), size_t(50));
    }

    // No poster is needed: a few events with a clock that stands still do not reach a post.
    void resetStartsANewAnonymousIdentity()
    {
        ManualClock clock;
        CaptureClient client(&clock);
        QCoro::waitFor(client.setup(config()));
        QCoro::waitFor(client.identify(QStringLiteral("7")));
        QCOMPARE(client.distinctId(), QStringLiteral("7"));
        QCoro::waitFor(client.reset());
        QVERIFY(client.distinctId() != QStringLiteral("7"));
    }

    // Events of an anonymous install (before identify, after reset) ask for
    // no person profile; identified events, "$identify" included, carry no
    // such mark.
    void personProfilesOnlyWhenIdentified()
    {
        ManualClock clock;
        CaptureClient client(&clock);
        std::vector<Post> posts;
        client.setPoster([&](const QUrl &, const QByteArray &body, std::function<void(bool)> done) {
            posts.push_back(
                {{}, json::parse(CaptureClient::gunzip(body).toStdString()), std::move(done)});
        });
        QCoro::waitFor(client.setup(config()));
        QCoro::waitFor(client.capture(QStringLiteral("before"), {}));
        QCoro::waitFor(client.screen(QStringLiteral("/")));
        QCoro::waitFor(client.identify(QStringLiteral("7")));
        QCoro::waitFor(client.capture(QStringLiteral("while"), {}));
        QCoro::waitFor(client.reset());
        QCoro::waitFor(client.capture(QStringLiteral("after"), {}));
        // Five events are too few to post by themselves, so the flush sends them without advancing
        // the clock.
        client.flush();
        QCOMPARE(posts.size(), size_t(1));
        // Refers into posts, so nothing may be posted while it is in use: a growing vector would
        // leave it dangling.
        const json &batch = posts[0].body["batch"];
        QCOMPARE(batch.size(), size_t(5));
        // The events in the order they were made; true means the event must carry the mark.
        const std::pair<const char *, bool> expected[] = {{"before", true},
                                                          {"$screen", true},
                                                          {"$identify", false},
                                                          {"while", false},
                                                          {"after", true}};
        for (size_t i = 0; i < batch.size(); ++i) {
            const json &properties = batch[i]["properties"];
            QCOMPARE(batch[i]["event"].get<std::string>(), std::string(expected[i].first));
            if (expected[i].second) {
                QVERIFY2(properties.contains("$process_person_profile"), expected[i].first);
                // Being present is not enough, the value must be the JSON boolean false.
                QVERIFY(properties["$process_person_profile"] == json(false));
            } else {
                QVERIFY2(!properties.contains("$process_person_profile"), expected[i].first);
            }
        }
        // After the reset the event also has to drop the old id, not just gain the mark.
        QVERIFY(batch[4]["properties"]["distinct_id"] != json("7"));
    }

    // The other tests read bodies through gunzip, so this one also checks the two bytes that open
    // every gzip stream; a pair of functions that merely undo each other would not pass.
    void gzipRoundTrip()
    {
        const QByteArray text = QByteArray("{\"a\":1}").repeated(100);
        const QByteArray packed = CaptureClient::gzip(text);
        QVERIFY(packed.startsWith("\x1f\x8b"));
        QCOMPARE(CaptureClient::gunzip(packed), text);
    }
};

QTEST_GUILESS_MAIN(TestCaptureClient)
#include "tst_capture_client.moc"
