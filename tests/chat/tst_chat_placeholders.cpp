// The chat's placeholders offscreen: the height reporter, the loading skeleton
// (also as the smart list's placeholder in chat mode) with and without
// animations, the empty state, and the sending clock.

#include "../smart_list/fake_pages.h"
#include "../smart_list/text_row.h"
#include "../widgets/view_fixture.h"

#include "chat_empty_state.h"
#include "chat_size_reporter.h"
#include "kit_chat_skeleton.h"
#include "kit_skeleton_rows.h"
#include "smart_list.h"
#include "status_sending_timer.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_media_query.h"
#include "zel_pulse.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

#include <numbers>

using namespace zel;
using namespace zeltest;

// Puts most of the placeholder widgets into a small themed window of their own, reads back
// geometry, properties and grabbed pixels, and compares them with numbers written out in the test.
// A slot ending in _data supplies the rows for the slot it is named after, which then runs once
// per row. The state shared between tests is the process-wide ZelPlatformSettings, whose animation
// switch decides whether the skeleton's shimmer runs, so it has to be put back after each run.
// Where pixels of a moving widget matter, the test first pins its progress, so the picture doesn't
// depend on timing.
class TstChatPlaceholders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test and each data row, also when a failed check has returned
    // early. Without it, a failure halfway through the reduce-motion test would leave animations
    // off for the tests that follow.
    void cleanup() { ZelPlatformSettings::instance().setDisableAnimations(false); }

    void sizeReporter()
    {
        ThemedWindow w(ZelBrightness::light, QSize(400, 300));
        w.layout->addStretch();
        auto *child = new QWidget;
        child->setFixedHeight(80);
        QList<double> heights;
        auto *reporter = w.add(new ChatSizeReporter([&](double h) { heights.append(h); }, child));
        w.show();
        // The first layout always reports.
        QTRY_COMPARE(heights, QList<double>{80});
        QCOMPARE(reporter->height(), 80);
        // A relayout at the same height reports nothing (a new width only).
        w.root->resize(500, 300);
        // Delivers the pending layout work, and the short wait after it gives a late report time
        // to arrive. Comparing straight after the resize would pass even if the reporter did
        // repeat itself.
        QApplication::processEvents();
        QTest::qWait(20);
        QCOMPARE(heights, QList<double>{80});
        // A new height is reported once.
        child->setFixedHeight(120);
        QTRY_COMPARE(heights, (QList<double>{80, 120}));
        // The list already matches here; the pause is there to catch a second report of the same
        // 120.
        QTest::qWait(20);
        QCOMPARE(heights.size(), 2);
        QCOMPARE(reporter->height(), 120);
    }

    void skeletonBubbles_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void skeletonBubbles()
    {
        QFETCH(bool, rtl);
        ThemedWindow w(ZelBrightness::light, QSize(400, 500));
        w.root->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        w.layout->setContentsMargins(0, 0, 0, 0);
        auto *skeleton = w.add(new KitChatSkeleton);
        w.show();
        QCOMPARE(skeleton->accessibleName(), QStringLiteral("Loading conversation"));
        QVERIFY(skeleton->property("zelLiveRegion").toBool());
        const QList<QRectF> bubbles = skeleton->bubbleRects();
        QCOMPARE(bubbles.size(), 6);
        const double width = skeleton->width();
        const bool own[] = {false, false, true, false, true, true};
        // Fractions of the skeleton's own width, rounded to whole pixels: at a width of 400 the
        // first bubble is round(400 * 0.62) = 248 wide. The three arrays run in parallel, from the
        // top bubble down.
        const double shares[] = {0.62, 0.44, 0.52, 0.7, 0.38, 0.58};
        const double heights[] = {56, 40, 40, 72, 40, 56};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(bubbles[i].height(), heights[i]);
            QCOMPARE(bubbles[i].width(), std::round(width * shares[i]));
            // Own bubbles on the end side.
            const bool onRight = own[i] != rtl;
            // Layout direction flips the sides. Bubble 0 is not an own one, so left to right it
            // starts at 0, and right to left it ends at the full width.
            if (onRight)
                QCOMPARE(bubbles[i].right(), width);
            else
                QCOMPARE(bubbles[i].left(), 0.0);
            // The first bubble has no neighbour above. These are QRectF, where bottom() is top
            // plus height without the one-pixel offset of QRect, so the gap compares exactly.
            if (i > 0)
                QCOMPARE(bubbles[i].top(), bubbles[i - 1].bottom() + KitChatSkeleton::kGap);
        }
        // Stacked on the bottom edge.
        QCOMPARE(bubbles.last().bottom(), skeleton->height() - KitChatSkeleton::kGap);
    }

    void skeletonFollowsReduceMotion()
    {
        // Set before the skeleton exists, to cover how it starts. The later switches cover a live
        // skeleton following the setting.
        ZelPlatformSettings::instance().setDisableAnimations(true);
        ThemedWindow w(ZelBrightness::light, QSize(400, 500));
        auto *skeleton = w.add(new KitChatSkeleton);
        w.show();
        QVERIFY(!skeleton->shimmer()->isRunning());
        const QImage still = skeleton->grab().toImage();
        // Long enough for a running shimmer to have changed the pixels.
        QTest::qWait(300);
        QCOMPARE(skeleton->grab().toImage(), still); // stands still
        QCOMPARE(skeleton->shimmer()->value(), 0.0);

        ZelPlatformSettings::instance().setDisableAnimations(false);
        QVERIFY(skeleton->shimmer()->isRunning());
        // The shimmer moves over the bubbles.
        skeleton->shimmer()->setProgress(0.5);
        const QImage shimmering = skeleton->grab().toImage();
        QVERIFY(shimmering != still);

        ZelPlatformSettings::instance().setDisableAnimations(true);
        QVERIFY(!skeleton->shimmer()->isRunning());
        // Switching off mid-shimmer must return to the resting picture, not freeze the bubbles at
        // half progress.
        QCOMPARE(skeleton->grab().toImage(), still);
        // The shift goes from one width before the left edge to two widths past it: -300 to 600
        // for a width of 300.
        QCOMPARE(KitChatSkeleton::shimmerShift(300, 0), -300.0);
        QCOMPARE(KitChatSkeleton::shimmerShift(300, 1), 600.0);
    }

    void smartListInChatModeShowsTheChatSkeleton_data()
    {
        QTest::addColumn<bool>("chat");
        QTest::newRow("chat") << true;
        QTest::newRow("list") << false;
    }
    void smartListInChatModeShowsTheChatSkeleton()
    {
        QFETCH(bool, chat);
        FakePages pages;
        pages.records = makeRecs(5, QDateTime(QDate(2026, 1, 10), QTime(20, 0)), 1);
        // Held pages leave the first load unanswered until release(), so the placeholder stays up
        // while it is examined.
        pages.hold = true;
        SmartListController<Rec> controller(
            [](const Rec &r, const Rec *, const Rec *) { return new TextRow(r.id, r.lines); },
            pages.loader(), [](const Rec &r) { return r.at; }, SmartListType::events);
        ThemedWindow w(ZelBrightness::light, QSize(480, 640));
        SmartList::Options options;
        options.chat = chat;
        auto *list = w.add(new SmartList(&controller, options));
        w.show();
        QTRY_COMPARE(pages.heldCount(), 1);
        QApplication::processEvents();
        if (chat) {
            auto *skeleton = qobject_cast<KitChatSkeleton *>(list->placeholder());
            QVERIFY(skeleton);
            QVERIFY(skeleton->isVisible());
            QVERIFY(skeleton->height() > 300);
            QVERIFY(skeleton->shimmer()->isRunning());
            QVERIFY(skeleton->grab().toImage().save(
                QDir::temp().filePath(QStringLiteral("chat_skeleton.png"))));
        } else {
            QVERIFY(qobject_cast<KitSkeletonRows *>(list->placeholder()));
        }
        pages.release();
        // The placeholder may go a few event loop turns after the page arrives, hence the retry.
        QTRY_VERIFY(!list->placeholder());
    }

    void emptyState_data()
    {
        QTest::addColumn<bool>("withHint");
        QTest::newRow("a chat with a hint") << true;
        QTest::newRow("a frozen chat shows no hint") << false;
    }
    void emptyState()
    {
        QFETCH(bool, withHint);
        ThemedWindow w(ZelBrightness::light, QSize(400, 400));
        const QString icon = zelIconPath("communication__comment.svg");
        auto *empty = w.add(new ChatEmptyState(
            icon, QStringLiteral("<b>No messages</b>"),
            withHint ? std::optional<QString>(QStringLiteral("Say hello")) : std::nullopt));
        w.show();
        QCOMPARE(empty->icon()->assetPath(), icon);
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("<b>No messages</b>"));
        // text() returns the raw string in any format, so the format itself is checked. With
        // QLabel's default, the tags would turn into bold type and vanish from view.
        QCOMPARE(empty->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(empty->titleLabel()->accessibleDescription(), QStringLiteral("heading"));
        QCOMPARE(empty->hintLabel() != nullptr, withHint);
        // Counting the labels also catches a hint label that was created and merely left empty or
        // hidden.
        QCOMPARE(empty->findChildren<QLabel *>().size(), withHint ? 2 : 1);
        if (withHint) {
            QCOMPARE(empty->hintLabel()->text(), QStringLiteral("Say hello"));
            QVERIFY(empty->hintLabel()->isVisible());
            QVERIFY(empty->hintLabel()->geometry().top() >
                    empty->titleLabel()->geometry().bottom());
        }
        // Centred.
        const QPoint centre = empty->titleLabel()->geometry().center();
        QVERIFY(std::abs(centre.x() - empty->width() / 2) <= 2);
    }

    void sendingClock_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("angle");
        // Angles are in radians from the three o'clock direction and grow clockwise, since y
        // points down: progress * 2π - π/2. A progress of 0 gives -π/2, straight up.
        QTest::newRow("twelve o'clock") << 0.0 << -std::numbers::pi / 2;
        QTest::newRow("three o'clock") << 0.25 << 0.0;
        QTest::newRow("six o'clock") << 0.5 << std::numbers::pi / 2;
        // 1.25 * 2π - π/2 comes to 2π; the expected 0 means that whole turns are dropped.
        QTest::newRow("a second turn") << 1.25 << 0.0;
    }
    void sendingClock()
    {
        QFETCH(double, progress);
        QFETCH(double, angle);
        // QCOMPARE's tolerance for doubles is relative and fails next to zero on tiny rounding
        // noise, so an absolute limit is used.
        QVERIFY(std::abs(StatusSendingTimer::handAngle(progress) - angle) < 1e-9);
    }

    void sendingClockPaintsItsHand()
    {
        ThemedWindow w(ZelBrightness::light, QSize(200, 200));
        const ZelColor red = ZelColor(0xffff0000);
        auto *clock = new StatusSendingTimer(24, 2, red);
        w.layout->addWidget(clock, 0, Qt::AlignCenter);
        w.show();
        QVERIFY(clock->isTurning());
        QCOMPARE(clock->size(), QSize(24, 24));
        QCOMPARE(clock->accessibleName(), QStringLiteral("Sending"));
        QCOMPARE(StatusSendingTimer::radiusFor(QSizeF(21, 21)), 10.0);
        // A hand pointing right at a quarter turn, up at none: probe inside
        // the circle, halfway along the hand.
        auto handAt = [&](double progress, QPoint probe) {
            clock->setProgress(progress);
            const QImage img = clock->grab().toImage();
            // Loose limits rather than pure red, because antialiasing blends the hand's edge with
            // the background. A light background fails on its high green.
            return QColor(img.pixel(probe)).red() > 200 && QColor(img.pixel(probe)).green() < 80;
        };
        // The centre of the 24 px clock is (12, 12). The probes lie 4 px to the right of it and 4
        // px above it.
        const QPoint right(12 + 4, 12), up(12, 12 - 4);
        QVERIFY(handAt(0.25, right));
        QVERIFY(!handAt(0.25, up));
        QVERIFY(handAt(0.0, up));
        QVERIFY(!handAt(0.0, right));
    }
};

QTEST_MAIN(TstChatPlaceholders)
#include "tst_chat_placeholders.moc"
