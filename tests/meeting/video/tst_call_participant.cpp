// Participant tiles offscreen, with real clicks: reactions and fireworks, the
// raised hand, the name plate's marks, the speaking frame, avatars, the
// thermal level, the zoom of a double click and the full-screen action.
#include "core/analytics/call/thermal_call_policy.h"
#include "core/analytics/zel_analytics.h"
#include "core/callkit/engine/call_kit.h"
#include "core/ui/firework_service.h"
#include "models/participant_metadata.h"
#include "screens/meeting/video/call_avatars.h"
#include "screens/meeting/video/call_name_plate.h"
#include "screens/meeting/video/call_participant.h"
#include "screens/meeting/video/call_tile.h"
#include "screens/meeting/video/call_tile_parts.h"
#include "screens/meeting/video/interactive_viewer_tap.h"
#include "screens/meeting/video/video_track_widget.h"
#include "widgets/video/video_renderer_view.h"

#include "call_kit_rig.h"
#include "fake_analytics_client.h"
#include "fake_room.h"

#include <QCoro/QCoroTask>
#include <QPainter>
#include <QWheelEvent>
#include <QtTest>

using namespace zel;

namespace {

// Puts participant tiles over a fake room and checks what they show as the participant behind them
// changes. A test usually adds a person with remote(), wraps it with tileOf(), then alters
// metadata, speaking, tracks or the thermal level and reads the tile back. Animations run on one
// manual clock, so their midpoints can be checked exactly. The firework service and the thermal
// level are shared by the whole process, so cleanup() returns both to rest between tests. Tiles
// are locals of the test bodies and are gone before cleanup() resets the room they draw from.
const QString kHand = QStringLiteral("\u270B");
const QString kClap = QStringLiteral("\U0001F44F");
// Two code points, the heart and the variation selector U+FE0F. Emoji are compared as whole
// strings, so a heart without the selector would not match.
const QString kHeart = QStringLiteral("\u2764\uFE0F");

// Builds the metadata text a participant would carry. Reactions get rising times from 1000, so the
// last one in the list is the latest: {kHeart, kClap} puts the heart at 1000 and the clap at 1001.
QString metadataWith(const QStringList &reactions, bool hand = false)
{
    ParticipantMetadata m;
    qint64 at = 1000;
    for (const QString &emoji : reactions)
        m.reactions.addGlobalReaction(emoji, at++);
    m.reactions.raisedHand = hand;
    return QString::fromStdString(m.toJson().dump());
}

// Runs the event loop until the task has finished and drops its result, so a test can call
// coroutines in sequence.
template <class T> void wait(QCoro::Task<T> task)
{
    QCoro::waitFor(std::move(task));
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row. The members below outlive the single tests, so whatever they keep must be cleared
// or allowed for.
class TestCallParticipant : public QObject
{
    Q_OBJECT

    QStringList m_analytics;
    // Never set back between tests, so tests advance it only by relative amounts. Tiles and the
    // firework service refer to this one object, which is why it is a member and not a local.
    ManualClock m_clock;
    // Made afresh for each test. The raw participant pointers the tests use come from it and are
    // not to be used after cleanup().
    std::unique_ptr<FakeRoom> m_room;

    // Adds a standard remote participant and then applies the name, so a tile made afterwards
    // finds the name already there.
    RemoteParticipant *remote(const QString &identity, const QString &name,
                              const RoomAttributes &attributes = {})
    {
        RemoteParticipant *p = m_room->addRemote(identity, ParticipantKind::Standard, attributes);
        p->applyName(name);
        return p;
    }

    // A tile as the grid shows it, 400 x 300 in a window of its own.
    std::unique_ptr<CallParticipant> tileOf(Participant *p, CallParticipant::Options options = {},
                                            CallKit *kit = nullptr)
    {
        // The kit is null unless a test passes one; only the full-screen test needs it.
        auto tile = std::make_unique<CallParticipant>(kit, p, options, m_clock);
        // Later numbers depend on this size: the clamped avatar size and the zoomed geometry of
        // 1600 x 1200.
        tile->resize(400, 300);
        tile->show();
        return tile;
    }

private Q_SLOTS:
    // Runs once before the tests. The fake client goes in before analytics is initialised, and it
    // writes its records into m_analytics, which therefore has to live as long as the suite.
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        // The service is shared by the process, so it is given the clock once here rather than per
        // test.
        FireworkService::instance().setClock(&m_clock);
    }

    // The room is connected first because the local participant is then expected to exist. If the
    // check fails, Qt Test skips the test function itself.
    void init()
    {
        m_room = std::make_unique<FakeRoom>();
        wait(m_room->connect(QStringLiteral("wss://rooms.example.test"), QStringLiteral("t"), {}));
        QVERIFY(m_room->localParticipant());
    }

    // Also runs after a failed test, so a test that stops early cannot leave fireworks running or
    // remote cameras hidden for the next one. Pending events are handled while the room still
    // exists; only then is it destroyed.
    void cleanup()
    {
        FireworkService::instance().end();
        ThermalCallPolicy::level().setValue(ThermalCallLevel::normal);
        QCoreApplication::processEvents();
        m_room.reset();
    }

    // Walks one tile through a series of metadata changes. The fireworks are ended between the
    // steps, so that a later isRunning() can only come from the change just made.
    void fireworksFollowNewReactions()
    {
        RemoteParticipant *p = remote("r1", "Ada Lovelace");
        p->applyMetadata(metadataWith({kClap}));
        auto tile = tileOf(p);
        // Not before the first frame.
        QVERIFY(!FireworkService::instance().isRunning());
        // The metadata was there before the tile, yet the reaction is not taken up in the
        // constructor or in show(). It appears once the event loop has run, hence the waiting
        // check that follows.
        QCOMPARE(tile->emoji(), std::optional<QString>());
        QTRY_VERIFY(FireworkService::instance().isRunning());
        QCOMPARE(FireworkService::instance().particles().first().emoji, kClap);
        QCOMPARE(tile->emoji(), std::optional<QString>(kClap));
        // The order reads from top to bottom: the reaction sits above the name plate.
        QCOMPARE(tile->statusOrder(), (QStringList{kClap, "plate"}));
        FireworkService::instance().end();

        // The same latest emoji: no fireworks.
        p->applyMetadata(metadataWith({kHeart, kClap}));
        // The heart is new to the list but older than the clap, 1000 against 1001. Only a change
        // of the latest emoji counts, so nothing starts.
        QVERIFY(!FireworkService::instance().isRunning());
        QCOMPARE(tile->emoji(), std::optional<QString>(kClap));

        // A new one: fireworks again.
        p->applyMetadata(metadataWith({kClap, kHeart}));
        // No event loop runs between the change and this check: once the first frame is past, a
        // tile handles new metadata within applyMetadata().
        QVERIFY(FireworkService::instance().isRunning());
        QCOMPARE(FireworkService::instance().particles().first().emoji, kHeart);
        QCOMPARE(tile->emoji(), std::optional<QString>(kHeart));
        FireworkService::instance().end();

        // None: the emoji goes, without fireworks; so does bad metadata.
        p->applyMetadata(metadataWith({}));
        QVERIFY(!FireworkService::instance().isRunning());
        // The emoji is empty again, not left at the last reaction, and the plate is the only
        // status part remaining.
        QCOMPARE(tile->emoji(), std::optional<QString>());
        QCOMPARE(tile->statusOrder(), QStringList{"plate"});
        p->applyMetadata(QStringLiteral("{not json"));
        // Text that cannot be parsed acts like metadata without reactions or a raised hand.
        QCOMPARE(tile->emoji(), std::optional<QString>());
        QVERIFY(!tile->handRaised());
    }

    // Shows one participant in a grid tile and a spotlight tile at once, so both react to the same
    // metadata and differ only through their options.
    void raisedHandAboveThePlateInTheGridBelowInSpotlight()
    {
        RemoteParticipant *p = remote("r1", "Ada Lovelace");
        p->applyMetadata(metadataWith({kClap}, true));
        auto grid = tileOf(p);
        CallParticipant::Options spot;
        spot.spotlight = true;
        auto spotlight = tileOf(p, spot);
        // Like the reaction, the hand appears only after the first frame, so both tiles are waited
        // for.
        QTRY_VERIFY(grid->handRaised() && spotlight->handRaised());
        QCOMPARE(grid->statusOrder(), (QStringList{kHand, kClap, "plate"}));
        QVERIFY(grid->tile()->bottomColumn());
        QVERIFY(!grid->tile()->topColumn());
        // The spotlight order is the grid order reversed: the plate comes first, and the hand is
        // furthest from it.
        QCOMPARE(spotlight->statusOrder(), (QStringList{"plate", kClap, kHand}));
        QVERIFY(spotlight->tile()->topColumn());
        QVERIFY(!spotlight->tile()->rounded());
        QVERIFY(grid->tile()->rounded());
        // Drawn in that order: the hand's top above the plate's.
        QWidget *hand = grid->findChild<QWidget *>(QStringLiteral("callTileHand"));
        // Both positions are mapped into the tile, because the two widgets may have different
        // parents and their own coordinates could not be compared.
        QVERIFY(hand->mapTo(grid.get(), QPoint()).y() <
                grid->namePlate()->mapTo(grid.get(), QPoint()).y());
        p->applyMetadata(metadataWith({}, false));
        QVERIFY(!grid->handRaised());
        // findChild() finds hidden widgets too, so this shows that the hand was removed from the
        // tile and not just hidden.
        QVERIFY(!grid->findChild<QWidget *>(QStringLiteral("callTileHand")));
    }

    // A tile given another person (the spotlight moving) shows that person's
    // hand and reaction at once, with fireworks for the reaction as a new
    // tile would; the same person's new record plays no fireworks again.
    void aTileGivenAnotherPersonShowsTheirs()
    {
        RemoteParticipant *first = remote("r1", "Ada Lovelace");
        first->applyMetadata(metadataWith({kClap}, true));
        RemoteParticipant *second = remote("r2", "Grace Hopper");
        second->applyMetadata(metadataWith({kHeart}, false));
        CallParticipant::Options spot;
        spot.spotlight = true;
        auto tile = tileOf(first, spot);
        QTRY_VERIFY(tile->handRaised());
        QCOMPARE(tile->emoji(), std::optional<QString>(kClap));
        // Ends the first person's fireworks, so the ones checked after update() must belong to the
        // second person.
        FireworkService::instance().end();

        // The tile has had its first frame by now, so the new person's state shows without another
        // turn of the event loop.
        tile->update(second, spot);
        QCOMPARE(tile->participant(), second);
        QVERIFY(!tile->handRaised());
        QCOMPARE(tile->emoji(), std::optional<QString>(kHeart));
        QCOMPARE(tile->statusOrder(), (QStringList{"plate", kHeart}));
        QCOMPARE(tile->namePlate()->shownTitle(), QStringLiteral("Grace Hopper"));
        QVERIFY(FireworkService::instance().isRunning());
        QCOMPARE(FireworkService::instance().particles().first().emoji, kHeart);
        FireworkService::instance().end();

        // The first person's later changes stay with the first person.
        first->applyMetadata(metadataWith({kHeart, kClap}, false));
        // The first person's latest reaction is the clap. A tile still listening to them would
        // show it in place of the heart.
        QCOMPARE(tile->emoji(), std::optional<QString>(kHeart));
        QVERIFY(!FireworkService::instance().isRunning());

        // The same person again on a new record (a rejoin): same reaction,
        // no fireworks; the record's hand shows.
        FakeRoom again;
        wait(again.connect(QStringLiteral("wss://rooms.example.test"), QStringLiteral("t"), {}));
        // The same identity r2, but another object from a second room. The tile has to recognise
        // the person by something other than the pointer, or the heart would count as new.
        RemoteParticipant *rejoined = again.addRemote("r2");
        rejoined->applyName(QStringLiteral("Grace Hopper"));
        rejoined->applyMetadata(metadataWith({kHeart}, true));
        tile->update(rejoined, spot);
        QCOMPARE(tile->emoji(), std::optional<QString>(kHeart));
        QVERIFY(tile->handRaised());
        QVERIFY(!FireworkService::instance().isRunning());
        // The second room is declared after the tile and so would be destroyed first, while the
        // tile still shows its participant. Resetting the tile here reverses that order.
        tile.reset();
    }

    // Covers what the local option changes: no action button, and a title that ends in \"(you)\".
    // The checks run without waiting, so these parts are in place as soon as the tile is made.
    void localTileHasNoActionAndSaysYou()
    {
        LocalParticipant *me = m_room->localParticipant();
        me->applyName(QStringLiteral("Mara Vogel"));
        CallParticipant::Options options;
        options.local = true;
        options.agendaNumber = 2;
        auto tile = tileOf(me, options);
        QVERIFY(!tile->tile()->action());
        QCOMPARE(tile->namePlate()->shownTitle(), QStringLiteral("Mara Vogel (you)"));
        // The cast gives null for a missing badge and for one of another type, so the next check
        // covers both.
        auto *badge = qobject_cast<AgendaNumberBadge *>(tile->tile()->badge());
        QVERIFY(badge);
        QCOMPARE(badge->number(), 2);
        QCOMPARE(badge->accessibleName(), QStringLiteral("Queue position 2"));

        // A remote grid tile has the full-screen action.
        auto other = tileOf(remote("r1", "Ada"));
        auto *action = qobject_cast<CallTileAction *>(other->tile()->action());
        QVERIFY(action);
        QCOMPARE(action->toolTip(), QStringLiteral("Full screen"));
        QVERIFY(action->icon().endsWith(QStringLiteral("interface__screen_full.svg")));
        QCOMPARE(other->namePlate()->shownTitle(), QStringLiteral("Ada"));
    }

    // The participant is given every reason for marks: speaking, a poor connection, no microphone
    // track and a queue number. The share tile must still show none, while a camera tile of the
    // same person does.
    void screenShareTileIsPlain()
    {
        RemoteParticipant *p = remote("r1", "Ada");
        m_room->publishRemote("r1", "TR_share", TrackSource::ScreenShare);
        p->setSpeaking(true, 0.8);
        p->applyConnectionQuality(ConnectionQuality::Poor);
        CallParticipant::Options options;
        options.screenShare = true;
        // Set on purpose although a share tile shows no badge; the check below relies on it.
        options.agendaNumber = 4;
        auto tile = tileOf(p, options);
        QCOMPARE(tile->namePlate()->shownTitle(), QStringLiteral("Ada is presenting"));
        QVERIFY(!tile->tile()->badge());
        QVERIFY(!tile->namePlate()->tappable());
        QVERIFY(!tile->findChild<QWidget *>(QStringLiteral("call_device_icon")));
        QVERIFY(!tile->findChild<QWidget *>(QStringLiteral("call_info_hint")));
        QVERIFY(!tile->findChild<QWidget *>(QStringLiteral("call_microphone_off")));
        QVERIFY(!tile->tile()->highlight());
        QVERIFY(tile->video()->hasVideo());
        // The share tile picks the share publication by its source.
        QCOMPARE(tile->video()->publicationSid(), QStringLiteral("TR_share"));

        // Its camera tile has the marks.
        auto camera = tileOf(p);
        QCOMPARE(camera->namePlate()->shownTitle(), QStringLiteral("Ada"));
        // No microphone was ever published for this participant, and that counts as off.
        QCOMPARE(
            camera->findChild<QWidget *>(QStringLiteral("call_microphone_off"))->accessibleName(),
            QStringLiteral("Microphone off"));
        // The label joins the name and the marks in a fixed order. It leaves speaking out here,
        // although the frame is highlighted.
        QCOMPARE(camera->namePlate()->semanticsLabel(),
                 QStringLiteral("Ada, Microphone off, Poor connection"));
        QVERIFY(camera->findChild<QWidget *>(QStringLiteral("call_info_hint")));
        QVERIFY(camera->namePlate()->tappable());
        QVERIFY(camera->tile()->highlight());
    }

    void speakingAndConnectionMarks()
    {
        RemoteParticipant *p = remote("r1", "Ada");
        // With a microphone published, the microphone mark stays away and the labels below hold
        // only the marks under test.
        m_room->publishRemote("r1", "TR_mic", TrackSource::Microphone);
        p->setSpeaking(true, 0.8);
        auto tile = tileOf(p);
        QVERIFY(tile->tile()->highlight());
        QVERIFY(tile->namePlate()->showsLevel());
        QVERIFY(!tile->namePlate()->showsQuality());
        QVERIFY(tile->namePlate()->semanticsLabel().contains(QStringLiteral("Speaking")));
        // A tile made while the person is speaking starts at the full 3 px; there is no animation
        // up from the hairline.
        QCOMPARE(tile->tile()->frameWidth(), 3.0);

        // Quiet on a poor connection: the orange network mark instead.
        p->setSpeaking(false, 0);
        p->applyConnectionQuality(ConnectionQuality::Poor);
        // Waits, since the tile may take up the end of speaking only on a later turn of the event
        // loop.
        QTRY_VERIFY(!tile->tile()->highlight());
        QVERIFY(!tile->namePlate()->showsLevel());
        QVERIFY(tile->namePlate()->showsQuality());
        auto *mark = tile->findChild<CallTileIcon *>(QStringLiteral("call_quality_badge"));
        QVERIFY(mark);
        QCOMPARE(mark->color(), CallTileColors::poorConnection());
        QCOMPARE(tile->namePlate()->semanticsLabel(), QStringLiteral("Ada, Poor connection"));
        // The frame moves back to the hairline over 200 ms.
        QCOMPARE(tile->tile()->frameWidth(), 3.0);
        // Halfway through the 200 ms, so the width lies strictly between both ends. Another 110 ms
        // makes 210 and passes the end.
        m_clock.advance(100);
        QVERIFY(tile->tile()->frameWidth() > 1.0 && tile->tile()->frameWidth() < 3.0);
        m_clock.advance(110);
        QCOMPARE(tile->tile()->frameWidth(), 1.0);

        p->applyConnectionQuality(ConnectionQuality::Lost);
        // The mark is looked up again on each try, so the check also holds if the tile replaces
        // the widget when the quality changes.
        QTRY_COMPARE(tile->findChild<CallTileIcon *>(QStringLiteral("call_quality_badge"))->color(),
                     CallTileColors::lostConnection());
    }

    // The frame drawn from its small patch looks exactly like the whole
    // outline stroked at once: idle, speaking, halfway between, and square.
    void framePatchMatchesTheOutline_data()
    {
        // The rows cover both end widths, a width in between, rounded and square corners, and odd
        // and small sizes. Zero for advanceMs means that no animation is started.
        QTest::addColumn<bool>("highlight");
        QTest::addColumn<bool>("rounded");
        QTest::addColumn<int>("advanceMs");
        QTest::addColumn<QSize>("size");
        QTest::newRow("idle hairline") << false << true << 0 << QSize(320, 180);
        QTest::newRow("speaking") << true << true << 0 << QSize(301, 170);
        QTest::newRow("moving") << true << true << 90 << QSize(320, 180);
        QTest::newRow("square") << true << false << 0 << QSize(200, 120);
        QTest::newRow("smaller than the patch") << true << true << 0 << QSize(40, 30);
    }

    // Renders the tile's frame widget into one image, strokes the same outline into another and
    // compares them pixel by pixel, without any tolerance.
    void framePatchMatchesTheOutline()
    {
        QFETCH(bool, highlight);
        QFETCH(bool, rounded);
        QFETCH(int, advanceMs);
        QFETCH(QSize, size);
        CallTile::Parts parts;
        parts.highlight = highlight;
        parts.rounded = rounded;
        parts.clock = &m_clock;
        CallTile tile(parts);
        tile.resize(size);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        // For the moving row the animation starts from 0 and runs for 90 ms, which leaves the
        // frame at a width between the two ends.
        if (advanceMs) {
            tile.animateFrameFrom(0);
            m_clock.advance(advanceMs);
        }
        auto *frame = tile.findChild<QWidget *>(QStringLiteral("callTileFrame"));
        QVERIFY(frame);
        QCOMPARE(frame->size(), size);
        const double w = tile.frameWidth();
        // Makes sure the row really tests a fractional width; a whole one would only repeat the
        // easier cases.
        if (advanceMs)
            QVERIFY(w > 1.0 && w < 3.0 && w != std::floor(w));
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        // Empty flags leave out the window background and the children, which render() would draw
        // by default. Only the frame's own painting reaches the image.
        frame->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
        QImage stroked(size, QImage::Format_ARGB32_Premultiplied);
        stroked.fill(Qt::transparent);
        {
            // The block ends the painter before the pixels are read.
            QPainter p(&stroked);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(tile.frameColor(), w));
            // A pen is centred on its path, so the path is inset by half the width to keep the
            // stroke inside the widget. The radius shrinks by the same amount, 1.5 for a 3 px
            // frame, so that the outer edge keeps kRadius.
            const double radius = rounded ? std::max(0.0, CallTile::kRadius - w / 2) : 0;
            p.drawRoundedRect(
                QRectF(QPointF(0, 0), QSizeF(size)).adjusted(w / 2, w / 2, -w / 2, -w / 2), radius,
                radius);
        }
        // Counts the differing pixels rather than stopping at the first, so a failure shows how
        // far apart the images are.
        int differing = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                differing += drawn.pixel(x, y) != stroked.pixel(x, y);
        QCOMPARE(differing, 0);
    }

    // Follows one participant from video to initials and back to video, with a second one whose
    // attributes hold a picture address.
    void videoOrAvatar()
    {
        RemoteParticipant *p = remote("r1", "Ada Lovelace");
        auto pub = m_room->publishRemote("r1", "TR_cam", TrackSource::Camera);
        auto tile = tileOf(p);
        QVERIFY(tile->video()->hasVideo());
        QVERIFY(tile->tile()->hasVideo());
        QCOMPARE(tile->video()->renderer()->fit(), VideoFit::Cover);

        pub->applyMuted(true);
        // The test announces the change itself after muting the publication, and the tile has
        // switched to the avatar when the signal returns.
        Q_EMIT p->changed();
        QVERIFY(!tile->video()->hasVideo());
        QVERIFY(!tile->tile()->hasVideo());
        auto *none = qobject_cast<NoVideoTrackWidget *>(tile->video()->avatar());
        QVERIFY(none);
        QCOMPARE(none->avatarAddress(), QString());
        // The avatar inside the placeholder appears later than the placeholder, so it is waited
        // for.
        QTRY_VERIFY(none->placeholder()->avatar());
        auto *initials = qobject_cast<CallInitialsAvatar *>(none->placeholder()->avatar());
        QVERIFY(initials);
        QCOMPARE(initials->name(), QStringLiteral("Ada Lovelace"));
        // 0.36 of the shorter side (300 - 40), within 28 ... 72.
        QCOMPARE(initials->avatarSize(), 72.0);
        // The function takes its size as given: 0.36 * 60 = 21.6 is raised to 28, and 0.36 * 150 =
        // 54 lies within the limits. For the tile above, 0.36 * 260 = 93.6 is cut to 72.
        QCOMPARE(CallAvatarPlaceholder::avatarSizeFor(QSize(100, 60)), 28.0);
        QCOMPARE(CallAvatarPlaceholder::avatarSizeFor(QSize(200, 150)), 54.0);

        // A picture when the participant has one.
        RemoteParticipant *q =
            remote("r2", "Bruno",
                   {{QStringLiteral("userAvatar"), QStringLiteral("https://a.test/b.png")}});
        auto pictured = tileOf(q);
        auto *none2 = qobject_cast<NoVideoTrackWidget *>(pictured->video()->avatar());
        QCOMPARE(none2->avatarAddress(), QStringLiteral("https://a.test/b.png"));
        QTRY_VERIFY(none2->placeholder()->avatar());
        // With a picture address the placeholder holds another kind of avatar than the initials.
        QVERIFY(!qobject_cast<CallInitialsAvatar *>(none2->placeholder()->avatar()));

        // In spotlight the picture is fitted whole.
        pub->applyMuted(false);
        CallParticipant::Options spot;
        spot.spotlight = true;
        auto spotlight = tileOf(p, spot);
        QCOMPARE(spotlight->video()->renderer()->fit(), VideoFit::Contain);
    }

    // Three tiles with video, a remote camera, a remote share and the local camera, see the same
    // level change. Only the remote camera may give way to an avatar.
    void reducedThermalLevelHidesRemoteCamerasOnly()
    {
        RemoteParticipant *p = remote("r1", "Ada");
        m_room->publishRemote("r1", "TR_cam", TrackSource::Camera);
        m_room->publishRemote("r1", "TR_share", TrackSource::ScreenShare);
        wait(m_room->localParticipant()->setCameraEnabled(true));
        auto camera = tileOf(p);
        CallParticipant::Options share;
        share.screenShare = true;
        auto screen = tileOf(p, share);
        CallParticipant::Options local;
        local.local = true;
        auto own = tileOf(m_room->localParticipant(), local);
        QVERIFY(camera->video()->hasVideo() && screen->video()->hasVideo() &&
                own->video()->hasVideo());

        // The level is observed by the tiles: they have changed when setValue() returns, and going
        // back to normal below restores the camera in the same way.
        ThermalCallPolicy::level().setValue(ThermalCallLevel::minimal);
        QVERIFY(!camera->video()->hasVideo());
        QVERIFY(camera->video()->avatar());
        QVERIFY(screen->video()->hasVideo());
        QVERIFY(own->video()->hasVideo());
        QVERIFY(!VideoTrackWidget::trackOf(p, false, ThermalCallLevel::minimal));
        // Asked without a level, the publication is there.
        QVERIFY(VideoTrackWidget::trackOf(p, false));

        ThermalCallPolicy::level().setValue(ThermalCallLevel::normal);
        QVERIFY(camera->video()->hasVideo());
    }

    // A track is returned only if the participant has a publication of the requested source that
    // is subscribed and not muted. The second argument asks for the screen share instead of the
    // camera.
    void trackOfTable()
    {
        RemoteParticipant *p = remote("r1", "Ada");
        QVERIFY(!VideoTrackWidget::trackOf(p, false));
        auto cam = m_room->publishRemote("r1", "TR_cam", TrackSource::Camera);
        QCOMPARE(VideoTrackWidget::trackOf(p, false), cam);
        QVERIFY(!VideoTrackWidget::trackOf(p, true));
        cam->applySubscribed(false);
        QVERIFY(!VideoTrackWidget::trackOf(p, false));
        // Subscribed again before muting, so that the mute alone explains the next empty result.
        cam->applySubscribed(true);
        cam->applyMuted(true);
        QVERIFY(!VideoTrackWidget::trackOf(p, false));
        // A null participant is accepted and gives no track.
        QVERIFY(!VideoTrackWidget::trackOf(nullptr, false));
    }

    void doubleClickZoomsAroundThePoint()
    {
        RemoteParticipant *p = remote("r1", "Ada");
        m_room->publishRemote("r1", "TR_cam", TrackSource::Camera);
        auto tile = tileOf(p);
        QVERIFY(QTest::qWaitForWindowExposed(tile.get()));
        InteractiveViewerTap *viewer = tile->video()->viewer();
        QVERIFY(viewer);
        // The viewer starts at the tile's corner, so click positions mean the same point in both.
        QCOMPARE(viewer->mapTo(tile.get(), QPoint()), QPoint(0, 0));
        QVERIFY(viewer->transform().isIdentity());

        QTest::mouseDClick(viewer, Qt::LeftButton, {}, QPoint(100, 50));
        QVERIFY(viewer->animating());
        // Half of the 300 ms animation; with the next 160 ms it is 310, just past the end.
        m_clock.advance(150);
        const double midScale = viewer->transform().m11();
        QVERIFY(midScale > 1 && midScale < 4);
        m_clock.advance(160);
        QVERIFY(!viewer->animating());
        // To keep a point fixed at scale 4 the offset is point * (1 - 4): 100 gives -300 and 50
        // gives -150.
        QCOMPARE(viewer->transform(), QTransform(4, 0, 0, 4, -300, -150));
        QCOMPARE(viewer->transform().map(QPointF(100, 50)), QPointF(100, 50));
        // The renderer widget itself is resized and moved: 400 x 300 becomes 1600 x 1200 at the
        // same offset.
        QCOMPARE(viewer->renderer()->geometry(), QRect(-300, -150, 1600, 1200));

        // A second double click anywhere goes back over 300 ms.
        QTest::mouseDClick(viewer, Qt::LeftButton, {}, QPoint(300, 200));
        // Still moving 290 ms into the way back; the next 20 ms pass the end.
        m_clock.advance(290);
        QVERIFY(!viewer->transform().isIdentity());
        m_clock.advance(20);
        QVERIFY(viewer->transform().isIdentity());
        QCOMPARE(viewer->renderer()->geometry(), viewer->rect());

        // The zoom stays with the tile across its rebuilds.
        QTest::mouseDClick(viewer, Qt::LeftButton, {}, QPoint(100, 50));
        m_clock.advance(400);
        // The quality change makes the tile rebuild its marks. The viewer must be the same object
        // afterwards, since it holds the zoom.
        p->applyConnectionQuality(ConnectionQuality::Poor);
        QCOMPARE(tile->video()->viewer(), viewer);
        QCOMPARE(viewer->transform(), QTransform(4, 0, 0, 4, -300, -150));
    }

    // Unlike the double click, the wheel zooms at once: the clock is never advanced in this test.
    void wheelZoomsUpToTenTimes()
    {
        RemoteParticipant *p = remote("r1", "Ada");
        m_room->publishRemote("r1", "TR_cam", TrackSource::Camera);
        auto tile = tileOf(p);
        InteractiveViewerTap *viewer = tile->video()->viewer();
        QVERIFY(viewer);
        // Sends the event straight to the viewer at the middle of the 400 x 300 tile. A delta of
        // 120 is one notch of an ordinary mouse wheel.
        auto wheel = [viewer](int delta) {
            const QPointF at(200, 150);
            QWheelEvent event(at, viewer->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewer, &event);
        };
        wheel(120);
        QVERIFY(viewer->transform().m11() > 1);
        // The point under the cursor stays.
        QCOMPARE(viewer->transform().map(QPointF(200, 150)), QPointF(200, 150));
        // More notches than needed, so the scale must stop exactly at the limit.
        for (int i = 0; i < 30; ++i)
            wheel(120);
        QCOMPARE(viewer->transform().m11(), InteractiveViewerTap::kMaxScale);
        // Zooming out stops at the original size, and the offset is gone as well, or the transform
        // would not be the identity.
        for (int i = 0; i < 40; ++i)
            wheel(-120);
        QVERIFY(viewer->transform().isIdentity());
    }

    // Uses a rig with its own kit and room in place of m_room, because the action changes the
    // kit's selected participant. The tiles are declared after the rig and so are destroyed before
    // it.
    void fullScreenActionReportsOnAndOff()
    {
        zeltest::CallKitRig rig;
        QVERIFY(rig.startMeeting());
        FakeRoom *room = rig.room();
        RemoteParticipant *p = room->addRemote(QStringLiteral("r1"));
        auto grid = tileOf(p, {}, rig.kit.get());
        auto *action = qobject_cast<CallTileAction *>(grid->tile()->action());
        QVERIFY(action);
        // Drops what was recorded while the meeting started, so the entry looked for below comes
        // from the click.
        m_analytics.clear();
        QTest::mouseClick(action, Qt::LeftButton);
        // The selection may follow the click later, so it is waited for.
        QTRY_COMPARE(rig.kit->selectedParticipant().identity, QStringLiteral("r1"));
        QVERIFY(!rig.kit->selectedParticipant().screenShare);
        QTRY_VERIFY(m_analytics.contains(
            QStringLiteral("capture ui_control screen=meeting,control=fullscreen,state=on")));

        CallParticipant::Options spot;
        spot.spotlight = true;
        // Made directly with the spotlight option; the grid tile stays alive beside it and does
        // not turn into one.
        auto spotlight = tileOf(p, spot, rig.kit.get());
        auto *exit = qobject_cast<CallTileAction *>(spotlight->tile()->action());
        QCOMPARE(exit->toolTip(), QStringLiteral("Exit full screen"));
        QVERIFY(exit->icon().endsWith(QStringLiteral("interface__screen_normal.svg")));
        QTest::mouseClick(exit, Qt::LeftButton);
        // Leaving full screen clears the selection altogether. The entry for state=on is still in
        // the list, so the check below looks for the one with state=off.
        QTRY_VERIFY(rig.kit->selectedParticipant().isNone());
        QTRY_VERIFY(m_analytics.contains(
            QStringLiteral("capture ui_control screen=meeting,control=fullscreen,state=off")));
    }
};

// The tiles are widgets and need the application object that this macro creates before it runs the
// tests.
QTEST_MAIN(TestCallParticipant)
#include "tst_call_participant.moc"
