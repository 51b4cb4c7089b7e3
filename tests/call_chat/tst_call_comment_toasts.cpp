// The comment toasts offscreen over a real feed: one card per toast in the
// feed's order, what a tap, an upward or downward swipe (mouse and touch) and
// a long press do, the card's parts (nick, "mentioned you", preview,
// attachment line, avatar picture), the column taking no height without
// toasts, the typing dots, and a picture of the toasts.
#include "fake_analytics_client.h"

#include "core/analytics/zel_analytics.h"
#include "core/callkit/chat/call_chat_feed.h"
#include "models/zel_reaction.h"
#include "screens/meeting/captions/caption_line.h"
#include "screens/meeting/chat/call_comment_toast.h"
#include "screens/meeting/chat/call_comment_toasts.h"
#include "screens/meeting/chat/typing_dots.h"
#include "screens/meeting/stage/call_stage.h"
#include "theme/zel_media_query.h"
#include "theme/zel_theme.h"
#include "theme/zel_theme_context.h"
#include "utils/app_toast.h"
#include "widgets/zel_pulse.h"

#include "screenshot_path.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

using namespace zel;

namespace {

const QString kActor = QStringLiteral("call-actor");
// The feed's current user. The markup [user=7] in the tests below names this id, which is what
// makes those comments mentions.
constexpr qint64 kMe = 7;

// Builds a reaction from JSON with the parts a card can show. The defaults give a plain comment
// without files or avatar id, so a test names just the values it is about. With attachments = 3
// the files get the ids 100, 101 and 102 and share one title.
ZelReaction comment(const QString &id, qint64 userId, const QString &text, int attachments = 0,
                    qint64 saId = 0, const QString &nick = QStringLiteral("Chiara Rossi"))
{
    // Starts as an array so that a comment without attachments carries an empty list; a
    // default-constructed Json would be null.
    Json files = Json::array();
    for (int i = 0; i < attachments; ++i)
        files.push_back(Json{{"id", 100 + i}, {"title", "plan.pdf"}});
    return ZelReaction::fromJson(
        Json{{"id", id.toStdString()},
             {"description", text.toStdString()},
             {"createdAt", 1767300000},
             {"user", {{"id", userId}, {"saId", saId}, {"nick", nick.toStdString()}}},
             {"attachments", files},
             {"data", {{"type", "comment"}}}});
}

using zeltest::shotPath;

// Reduces cards to their comment ids, so one comparison checks both which cards are there and
// their order.
QStringList ids(const QList<CallCommentToast *> &cards)
{
    QStringList out;
    for (auto *card : cards)
        out << card->comment().id;
    return out;
}

} // namespace

// Each test builds a Rig, adds comments to its feed and then checks both sides: the cards in the
// column and the toasts left in the feed. The long press runs on the rig's manual clock, while
// layout, entrance and exit take real time and are therefore polled or waited for. Analytics and
// snack messages go to lists that init() empties.
class TstCallCommentToasts : public QObject
{
    Q_OBJECT
    QStringList m_analytics;
    // Messages that AppToast would have shown, collected by the presenter set in initTestCase.
    QStringList m_snacks;

    // The toasts of a feed of their own on the dark stage, 520 wide.
    struct Rig
    {
        // Members are destroyed in reverse order: the window with its cards goes first, then the
        // feed, then events and clock. Keep this order, as the cards work with the feed and the
        // clock.
        ManualClock clock;
        EventsController events;
        std::shared_ptr<CallChatFeed> feed;
        QWidget window;
        CallCommentToasts *toasts = nullptr;
        // How often the column ran its open action; tests use it to tell a tap from a swipe or a
        // long press.
        int opened = 0;

        Rig()
        {
            feed = std::make_shared<CallChatFeed>(
                kActor, [](const QString &) {}, [] { return kMe; },
                [](const CallComment &, const ZelReaction &) {}, [](const QString &) {}, clock,
                events);
            new ZelThemeScope(&window, ZelTheme::dark());
            // A plain widget does not paint a background of its own colour unless told to, so the
            // stage colour is put in the palette and auto fill is turned on below.
            QPalette page = window.palette();
            page.setColor(QPalette::Window, CallStage::background().q());
            window.setPalette(page);
            window.setAutoFillBackground(true);
            auto *column = new QVBoxLayout(&window);
            column->setContentsMargins(12, 8, 12, 8);
            toasts = new CallCommentToasts(
                feed, [this] { ++opened; }, clock);
            column->addWidget(toasts);
            // The stretch takes the spare height, so the toast column keeps its own height and can
            // be seen to shrink to 0.
            column->addStretch(1);
            // 544 less the two side margins of 12 leaves 520 for the cards, the width used for the
            // expected heights in cardsFollowTheFeed.
            window.resize(544, 400);
            window.show();
            // In a constructor a failed QVERIFY records the failure and returns from the
            // constructor alone; the test body still runs. It stands last so that nothing of the
            // set-up is skipped.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        ~Rig()
        {
            feed->dispose();
            // Deletes objects waiting in deleteLater now, while the feed, clock and window still
            // exist; otherwise they could outlive the rig and be destroyed during a later test.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        CallCommentToast *card(const QString &id) const { return toasts->toast(id); }
    };

    // A drag of a card by dy in steps, by mouse or by touch.
    static void swipe(CallCommentToast *card, int dy, bool touch = false)
    {
        // Starts at the card's centre, so the card must have its final size before this is called.
        const QPoint start(card->width() / 2, card->height() / 2);
        const int steps = 6;
        if (touch) {
            // Static, so one touch device is registered and shared by the touch rows instead of a
            // new one for each swipe.
            static QPointingDevice *device = QTest::createTouchDevice();
            QTest::touchEvent(card, device).press(0, start, card);
            // Each touchEvent() sequence is sent when its temporary dies at the end of the
            // statement, so every step arrives as a separate event. Multiplying before dividing
            // keeps the integer steps even: dy = -80 gives -13, -26, -40, -53, -66, -80, while i /
            // steps first would give 0 until the last step.
            for (int i = 1; i <= steps; ++i)
                QTest::touchEvent(card, device).move(0, start + QPoint(0, dy * i / steps), card);
            QTest::touchEvent(card, device).release(0, start + QPoint(0, dy), card);
            return;
        }
        QTest::mousePress(card, Qt::LeftButton, {}, start);
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(card, start + QPoint(0, dy * i / steps));
        QTest::mouseRelease(card, Qt::LeftButton, {}, start + QPoint(0, dy));
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        // The presenter captures this test object, so cleanupTestCase has to take it out again
        // before the object is gone.
        AppToast::setPresenter([this](QWidget *, const QString &message) { m_snacks << message; });
    }
    void init()
    {
        m_analytics.clear();
        m_snacks.clear();
        // Also set here because a failed check in typingDots returns before that test's own reset,
        // and the setting is shared by the whole process.
        ZelPlatformSettings::instance().setDisableAnimations(false);
    }
    void cleanupTestCase() { AppToast::setPresenter({}); }

    // One card per toast in the feed's order, keyed "d:" and the id; the
    // column grows to hold them and takes no height once they are gone.
    void cardsFollowTheFeed()
    {
        Rig rig;
        QCOMPARE(rig.toasts->height(), 0);
        rig.feed->add(comment(QStringLiteral("r1"), 2, QStringLiteral("first")));
        rig.feed->add(comment(QStringLiteral("r2"), 3, QStringLiteral("second")));
        QCOMPARE(ids(rig.toasts->toasts()), (QStringList{"r1", "r2"}));
        QVERIFY(rig.toasts->findChild<CallCommentToast *>(QStringLiteral("d:r1")));
        // Two card heights and one gap: the spacing lies between cards, with none above the first
        // or below the last.
        const int two = rig.card(QStringLiteral("r1"))->heightForWidth(520) +
                        CallCommentToasts::kSpacing +
                        rig.card(QStringLiteral("r2"))->heightForWidth(520);
        QTRY_COMPARE(rig.toasts->height(), two);
        rig.feed->add(comment(QStringLiteral("r3"), 4, QStringLiteral("third")));
        // The third comment pushes out the oldest, so two cards remain and the newest is at the
        // bottom.
        QCOMPARE(ids(rig.toasts->toasts()), (QStringList{"r2", "r3"}));
        // The cards stack from the top, 8 apart.
        QTRY_COMPARE(rig.card(QStringLiteral("r3"))->y(),
                     rig.card(QStringLiteral("r2"))->height() + CallCommentToasts::kSpacing);
    }

    void noHeightWithoutToasts_data()
    {
        QTest::addColumn<bool>("mute");
        QTest::addRow("muted") << true;
        QTest::addRow("chat open") << false;
    }
    void noHeightWithoutToasts()
    {
        QFETCH(bool, mute);
        Rig rig;
        rig.feed->add(comment(QStringLiteral("r1"), 2, QStringLiteral("first")));
        // Waits until the column really has height; otherwise the final check for 0 could pass
        // without anything having collapsed.
        QTRY_VERIFY(rig.toasts->height() > 0);
        if (mute)
            rig.feed->mute();
        else
            rig.feed->chatOpened();
        rig.feed->add(comment(QStringLiteral("r2"), 2, QStringLiteral("second")));
        QVERIFY(rig.toasts->toasts().isEmpty());
        // The target drops to 0 at once, while the actual height may take some time to follow and
        // is polled.
        QCOMPARE(rig.toasts->targetHeight(), 0);
        QTRY_COMPARE(rig.toasts->height(), 0);
    }

    void swipes_data()
    {
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("touch");
        QTest::addColumn<bool>("removed");
        QTest::addRow("mouse up") << -80 << false << true;
        QTest::addRow("touch up") << -80 << true << true;
        QTest::addRow("mouse down") << 80 << false << false;
        QTest::addRow("touch down") << 80 << true << false;
        // 12 pixels is upwards but too short to count as a dismissal, so the card has to spring
        // back.
        QTest::addRow("mouse up a little") << -12 << false << false;
    }
    // Swiping a card up removes it and leaves the others; down does nothing.
    void swipes()
    {
        QFETCH(int, dy);
        QFETCH(bool, touch);
        QFETCH(bool, removed);
        Rig rig;
        rig.feed->add(comment(QStringLiteral("r1"), 2, QStringLiteral("first")));
        rig.feed->add(comment(QStringLiteral("r2"), 3, QStringLiteral("second")));
        // The dismissed card is deleted during the test. QPointer turns null when that happens,
        // which the check after the swipe relies on; a raw pointer would dangle.
        QPointer<CallCommentToast> card = rig.card(QStringLiteral("r1"));
        // The swipe computes its start from the card's size, so the layout has to settle first.
        QTRY_COMPARE(card->height(), card->heightForWidth(card->width()));
        swipe(card, dy, touch);
        if (removed) {
            QTRY_COMPARE(ids(rig.toasts->toasts()), QStringList{QStringLiteral("r2")});
            QCOMPARE(rig.feed->toasts().size(), 1);
            QCOMPARE(rig.feed->toasts().first().id, QStringLiteral("r2"));
            QVERIFY(
                m_analytics.contains(QStringLiteral("capture call_comment_action action=dismiss")));
            QTRY_VERIFY(!card);
        } else {
            // That nothing happens cannot be polled for, so the test waits twice the exit time,
            // long enough for a wrongly started exit to remove the card.
            QTest::qWait(CallCommentToast::kExitMs * 2);
            QCOMPARE(ids(rig.toasts->toasts()), (QStringList{"r1", "r2"}));
            QCOMPARE(rig.feed->toasts().size(), 2);
            QTRY_COMPARE(card->dragOffset(), 0.0);
            QVERIFY(m_analytics.filter(QStringLiteral("call_comment_action")).isEmpty());
        }
        // A swipe is no tap.
        QCOMPARE(rig.opened, 0);
    }

    // A tap reports "open" and runs the action; the card stays.
    void tapOpens()
    {
        Rig rig;
        rig.feed->add(comment(QStringLiteral("r1"), 2, QStringLiteral("first")));
        // The click is over at once and the manual clock does not move, so the long press cannot
        // fire in between.
        QTest::mouseClick(rig.card(QStringLiteral("r1")), Qt::LeftButton);
        QCOMPARE(rig.opened, 1);
        QVERIFY(m_analytics.contains(QStringLiteral("capture call_comment_action action=open")));
        QCOMPARE(rig.toasts->toasts().size(), 1);
    }

    // A press held for the platform's long-press time removes every toast,
    // says so once, and no toast comes back during the call.
    void longPressMutes()
    {
        Rig rig;
        rig.feed->add(comment(QStringLiteral("r1"), 2, QStringLiteral("first")));
        rig.feed->add(comment(QStringLiteral("r2"), 3, QStringLiteral("second")));
        CallCommentToast *card = rig.card(QStringLiteral("r2"));
        // Taken from the platform rather than fixed, as the value differs between systems. The
        // manual clock then tests the exact edge without real waiting: with 800 ms, nothing
        // happens at 799 and the mute comes at 800.
        const int hold = QGuiApplication::styleHints()->mousePressAndHoldInterval();
        QTest::mousePress(card, Qt::LeftButton);
        rig.clock.advance(hold - 1);
        QVERIFY(!rig.feed->muted());
        rig.clock.advance(1);
        QVERIFY(rig.feed->muted());
        QVERIFY(rig.toasts->toasts().isEmpty());
        QCOMPARE(m_snacks,
                 QStringList{QStringLiteral("Chat pop-ups are off until this call ends")});
        // Counts entries equal to the whole string, so a second report for the same press would
        // fail here.
        QCOMPARE(m_analytics.count(QStringLiteral("capture call_comments_muted")), 1);
        // Removed cards are destroyed here, so card must not be used below this line. The button
        // is never released, and the open action must still not have run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rig.feed->add(comment(QStringLiteral("r3"), 4, QStringLiteral("third")));
        QVERIFY(rig.toasts->toasts().isEmpty());
        QCOMPARE(rig.opened, 0);
    }

    // A press released before the long-press time is a tap, and the
    // long-press timer is gone with it.
    void shortPressIsATap()
    {
        Rig rig;
        rig.feed->add(comment(QStringLiteral("r1"), 2, QStringLiteral("first")));
        CallCommentToast *card = rig.card(QStringLiteral("r1"));
        // Other timers may already be pending for the toast, so the press is measured against this
        // number and not against 0.
        const int timers = rig.clock.pendingTimers();
        QTest::mousePress(card, Qt::LeftButton);
        QCOMPARE(rig.clock.pendingTimers(), timers + 1);
        // Must stay below the platform's hold time, or the press would turn into a long press.
        rig.clock.advance(100);
        QTest::mouseRelease(card, Qt::LeftButton);
        QCOMPARE(rig.clock.pendingTimers(), timers);
        QCOMPARE(rig.opened, 1);
        QVERIFY(!rig.feed->muted());
    }

    // Covers no line at all, the singular and the plural.
    void attachmentLine_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::addRow("none") << 0 << QString();
        QTest::addRow("one") << 1 << QStringLiteral("1 attachment");
        QTest::addRow("three") << 3 << QStringLiteral("3 attachments");
    }
    void attachmentLine()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        Rig rig;
        rig.feed->add(comment(QStringLiteral("r1"), 2, QStringLiteral("see files"), count));
        CallCommentToast *card = rig.card(QStringLiteral("r1"));
        // Without attachments the line's widget does not exist, so callers have to check
        // attachments() for null.
        QCOMPARE(bool(card->attachments()), count > 0);
        QCOMPARE(card->attachmentText(), text);
    }

    // No text: the nick row and the attachment line only.
    void emptyPreview()
    {
        Rig rig;
        rig.feed->add(comment(QStringLiteral("r1"), 2, QString(), 1));
        CallCommentToast *card = rig.card(QStringLiteral("r1"));
        // An empty text gives no preview widget at all, rather than an empty one that would still
        // take room in the card.
        QVERIFY(!card->preview());
        QCOMPARE(card->nick()->text(), QStringLiteral("Chiara Rossi"));
        QCOMPARE(card->attachmentText(), QStringLiteral("1 attachment"));
        QVERIFY(!card->mentionPill());
    }

    // Just a positive avatar id leads to a picture; 0 and negative ids both mean there is none.
    void avatarPicture_data()
    {
        QTest::addColumn<qint64>("saId");
        QTest::addColumn<bool>("picture");
        QTest::addRow("no avatar id") << qint64(0) << false;
        QTest::addRow("negative") << qint64(-1) << false;
        QTest::addRow("an avatar") << qint64(41) << true;
    }
    void avatarPicture()
    {
        QFETCH(qint64, saId);
        QFETCH(bool, picture);
        Rig rig;
        rig.feed->add(comment(QStringLiteral("r1"), 2, QStringLiteral("hi"), 0, saId));
        TranscriptAvatar *avatar = rig.card(QStringLiteral("r1"))->avatar();
        QCOMPARE(avatar->hasPicture(), picture);
        // The size is the same with and without a picture, so the text beside it does not shift.
        QCOMPARE(avatar->size(), QSize(32, 32));
    }

    // A mention: the pill and the accent ring; the preview is two lines at most.
    void mentionAndClampedPreview()
    {
        Rig rig;
        // 80 times 5 characters make 400, far more than two lines can hold at this width, so the
        // preview has to be cut.
        const QString words = QStringLiteral("word ").repeated(80);
        rig.feed->add(comment(QStringLiteral("r1"), 2, QStringLiteral("[user=7]Me[/user] ") + words,
                              0, 0, QStringLiteral("Bruno Keller")));
        CallCommentToast *card = rig.card(QStringLiteral("r1"));
        QVERIFY(card->mentionPill());
        QVERIFY(card->findChild<QWidget *>(QStringLiteral("callCommentMentionRing")));
        // The line breaks depend on the width, so the lines are read only once the layout has
        // given the preview a real one.
        QTRY_VERIFY(card->preview()->width() > 100);
        const QStringList lines = card->preview()->shownLines();
        QCOMPARE(lines.size(), 2);
        // U+2026 is the ellipsis; on the last shown line it tells the reader that text was cut.
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QVERIFY(card->accessibleName().contains(QStringLiteral("mentioned you")));
        QCOMPARE(card->accessibleDescription(), QStringLiteral("Open the chat"));
    }

    // The cycle is split in thirds, and the whole part of 3t is the lit dot: 0.3 gives 0.9 and dot
    // 0, 0.34 gives 1.02 and dot 1, 0.999 gives 2.997 and still dot 2.
    void dotOpacity_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<int>("lit");
        QTest::addRow("start") << 0.0 << 0;
        QTest::addRow("first third") << 0.3 << 0;
        QTest::addRow("second third") << 0.34 << 1;
        QTest::addRow("last third") << 0.7 << 2;
        QTest::addRow("end") << 0.999 << 2;
    }
    void dotOpacity()
    {
        QFETCH(double, t);
        QFETCH(int, lit);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(TypingDots::dotOpacity(i, t), i == lit ? 1.0 : 0.35);
    }

    // Under reduced motion the dots stand still with the first lit; else they run.
    void typingDots_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addRow("animations") << false;
        QTest::addRow("reduced motion") << true;
    }
    void typingDots()
    {
        QFETCH(bool, reduced);
        // Set before the dots are created, so they see the choice from their start.
        ZelPlatformSettings::instance().setDisableAnimations(reduced);
        QWidget window;
        new ZelThemeScope(&window, ZelTheme::dark());
        auto *dots = new TypingDots(&window);
        window.resize(40, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(dots->size(), QSize(26, 6));
        QCOMPARE(dots->accessibleName(), QStringLiteral("Speaking…"));
        QCOMPARE(dots->pulse()->isRunning(), !reduced);
        if (reduced) {
            // Real time passes here, so a pulse that was running after all would have moved the
            // phase away from 0.
            QTest::qWait(450);
            QCOMPARE(dots->phase(), 0.0);
            const QImage image = dots->grab().toImage();
            // A lit dot stands further from the page (the gap between dots).
            const int page = QColor(image.pixel(8, 3)).lightness();
            const auto contrast = [&](int x) {
                // The absolute difference makes the check work whether the dots are lighter or
                // darker than the page.
                return std::abs(QColor(image.pixel(x, 3)).lightness() - page);
            };
            const int first = contrast(3);
            const int second = contrast(13);
            const int third = contrast(23);
            QCOMPARE(second, third);
            QVERIFY2(first > second, qPrintable(QStringLiteral("%1 %2").arg(first).arg(second)));
        }
        ZelPlatformSettings::instance().setDisableAnimations(false);
    }

    // Two toasts over the stage, one mentioning the user with files.
    void picture()
    {
        Rig rig;
        rig.feed->add(comment(QStringLiteral("r1"), 2,
                              QStringLiteral("Can everyone see the [b]roadmap[/b] slide?"), 0, 0,
                              QStringLiteral("Bruno Keller")));
        rig.feed->add(comment(QStringLiteral("r2"), 3,
                              QStringLiteral("[user=7]Alice[/user] the numbers for Q3 are in "
                                             "the sheet, please check before we decide"),
                              3, 0, QStringLiteral("Chiara Rossi")));
        QTRY_COMPARE(rig.toasts->height(), rig.toasts->targetHeight());
        // Lets the entrance finish, with 50 ms to spare, so the picture does not catch the cards
        // halfway in.
        QTest::qWait(CallCommentToast::kEntranceMs + 50);
        // Every card gets the height its width needs.
        for (CallCommentToast *card : rig.toasts->toasts())
            QCOMPARE(card->height(), card->heightForWidth(card->width()));
        const QImage shot = rig.window.grab().toImage();
        // Checks that the file could be written; the image itself is not compared with anything
        // and is there to be looked at.
        QVERIFY(shot.save(shotPath(QStringLiteral("call_comment_toasts.png"))));
    }
};

QTEST_MAIN(TstCallCommentToasts)
#include "tst_call_comment_toasts.moc"
