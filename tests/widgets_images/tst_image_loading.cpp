// Network images against two dev servers over real HTTPS: the client's own
// site (signed in) and another site. The token goes only to its own site;
// refused addresses send nothing; large replies are cut off; the cache shares
// loads, keeps within its budget and lets go of images whose views are gone.
#include "dev_server_fixture.h"
#include "image_test_support.h"
#include "view_fixture.h"

#include "api/config.h"
#include "api/http/request_factory.h"
#include "zel_image.h"
#include "zel_image_cache.h"

#include <QApplication>
#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace zel;
using zeltest::loadNow;

class TstImageLoading : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_own;
    std::unique_ptr<zeldev::DevServerFixture> m_other;
    QTemporaryDir m_dir;

    static QList<zeldev::RecordedRequest> requests(zeldev::DevServerFixture &fx,
                                                   const QString &start)
    {
        QList<zeldev::RecordedRequest> out;
        for (const auto &r : fx.server().faults().recorded()) {
            if (r.method.startsWith(start))
                out.append(r);
        }
        return out;
    }
    static QString avatar(zeldev::DevServerFixture &fx, int user, const char *size = "350x350")
    {
        return fx.site() + QStringLiteral("/api/1.0/avatars/global/%1/").arg(user) +
               QLatin1String(size);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_own = std::make_unique<zeldev::DevServerFixture>();
        m_other = std::make_unique<zeldev::DevServerFixture>();
        QVERIFY2(m_own->ok(), qPrintable(m_own->error()));
        QVERIFY2(m_other->ok(), qPrintable(m_other->error()));
        // The client trusts both test servers through one PEM file.
        const QString bundle = m_dir.filePath(QStringLiteral("both.pem"));
        QFile out(bundle);
        QVERIFY(out.open(QIODevice::WriteOnly));
        for (auto *fx : {m_own.get(), m_other.get()}) {
            QFile pem(fx->server().caPath());
            QVERIFY(pem.open(QIODevice::ReadOnly));
            out.write(pem.readAll());
            out.write("\n");
        }
        out.close();
        qputenv("ZELVARO_EXTRA_CA", bundle.toLocal8Bit());
        RequestFactory::instance().reloadTrust();
        zeldev::TestClient signer(*m_own);
        const QString sid = signer.signIn(1);
        QVERIFY(!sid.isEmpty());
        Config::setCurrentSite(m_own->site());
        Config::setSessionToken(sid);
    }

    void init()
    {
        ZelImageCache::instance().resetForTest();
        m_own->server().faults().reset();
        m_other->server().faults().reset();
    }

    void ownSiteGetsTheTokenOtherSitesDoNot()
    {
        const ZelImageLoad own = loadNow(avatar(*m_own, 3), 40);
        QVERIFY(own.ok());
        QCOMPARE(own.image.width(), 40);
        const auto ownCalls = requests(*m_own, QStringLiteral("GET /api/1.0/avatars/global/3/"));
        QCOMPARE(ownCalls.size(), 1);
        QVERIFY(ownCalls[0].headers.contains("authorization"));

        const ZelImageLoad other = loadNow(avatar(*m_other, 3), 40);
        QVERIFY(other.ok());
        const auto otherCalls =
            requests(*m_other, QStringLiteral("GET /api/1.0/avatars/global/3/"));
        QCOMPARE(otherCalls.size(), 1);
        QVERIFY2(!otherCalls[0].headers.contains("authorization"),
                 otherCalls[0].headers.dump().c_str());
        // The images differ by user, not by site: same user, same picture.
        QCOMPARE(own.image.pixelColor(20, 20), other.image.pixelColor(20, 20));
    }

    void filesLoadWithTheSession()
    {
        // Downloads need the session: this one loads only because the token went along.
        const QString address = Config::fileUrl(QStringLiteral("seed-header.png"), QString());
        const ZelImageLoad file = loadNow(address);
        QVERIFY2(file.ok(), qPrintable(QString::number(int(file.failure))));
        QCOMPARE(file.image.size(), QSize(64, 40));
        // Without a session the same address is refused by the server.
        ZelImageCache::instance().resetForTest();
        const std::optional<QString> sid = Config::sessionToken();
        Config::setSessionToken(std::nullopt);
        const ZelImageLoad anonymous = loadNow(address);
        Config::setSessionToken(sid);
        QCOMPARE(anonymous.failure, ZelImageFailure::httpStatus);
    }

    void refusedAddressesSendNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("http to another host") << "http://images.example.com/a.png";
        QTest::newRow("file") << "file:///etc/hostname";
        QTest::newRow("ftp on loopback") << "ftp://127.0.0.1/a.png";
        QTest::newRow("relative path") << "/api/1.0/avatars/global/1/52x52";
        QTest::newRow("javascript") << "javascript:alert(1)";
    }
    void refusedAddressesSendNothing()
    {
        QFETCH(QString, address);
        const qsizetype before = m_own->server().faults().recorded().size();
        QCOMPARE(loadNow(address).failure, ZelImageFailure::refusedAddress);
        QCOMPARE(m_own->server().faults().recorded().size(), before);
        QCOMPARE(ZelImageCache::instance().count(), 0);
    }

    void httpOnTheDevServersLoopbackPortIsTried()
    {
        // "http" on a loopback host is allowed: the request is made (and fails,
        // the server speaks only TLS), unlike the refused addresses above.
        const QString address =
            QString(m_own->site()).replace(QLatin1String("https://"), QLatin1String("http://")) +
            QStringLiteral("/api/1.0/avatars/global/1/52x52");
        const ZelImageFailure failure = loadNow(address).failure;
        QVERIFY(failure == ZelImageFailure::network || failure == ZelImageFailure::httpStatus);
    }

    void repliesOverTheCapAreRefused()
    {
        ZelImageCache &cache = ZelImageCache::instance();
        cache.setMaxDownloadBytes(50000);
        zeldev::FaultRule big;
        big.match = QStringLiteral("GET /api/1.0/avatars/global/8/");
        big.mode = QStringLiteral("status");
        big.status = 200;
        big.contentType = "image/png";
        big.body = QByteArray(200000, '\x7f');
        m_own->server().faults().add(big);
        QCOMPARE(loadNow(avatar(*m_own, 8)).failure, ZelImageFailure::tooLarge);

        // Under the cap, the same kind of reply is just not a picture.
        zeldev::FaultRule small = big;
        small.body = QByteArray(1000, '\x7f');
        m_own->server().faults().reset();
        m_own->server().faults().add(small);
        QCOMPARE(loadNow(avatar(*m_own, 8)).failure, ZelImageFailure::undecodable);

        // A real picture within the cap loads.
        m_own->server().faults().reset();
        QVERIFY(loadNow(avatar(*m_own, 8, "52x52")).ok());
        QCOMPARE(cache.count(), 1);
    }

    void serverFailuresAreNotCached()
    {
        zeldev::FaultRule down;
        down.match = QStringLiteral("GET /api/1.0/avatars/global/9/");
        down.mode = QStringLiteral("status");
        down.status = 503;
        down.times = 1;
        m_own->server().faults().add(down);
        QCOMPARE(loadNow(avatar(*m_own, 9)).failure, ZelImageFailure::httpStatus);
        QCOMPARE(ZelImageCache::instance().count(), 0);
        QVERIFY(loadNow(avatar(*m_own, 9)).ok());
    }

    void oneRequestForConcurrentLoads()
    {
        ZelImageCache &cache = ZelImageCache::instance();
        auto a = cache.load(avatar(*m_own, 4), 40);
        auto b = cache.load(avatar(*m_own, 4), 40);
        QVERIFY(QCoro::waitFor(std::move(a)).ok());
        QVERIFY(QCoro::waitFor(std::move(b)).ok());
        QVERIFY(loadNow(avatar(*m_own, 4), 40).ok()); // from memory
        QCOMPARE(requests(*m_own, QStringLiteral("GET /api/1.0/avatars/global/4/")).size(), 1);
    }

    // Six downloads held by the server fill the connections to it, so two
    // more wait in the transport's queue: aborted, all eight end at once as
    // network failures, and the two queued never reach the server.
    void abortedLoadsEndAndSendNothingMore()
    {
        ZelImageCache &cache = ZelImageCache::instance();
        const QString path = QStringLiteral("GET /api/1.0/avatars/global/");
        zeldev::FaultRule held;
        held.match = path;
        held.mode = QStringLiteral("stall");
        m_own->server().faults().add(held);
        int ended = 0;
        int failedOnNetwork = 0;
        std::vector<QCoro::Task<>> watching;
        for (int user = 21; user <= 28; ++user)
            watching.push_back(cache.load(avatar(*m_own, user), 40).then([&](ZelImageLoad load) {
                ++ended;
                failedOnNetwork += load.failure == ZelImageFailure::network ? 1 : 0;
            }));
        QTRY_COMPARE(requests(*m_own, path).size(), 6);
        QCOMPARE(ended, 0);

        cache.abortLoads();
        QTRY_COMPARE(ended, 8);
        QCOMPARE(failedOnNetwork, 8);
        QCOMPARE(cache.count(), 0);
        // Were a queued request still to leave, it would leave now that the
        // connections are free.
        QTest::qWait(300);
        QCOMPARE(requests(*m_own, path).size(), 6);
    }

    // Signing out: the load under way stops, and a load begun while the
    // session ends (a screen rebuilt on its way out) or once it has ended
    // sends nothing, with the old token or with none. The next session loads.
    void aClosedSessionSendsNothingUntilTheNextOne()
    {
        ZelImageCache &cache = ZelImageCache::instance();
        const std::optional<QString> sid = Config::sessionToken();
        const auto sent = [this](int user) {
            return requests(*m_own, QStringLiteral("GET /api/1.0/avatars/global/%1/").arg(user))
                .size();
        };
        zeldev::FaultRule held;
        held.match = QStringLiteral("GET /api/1.0/avatars/global/31/");
        held.mode = QStringLiteral("stall");
        m_own->server().faults().add(held);
        std::optional<ZelImageLoad> underWay;
        QCoro::Task<> watching =
            cache.load(avatar(*m_own, 31), 40).then([&](ZelImageLoad load) { underWay = load; });
        QTRY_COMPARE(sent(31), 1);
        QVERIFY(!underWay);

        cache.closeSession();
        QVERIFY(cache.sessionClosed());
        QTRY_VERIFY(underWay);
        QCOMPARE(underWay->failure, ZelImageFailure::network);
        // Still signed in with the token that ends, then signed out.
        QCOMPARE(loadNow(avatar(*m_own, 32), 40).failure, ZelImageFailure::network);
        Config::setSessionToken(std::nullopt);
        QVERIFY(cache.sessionClosed());
        QCOMPARE(loadNow(avatar(*m_own, 33), 40).failure, ZelImageFailure::network);
        // Another site's image would not carry the token, but still waits for
        // the next session.
        QCOMPARE(loadNow(avatar(*m_other, 34), 40).failure, ZelImageFailure::network);
        // What is inline needs no request and still shows.
        QVERIFY(loadNow(zeltest::pngAddress(4, 4)).ok());
        QTest::qWait(100);
        QCOMPARE(sent(32), 0);
        QCOMPARE(sent(33), 0);
        QCOMPARE(requests(*m_other, QStringLiteral("GET /api/1.0/avatars/global/34/")).size(), 0);

        // A new session: loads leave again, with its own token.
        zeldev::TestClient signer(*m_own);
        const QString next = signer.signIn(1);
        QVERIFY(!next.isEmpty());
        Config::setSessionToken(next);
        QVERIFY(!cache.sessionClosed());
        QVERIFY(loadNow(avatar(*m_own, 35), 40).ok());
        QCOMPARE(sent(35), 1);
        Config::setSessionToken(sid);
    }

    void viewsHoldImagesAndReleaseThemWhenGone()
    {
        ZelImageCache &cache = ZelImageCache::instance();
        // 3 full-size avatars (350 x 350 ARGB) do not fit a budget of 2.
        const qint64 one = 350 * 350 * 4;
        cache.setBudget(2 * one);
        zeltest::ThemedWindow window;
        QList<ZelImage *> views;
        for (int user : {1, 2, 3}) {
            auto *view = window.add(new ZelImage(avatar(*m_own, user), ZelBoxFit::cover, 48, 48));
            view->setClipCircle(true);
            views.append(view);
        }
        window.show();
        for (ZelImage *view : views) {
            if (view->state() != ZelImage::State::loaded)
                QVERIFY(QSignalSpy(view, &ZelImage::settled).wait(20000));
            QCOMPARE(view->state(), ZelImage::State::loaded);
        }
        // Shown images are held even over the budget.
        QCOMPARE(cache.count(), 3);
        QVERIFY(cache.bytes() > cache.budget());
        const auto key = ZelImageCache::keyOf(avatar(*m_own, 1), std::nullopt);
        QCOMPARE(cache.holders(key), 1);
        // The view is gone: its image is released and the budget holds again.
        delete views.takeFirst();
        QCOMPARE(cache.holders(key), 0);
        QVERIFY(!cache.contains(key));
        QVERIFY(cache.bytes() <= cache.budget());
        QCOMPARE(cache.count(), 2);

        // A view for an image already in memory draws it at once.
        auto *again = window.add(new ZelImage(avatar(*m_own, 2), ZelBoxFit::cover, 48, 48));
        again->show();
        QCOMPARE(again->state(), ZelImage::State::loaded);
        QCOMPARE(cache.holders(ZelImageCache::keyOf(avatar(*m_own, 2), std::nullopt)), 2);
    }

    void failedViewShowsTheUnavailableBox()
    {
        zeldev::FaultRule missing;
        missing.match = QStringLiteral("GET /api/1.0/avatars/global/11/");
        missing.mode = QStringLiteral("status");
        missing.status = 404;
        m_own->server().faults().add(missing);
        zeltest::ThemedWindow window;
        auto *view = window.add(new ZelImage(avatar(*m_own, 11), ZelBoxFit::contain, 64, 64));
        QSignalSpy settled(view, &ZelImage::settled);
        window.show();
        QVERIFY(settled.count() == 1 || settled.wait(20000));
        QCOMPARE(view->state(), ZelImage::State::failed);
        QCOMPARE(view->failure(), ZelImageFailure::httpStatus);
        QCOMPARE(view->accessibleName(), QStringLiteral("Image unavailable"));
        const QImage shot = view->grab().toImage();
        // The image icon is drawn in the middle; the corners stay empty.
        QVERIFY(shot.pixelColor(32, 32) != shot.pixelColor(1, 1) ||
                shot.pixelColor(30, 28) != shot.pixelColor(1, 1));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstImageLoading test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_image_loading.moc"
