// The fireworks burst: the particle's tick, the overlay letting clicks
// through, and a second burst within 5 s lasting its own 5 s.

#include "core/ui/firework_service.h"
#include "view_fixture.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace zel;
using namespace zeltest;

class TstFireworks : public QObject
{
    Q_OBJECT
    ManualClock m_clock;

private Q_SLOTS:
    void init() { FireworkService::instance().setClock(&m_clock); }
    void cleanup()
    {
        FireworkService::instance().end();
        FireworkService::instance().setClock(nullptr);
    }

    // Full opacity until life passes fadeStart, then a linear fade; not drawn
    // from life 1.0 on.
    void particleStep_data()
    {
        QTest::addColumn<double>("life");
        QTest::addColumn<double>("fadeStart");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<bool>("visibleAfter");
        QTest::newRow("young") << 0.2 << 0.5 << 1.0 << true;
        QTest::newRow("at fade start") << 0.5 << 0.5 << 1.0 << true;
        QTest::newRow("half faded") << 0.75 << 0.5 << 0.5 << true;
        QTest::newRow("late fade start") << 0.95 << 0.9 << 0.5 << true;
        QTest::newRow("last tick") << 0.995 << 0.5 << 0.01 << false;
    }
    void particleStep()
    {
        QFETCH(double, life);
        QFETCH(double, fadeStart);
        QFETCH(double, opacity);
        QFETCH(bool, visibleAfter);
        FireworkParticle p;
        p.life = life;
        p.fadeStart = fadeStart;
        p.position = QPointF(100, 100);
        p.velocity = QPointF(3, -2);
        p.spin = 0.05;
        p.step();
        QCOMPARE(p.position, QPointF(103, 98));
        QVERIFY(qAbs(p.velocity.y() - (-1.9)) < 1e-9);
        QVERIFY(qAbs(p.rotation - 0.05) < 1e-9);
        QVERIFY(qAbs(p.opacity - opacity) < 1e-9);
        QVERIFY(qAbs(p.life - (life + 0.01)) < 1e-9);
        QCOMPARE(p.isVisible(), visibleAfter);
    }

    // A particle is drawn for 100 ticks.
    void aHundredTicks()
    {
        FireworkParticle p;
        int ticks = 0;
        while (p.isVisible()) {
            p.step();
            ++ticks;
        }
        QVERIFY(ticks >= 99 && ticks <= 101);
    }

    // A real click on a button beneath the running burst reaches it.
    void clicksPassThrough()
    {
        ThemedWindow window(ZelBrightness::dark, QSize(400, 400));
        auto *button = window.add(new QPushButton(QStringLiteral("Raise hand")));
        window.show();
        QSignalSpy clicked(button, &QPushButton::clicked);
        FireworkService::instance().showFireworks(button, {QStringLiteral("🎉")});
        QVERIFY(FireworkService::instance().isRunning());
        FireworkOverlay *overlay = FireworkService::instance().overlay();
        QCOMPARE(overlay->geometry(), window.root->rect());
        QVERIFY(overlay->isVisible());
        m_clock.advance(300);
        QTest::mouseClick(window.root->windowHandle(), Qt::LeftButton, {},
                          button->mapTo(window.root.get(), button->rect().center()));
        QCOMPARE(clicked.count(), 1);
        const QImage shot = window.root->grab().toImage();
        QVERIFY(!shot.isNull());
    }

    // A second burst within 5 s restarts with 30 new particles, one overlay
    // and one ticker, and lasts its own 5 s.
    void secondBurst()
    {
        ThemedWindow window(ZelBrightness::light, QSize(400, 400));
        window.show();
        FireworkService &fw = FireworkService::instance();
        fw.showFireworks(window.root.get(), {QStringLiteral("👍"), QStringLiteral("🔥")});
        QCOMPARE(fw.particles().size(), FireworkService::kParticles);
        for (const FireworkParticle &p : fw.particles())
            QVERIFY(p.emoji == QStringLiteral("👍") || p.emoji == QStringLiteral("🔥"));
        m_clock.advance(3000);
        QVERIFY(fw.particles().first().life > 1.0);
        fw.showFireworks(window.root.get(), {QStringLiteral("👏")});
        QCOMPARE(fw.particles().size(), FireworkService::kParticles);
        QCOMPARE(fw.particles().first().life, 0.0);
        QCOMPARE(window.root->findChildren<FireworkOverlay *>().size(), 1);
        // One ticker and one end timer.
        QCOMPARE(m_clock.pendingTimers(), 2);
        m_clock.advance(2500); // the first burst's end has passed
        QVERIFY(fw.isRunning());
        QCOMPARE(m_clock.pendingTimers(), 2);
        m_clock.advance(2500);
        QVERIFY(!fw.isRunning());
        QCOMPARE(m_clock.pendingTimers(), 0);
        QTRY_COMPARE(window.root->findChildren<FireworkOverlay *>().size(), 0);
    }

    // The burst starts in the middle of the window the overlay covers, even
    // when the window is smaller than its screen and the caller is a view
    // deep inside it.
    void burstCentredInWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small") << QSize(400, 300);
        QTest::newRow("tall narrow") << QSize(320, 560);
    }
    void burstCentredInWindow()
    {
        QFETCH(QSize, size);
        ThemedWindow window(ZelBrightness::light, size);
        auto *button = window.add(new QPushButton(QStringLiteral("React")));
        window.show();
        QVERIFY(window.root->screen());
        const QSize screen = window.root->screen()->size();
        QVERIFY(screen.width() > size.width() + 100 || screen.height() > size.height() + 100);
        FireworkService &fw = FireworkService::instance();
        fw.showFireworks(button, {QStringLiteral("🎉")});
        QCOMPARE(fw.overlay()->geometry(), window.root->rect());
        const QPointF centre(size.width() / 2.0, size.height() / 2.0);
        QCOMPARE(fw.particles().size(), FireworkService::kParticles);
        for (const FireworkParticle &p : fw.particles()) {
            const QPointF offset = p.position - centre;
            QVERIFY2(offset.x() >= -50 && offset.x() < 50 && offset.y() >= -50 && offset.y() < 50,
                     qPrintable(QStringLiteral("%1,%2").arg(p.position.x()).arg(p.position.y())));
        }
        // A few ticks in, the burst is drawn around the window's middle.
        m_clock.advance(160);
        window.root->grab().save(QDir::temp().filePath(
            QStringLiteral("fireworks_%1x%2.png").arg(size.width()).arg(size.height())));
    }

    // An empty list starts nothing.
    void emptyListStartsNothing()
    {
        ThemedWindow window;
        window.show();
        FireworkService::instance().showFireworks(window.root.get(), {});
        QVERIFY(!FireworkService::instance().isRunning());
        QCOMPARE(m_clock.pendingTimers(), 0);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstFireworks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fireworks.moc"
