// The video stage over a scripted engine: which tiles, in which order, with
// which keys; the compact grid and its cell aspect; the insets and the
// captions placement; spotlight with the self-view and the hand and reaction
// of whoever it shows; and the mini window's active speaker.
#include "core/callkit/engine/call_kit.h"
#include "models/participant_metadata.h"
#include "screens/meeting/video/active_speaker.h"
#include "screens/meeting/video/adaptive_call_grid.h"
#include "screens/meeting/video/buttons_bar.h"
#include "screens/meeting/video/call_participant.h"
#include "screens/meeting/video/call_tile.h"
#include "screens/meeting/video/call_widget.h"
#include "screens/meeting/video/video_track_widget.h"

#include "call_kit_rig.h"
#include "fake_room.h"
#include "screenshot_path.h"

#include <QCoro/QCoroTask>
#include <QtTest>

using namespace zel;

namespace {

// The same string serves as the local participant's identity in init() and as the input to key(),
// so the expected keys follow if it changes.
const QString kLocal = QStringLiteral("7#desktop");

// Builds the key the stage gives a participant's tile: key("r2") is "CallParticipant_r2". The tile
// of a shared screen has the same key with "_sharing" appended, which the tests add by hand.
QString key(const QString &identity)
{
    return QStringLiteral("CallParticipant_") + identity;
}

// One remote of a scripted room: "r1:va" has an unmuted camera and
// microphone; capitals are muted publications; "s"/"S" a screen share; a
// number after "#" is the participant's user id.
struct Remote
{
    QString identity;
    QString tracks;
    // Empty means the participant joins without a "userId" attribute, so no agenda number can be
    // matched to it in these rows.
    QString userId;
};

// Joins the remotes in list order, each before its own tracks are published. The order matters,
// because the tile tests expect participants of equal rank to keep the order in which they joined.
// Track ids restart at TR_1 on each call, so a second call with tracks in the same room would
// repeat ids.
void addRemotes(FakeRoom &room, const QList<Remote> &remotes)
{
    int sid = 1;
    for (const Remote &r : remotes) {
        RoomAttributes attributes;
        if (!r.userId.isEmpty())
            attributes.insert(QStringLiteral("userId"), r.userId);
        room.addRemote(r.identity, ParticipantKind::Standard, attributes);
        for (const QChar c : r.tracks) {
            const QChar lower = c.toLower();
            // Any letter other than v and a falls through to a screen share, so a mistyped track
            // letter gives a share and not an error.
            const TrackSource source = lower == u'v'   ? TrackSource::Camera
                                       : lower == u'a' ? TrackSource::Microphone
                                                       : TrackSource::ScreenShare;
            auto pub = room.publishRemote(r.identity, QStringLiteral("TR_%1").arg(sid++), source);
            // The case of the letter sets the mute state: "Va" publishes a muted camera and then
            // an unmuted microphone.
            pub->applyMuted(c.isUpper());
        }
    }
}

// Blocks the test until the coroutine has finished while the event loop keeps running, so queued
// calls and timers can fire during the wait. The task is moved because it cannot be copied.
template <class T> void wait(QCoro::Task<T> task)
{
    QCoro::waitFor(std::move(task));
}

// Produces metadata in the serialized form that applyMetadata() takes, so the tests go through the
// same parsing as metadata that arrives as text.
QString metadataWith(const QStringList &reactions, bool hand)
{
    ParticipantMetadata m;
    // Each emoji gets its own rising timestamp, 1000, 1001 and so on, so two reactions in one call
    // never share a time.
    qint64 at = 1000;
    for (const QString &emoji : reactions)
        m.reactions.addGlobalReaction(emoji, at++);
    m.reactions.raisedHand = hand;
    return QString::fromStdString(m.toJson().dump());
}

} // namespace

Q_DECLARE_METATYPE(QList<Remote>)
Q_DECLARE_METATYPE(std::optional<int>)
using AgendaPairs = QList<std::pair<qint64, int>>;
// The alias is needed because the macro takes a single argument, and the comma inside
// std::pair<qint64, int> would split it in two. The declarations stand outside the unnamed
// namespace because the macro specializes a template at global scope.
Q_DECLARE_METATYPE(AgendaPairs)

class TestCallWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeltest::CallKitRig> m_rig;

    // The references from room() and kit() point into m_rig, so they must not be kept beyond the
    // test function that took them.
    FakeRoom &room() { return *m_rig->room(); }
    CallKit &kit() { return *m_rig->kit; }

private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row, so every row starts
    // with a new rig and a room without remotes. If a check here fails, the test function itself
    // is not run.
    void init()
    {
        m_rig = std::make_unique<zeltest::CallKitRig>();
        // The hook is set before startMeeting() so that the local identity can be in place when
        // the meeting starts. Its parameter hides the member function room(), which dereferences
        // the rig's room.
        m_rig->prepareRoom = [](FakeRoom &room) {
            room.setLocalIdentity(kLocal, QStringLiteral("Mara Vogel"));
        };
        QVERIFY(m_rig->startMeeting());
        QVERIFY(room().localParticipant());
    }

    // Runs after the test function has returned, when the windows and views on its stack are
    // already destroyed. The kit and the clock they were built with therefore outlive them.
    void cleanup() { m_rig.reset(); }

    // Each row gives the remotes in join order, whether the user shares a screen, the agenda as
    // pairs of user id and number, and the keys expected from first to last.
    void tileOrder_data()
    {
        QTest::addColumn<QList<Remote>>("remotes");
        QTest::addColumn<bool>("localShare");
        QTest::addColumn<AgendaPairs>("agenda");
        QTest::addColumn<QStringList>("keys");

        using Agenda = QList<std::pair<qint64, int>>;
        QTest::newRow("alone: the user's own tile")
            << QList<Remote>{} << false << Agenda{} << QStringList{key(kLocal)};
        // Only unmuted tracks count. r3 has video and comes first after the user; r2 and r5 have
        // audio, since r5's camera is muted; r1 has no track and r4 only a muted microphone, so
        // they share the last group. Within a group the join order holds.
        QTest::newRow("video, then audio, then the rest")
            << QList<Remote>{{"r1", "", ""},
                             {"r2", "a", ""},
                             {"r3", "v", ""},
                             {"r4", "A", ""},
                             {"r5", "Va", ""}}
            << false << Agenda{}
            << QStringList{key(kLocal), key("r3"), key("r2"), key("r5"), key("r1"), key("r4")};
        // The pairs give user 22 number 3 and user 23 number 1, so r3 leads and r2 follows. Agenda
        // numbers outrank both the user's own tile and r1's running camera.
        QTest::newRow("agenda numbers 1 and 3 first")
            << QList<Remote>{{"r1", "v", "21"}, {"r2", "", "22"}, {"r3", "a", "23"}} << false
            << Agenda{{22, 3}, {23, 1}}
            << QStringList{key("r3"), key("r2"), key(kLocal), key("r1")};
        // r2 moves ahead of r1 because of its camera, and its shared screen comes along instead of
        // being sorted as a tile of its own.
        QTest::newRow("a sharer's screen right after its camera")
            << QList<Remote>{{"r1", "a", ""}, {"r2", "vs", ""}} << false << Agenda{}
            << QStringList{key(kLocal), key("r2"), key("r2") + "_sharing", key("r1")};
        // This differs from the mini window, where a muted share does not make its owner the
        // presenter.
        QTest::newRow("a muted share still has its tile")
            << QList<Remote>{{"r1", "S", ""}} << false << Agenda{}
            << QStringList{key(kLocal), key("r1"), key("r1") + "_sharing"};
        QTest::newRow("the user's own share")
            << QList<Remote>{{"r1", "v", ""}} << true << Agenda{}
            << QStringList{key(kLocal), key(kLocal) + "_sharing", key("r1")};
    }

    // Checks the order twice: first in the list from the static buildParticipants(), without a
    // widget, then in a real stage built over the same room.
    void tileOrder()
    {
        QFETCH(QList<Remote>, remotes);
        QFETCH(bool, localShare);
        QFETCH(AgendaPairs, agenda);
        QFETCH(QStringList, keys);

        addRemotes(room(), remotes);
        if (localShare)
            wait(room().localParticipant()->publishScreenShare(QStringLiteral("screen:0")));
        m_rig->agenda.apply(AgendaOrder::fromPairs({agenda.begin(), agenda.end()}));

        const QList<CallWidget::TileSpec> specs = CallWidget::buildParticipants(&room(), kit());
        QStringList got;
        for (const auto &spec : specs) {
            got << spec.key;
            const bool sharing = spec.key.endsWith(QStringLiteral("_sharing"));
            QCOMPARE(spec.options.screenShare, sharing);
            QVERIFY(!spec.options.spotlight);
            // A tile of the user's own shared screen belongs to the local participant but is not
            // marked local; only the camera tile is.
            QCOMPARE(spec.options.local, !sharing && spec.participant->identity() == kLocal);
            if (sharing)
                QCOMPARE(spec.options.agendaNumber, std::optional<int>());
        }
        QCOMPARE(got, keys);
        if (!agenda.isEmpty()) {
            // These numbers are fixed here and not taken from the row, so a new row with an agenda
            // must also put numbers 1 and 3 on its first two tiles.
            QCOMPARE(specs.at(0).options.agendaNumber, std::optional<int>(1));
            QCOMPARE(specs.at(1).options.agendaNumber, std::optional<int>(3));
        }

        // The stage shows the same keys, and keeps a tile's object when the
        // order changes.
        kit().selectParticipant(nullptr, false);
        QWidget window;
        window.resize(1280, 720);
        // The window is the stage's parent and deletes it. It has no layout, so the stage does not
        // follow the window's size and is resized by hand here and after every later window
        // resize.
        auto *stage = new CallWidget(kit(), m_rig->clock, &window);
        stage->resize(window.size());
        window.show();
        // QCOMPARE does not wait, so the tiles must already exist when show() returns.
        QCOMPARE(stage->keys(), keys);
        QVERIFY(stage->adaptiveGrid());
        QCOMPARE(stage->gridTiles().size(), keys.size());
        CallParticipant *own = stage->tile(key(kLocal));
        QVERIFY(own);
        // The newcomer has no tracks and no agenda number, so it belongs to the last group and,
        // having joined last, to the end of it in every row.
        room().addRemote(QStringLiteral("late"));
        QCOMPARE(stage->keys().last(), key("late"));
        // Comparing pointers shows that the tile was reused; a rebuilt tile under the same key
        // would fail here.
        QCOMPARE(stage->tile(key(kLocal)), own);
        QVERIFY(stage->buttonsBar());
        QCOMPARE(stage->buttonsBar()->participant(), room().localParticipant());
    }

    // The key keeps a tile's state with its participant when the order changes.
    void tileStateFollowsItsParticipant()
    {
        // r1 has audio and r2 has nothing, so r2 starts last and has a place to move up to once
        // its camera is on.
        addRemotes(room(), {{"r1", "a", ""}, {"r2", "", ""}});
        ParticipantMetadata metadata;
        metadata.reactions.addGlobalReaction(QStringLiteral("\U0001F44F"), 1000);
        metadata.reactions.raisedHand = true;
        room()
            .remoteParticipant(QStringLiteral("r2"))
            ->applyMetadata(QString::fromStdString(metadata.toJson().dump()));
        QWidget window;
        window.resize(1280, 720);
        auto *stage = new CallWidget(kit(), m_rig->clock, &window);
        stage->resize(window.size());
        window.show();
        QCOMPARE(stage->keys(), (QStringList{key(kLocal), key("r1"), key("r2")}));
        CallParticipant *second = stage->tile(key("r2"));
        // Waits with the event loop running, as the hand need not show at once in a new tile. The
        // emoji comes from the same metadata and is then checked without a wait.
        QTRY_VERIFY(second->handRaised());
        QCOMPARE(second->emoji(), std::optional<QString>(QStringLiteral("\U0001F44F")));
        // Kept to show later that the tile really moved on the stage and not only in the list of
        // keys.
        const QRect before = second->geometry();

        // r2 turns its camera on and moves ahead of r1: the same tile, its state kept.
        room().publishRemote(QStringLiteral("r2"), QStringLiteral("TR_cam"), TrackSource::Camera);
        kit().selectParticipant(nullptr, false);
        QCOMPARE(stage->keys(), (QStringList{key(kLocal), key("r2"), key("r1")}));
        QCOMPARE(stage->tile(key("r2")), second);
        QVERIFY(second->handRaised());
        QCOMPARE(second->emoji(), std::optional<QString>(QStringLiteral("\U0001F44F")));
        QVERIFY(second->geometry() != before);
        QVERIFY(second->video()->hasVideo());

        // A participant who leaves takes its tile.
        QPointer<CallParticipant> first = stage->tile(key("r1"));
        // The QPointer becomes null only when the tile object is destroyed, so the wait below
        // proves deletion and not merely removal from the key list.
        room().removeRemote(QStringLiteral("r1"));
        QTRY_VERIFY(!first);
        QCOMPARE(stage->keys(), (QStringList{key(kLocal), key("r2")}));
    }

    // Landscape goes from two columns straight to four, so three tiles leave a cell empty.
    // Portrait stays at two columns from two tiles on, and an empty grid still has one column,
    // never zero.
    void compactColumns_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("columns");
        QTest::newRow("landscape, none") << 0 << true << 1;
        QTest::newRow("landscape, one") << 1 << true << 1;
        QTest::newRow("landscape, two") << 2 << true << 2;
        QTest::newRow("landscape, three") << 3 << true << 4;
        QTest::newRow("landscape, nine") << 9 << true << 4;
        QTest::newRow("portrait, one") << 1 << false << 1;
        QTest::newRow("portrait, two") << 2 << false << 2;
        QTest::newRow("portrait, five") << 5 << false << 2;
    }

    void compactColumns()
    {
        QFETCH(int, count);
        QFETCH(bool, landscape);
        QFETCH(int, columns);
        QCOMPARE(CompactCallGrid::columnsFor(count, landscape), columns);
    }

    // The aspect is cell width over height. It is 1.0 without tiles, 1.5 when insets or gaps use
    // up the space, and otherwise the computed value held between 0.62 and 1.6. As 1.5 lies inside
    // those limits, the fallback cannot be mistaken for a clamped value.
    void callGridAspect_data()
    {
        QTest::addColumn<QSizeF>("stage");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<double>("aspect");
        QTest::newRow("no tiles") << QSizeF(800, 400) << 0 << true << 1.0;
        QTest::newRow("too small for the insets") << QSizeF(100, 100) << 1 << false << 1.5;
        QTest::newRow("too narrow for the gaps") << QSizeF(150, 600) << 3 << true << 1.5;
        QTest::newRow("two in landscape") << QSizeF(800, 400) << 2 << true << 0.84;
        QTest::newRow("wide, clamped to 1.6") << QSizeF(1000, 400) << 1 << true << 1.6;
        QTest::newRow("tall, clamped to 0.62") << QSizeF(400, 800) << 1 << false << 0.62;
        // Three tiles take four columns, so even before insets and gaps a cell is only 250 by 500,
        // an aspect of 0.5, and the lower limit applies although the stage is wide.
        QTest::newRow("three in landscape, four columns") << QSizeF(1000, 500) << 3 << true << 0.62;
    }

    void callGridAspect()
    {
        QFETCH(QSizeF, stage);
        QFETCH(int, count);
        QFETCH(bool, landscape);
        QFETCH(double, aspect);
        // Rounds to two decimals so that a row can state 0.84 instead of the full quotient.
        QCOMPARE(std::round(CallWidget::callGridAspect(stage, count, landscape) * 100) / 100,
                 aspect);
    }

    // A small window gets the compact grid: one column for the user alone in
    // landscape, four for three tiles with one cell left empty.
    void compactGridOnASmallWindow()
    {
        QWidget window;
        window.resize(900, 500);
        auto *stage = new CallWidget(kit(), m_rig->clock, &window);
        stage->resize(window.size());
        window.show();
        QVERIFY(!stage->tablet());
        QVERIFY(stage->landscape());
        QVERIFY(stage->compactGrid());
        QVERIFY(!stage->adaptiveGrid());
        QCOMPARE(stage->compactGrid()->columns(), 1);
        addRemotes(room(), {{"r1", "", ""}, {"r2", "", ""}});
        kit().selectParticipant(nullptr, false);
        QCOMPARE(stage->compactGrid()->columns(), 4);
        const QList<CallParticipant *> tiles = stage->gridTiles();
        QCOMPARE(tiles.size(), 3);
        // The first and third tile share a top edge only when they lie in one row; two columns
        // would push the third tile down.
        QCOMPARE(tiles[0]->geometry().top(), tiles[2]->geometry().top());
        QCOMPARE(tiles[0]->geometry().left(), 12);
        // A tablet-sized window brings the adaptive grid back.
        window.resize(1280, 800);
        stage->resize(window.size());
        // The change of grid may need a pass of the event loop after the resize. The two grids
        // exclude each other, so the compact one must be gone as soon as this one exists.
        QTRY_VERIFY(stage->adaptiveGrid());
        QVERIFY(!stage->compactGrid());
    }

    // The rows fit a bottom inset of at least 40, plus 90, plus 60 more while sharing: 50 + 90 =
    // 140, 30 is raised to 40 and gives 130, and no inset while sharing gives 40 + 90 + 60 = 190.
    void dockReserve_data()
    {
        QTest::addColumn<double>("bottomInset");
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<double>("reserve");
        QTest::newRow("no inset") << 0.0 << false << 130.0;
        QTest::newRow("no inset, sharing") << 0.0 << true << 190.0;
        QTest::newRow("a 50 inset") << 50.0 << false << 140.0;
        QTest::newRow("a 30 inset counts as 40") << 30.0 << false << 130.0;
    }

    void dockReserve()
    {
        QFETCH(double, bottomInset);
        QFETCH(bool, sharing);
        QFETCH(double, reserve);
        const QMarginsF view(0, 0, 0, bottomInset);
        QCOMPARE(CallStageInsets::dockReserve(view, sharing), reserve);
        // The reserve becomes the bottom margin, while the left, top and right margins stay at 12,
        // 4 and 12 whatever the inset.
        QCOMPARE(CallStageInsets::wide(view, sharing), QMarginsF(12, 4, 12, reserve));
    }

    // One of the two vertical distances is set and the other is empty, which tells the edge the
    // captions hang from. In compact landscape the right distance grows from 12 to 130, and the
    // bottom distance shrinks from 118 to 12.
    void captionsPlacement_data()
    {
        QTest::addColumn<bool>("top");
        QTest::addColumn<bool>("compactLandscape");
        QTest::addColumn<int>("right");
        QTest::addColumn<std::optional<int>>("topDistance");
        QTest::addColumn<std::optional<int>>("bottomDistance");
        QTest::newRow("top") << true << false << 12 << std::optional<int>(12)
                             << std::optional<int>();
        QTest::newRow("top, compact landscape")
            << true << true << 130 << std::optional<int>(12) << std::optional<int>();
        QTest::newRow("bottom") << false << false << 12 << std::optional<int>()
                                << std::optional<int>(118);
        QTest::newRow("bottom, compact landscape")
            << false << true << 130 << std::optional<int>() << std::optional<int>(12);
    }

    void captionsPlacement()
    {
        QFETCH(bool, top);
        QFETCH(bool, compactLandscape);
        QFETCH(int, right);
        QFETCH(std::optional<int>, topDistance);
        QFETCH(std::optional<int>, bottomDistance);
        const CaptionsPlacement p = CaptionsPlacement::of(
            top ? CaptionPosition::top : CaptionPosition::bottom, compactLandscape);
        QCOMPARE(p.left, 12);
        QCOMPARE(p.right, right);
        QCOMPARE(p.top, topDistance);
        QCOMPARE(p.bottom, bottomDistance);
    }

    void captionsRectOnTheStage()
    {
        // Centred at most 640 wide between the distances.
        const CaptionsPlacement bottom = CaptionsPlacement::of(CaptionPosition::bottom, false);
        // The free width is 1280 - 12 - 12 = 1256, cut to 640 and centred at x = 320. The top edge
        // is 720 - 118 - 80 = 522.
        QCOMPARE(bottom.rectIn(QSize(1280, 720), 80), QRect(320, 522, 640, 80));
        const CaptionsPlacement narrow = CaptionsPlacement::of(CaptionPosition::bottom, true);
        // Here only 500 - 12 - 130 = 358 is free, less than 640, so the captions fill it from x =
        // 12. The top edge is 300 - 12 - 60 = 228.
        QCOMPARE(narrow.rectIn(QSize(500, 300), 60), QRect(12, 228, 358, 60));

        // The stage reads the setting and the window's shape.
        QWidget window;
        window.resize(900, 500);
        auto *stage = new CallWidget(kit(), m_rig->clock, &window);
        stage->resize(window.size());
        window.show();
        QVERIFY(stage->compactLandscape());
        // Centring is between the distances and not across the whole stage: 900 - 12 - 130 = 758
        // is free, so x is 12 + 59 = 71, and the top edge is 500 - 12 - 50 = 438.
        QCOMPARE(stage->captionsRect(QSize(900, 500), 50),
                 QRect(12 + (758 - 640) / 2, 438, 640, 50));
        // The stage already exists when the setting changes, so the next rectangle must follow it
        // without a rebuild.
        m_rig->captions.update(CaptionSettings::Update{.position = CaptionPosition::top});
        QCOMPARE(stage->captionsRect(QSize(900, 500), 50).top(), 12);
        // An overlay handed to the stage lies above the tiles, below the dock.
        auto *overlay = new QWidget;
        // The overlay is created without a parent; the stage takes it as a child and thereby
        // deletes it in the end.
        stage->setCaptions(overlay);
        QCOMPARE(overlay->parentWidget(), stage);
        const QObjectList children = stage->children();
        // Qt keeps sibling widgets in children() in stacking order, later ones on top, so
        // comparing indexes checks what covers what.
        QVERIFY(children.indexOf(overlay) < children.indexOf(stage->buttonsBar()));
        QVERIFY(children.indexOf(stage->compactGrid()) < children.indexOf(overlay));
    }

    // Selecting a participant replaces the grid by its tile; with the local
    // camera on, the 100 x 100 self-view lies at 20 from the left and 150
    // from the bottom in portrait, also when the user is the one selected.
    void spotlightAndSelfView()
    {
        addRemotes(room(), {{"r1", "v", ""}, {"r2", "a", ""}});
        kit().selectParticipant(nullptr, false);
        QWidget window;
        window.resize(700, 1000);
        auto *stage = new CallWidget(kit(), m_rig->clock, &window);
        stage->resize(window.size());
        window.show();
        QVERIFY(!stage->landscape());
        QCOMPARE(stage->gridTiles().size(), 3);
        QVERIFY(!stage->spotlightTile());

        kit().selectParticipant(room().remoteParticipant(QStringLiteral("r2")), false);
        QVERIFY(stage->gridTiles().isEmpty());
        QVERIFY(!stage->adaptiveGrid());
        QVERIFY(!stage->compactGrid());
        CallParticipant *spot = stage->spotlightTile();
        QVERIFY(spot);
        QCOMPARE(spot->participant()->identity(), QStringLiteral("r2"));
        QVERIFY(spot->options().spotlight);
        QCOMPARE(spot->geometry(), stage->rect());
        // The local camera is still off, and the self-view depends on it even in spotlight.
        QVERIFY(!stage->selfView());
        // The remotes join without a display name, so the identity is what is expected here.
        QCOMPARE(stage->names(), QStringList{QStringLiteral("r2")});

        wait(room().localParticipant()->setCameraEnabled(true));
        QTRY_VERIFY(stage->selfView());
        // From the bottom up: 1000 - 150 - 100 puts the top edge at 750.
        QCOMPARE(stage->selfView()->geometry(), QRect(20, 1000 - 150 - 100, 100, 100));
        QVERIFY(stage->selfView()->options().local);
        QVERIFY(!stage->selfView()->options().spotlight);

        kit().selectParticipant(room().localParticipant(), false);
        QCOMPARE(stage->spotlightTile()->participant(), room().localParticipant());
        QVERIFY(stage->selfView());

        // In landscape the self-view sits 20 from the bottom.
        window.resize(1000, 700);
        stage->resize(window.size());
        // The same tile moves when the shape changes: 700 - 20 - 100 = 580 for the top edge.
        QTRY_COMPARE(stage->selfView()->geometry(), QRect(20, 700 - 20 - 100, 100, 100));

        // Leaving spotlight brings the grid back with fresh tiles.
        kit().selectParticipant(nullptr, false);
        QVERIFY(!stage->spotlightTile());
        QVERIFY(!stage->selfView());
        QCOMPARE(stage->gridTiles().size(), 3);
    }

    // The spotlight tile shows the hand and reaction of whoever it shows now:
    // when a second person starts sharing, the first one's raised hand and
    // emoji do not stay on the second one's screen.
    void spotlightShowsItsOwnPersonsHandAndReaction()
    {
        const QString clap = QStringLiteral("\U0001F44F");
        const QString heart = QStringLiteral("\u2764\uFE0F");
        const QString hand = QStringLiteral("\u270B");
        addRemotes(room(), {{"r1", "v", ""}, {"r2", "a", ""}, {"r3", "a", ""}});
        // Each person gets a different state, so a leftover can be traced: r1 has a clap and a
        // raised hand, r3 a heart and no hand, r2 nothing.
        room().remoteParticipant(QStringLiteral("r1"))->applyMetadata(metadataWith({clap}, true));
        room().remoteParticipant(QStringLiteral("r3"))->applyMetadata(metadataWith({heart}, false));
        kit().selectParticipant(nullptr, false);
        QWidget window;
        window.resize(1280, 720);
        auto *stage = new CallWidget(kit(), m_rig->clock, &window);
        stage->resize(window.size());
        window.show();
        // The click below goes to a button inside the tile, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CallParticipant *first = stage->tile(key("r1"));
        QTRY_VERIFY(first->handRaised());

        // The user puts r1 in spotlight with the tile's full-screen action.
        QTest::mouseClick(first->tile()->action(), Qt::LeftButton);
        QTRY_VERIFY(stage->spotlightTile());
        CallParticipant *spot = stage->spotlightTile();
        QCOMPARE(spot->participant()->identity(), QStringLiteral("r1"));
        QTRY_VERIFY(spot->handRaised());
        // The status row has a fixed order: the plate, then the reaction, then the hand.
        QCOMPARE(spot->statusOrder(), (QStringList{"plate", clap, hand}));

        // r2 starts sharing: the spotlight moves to r2's screen, in the same
        // tile, without r1's hand or emoji.
        room().publishRemote(QStringLiteral("r2"), QStringLiteral("TR_share2"),
                             TrackSource::ScreenShare);
        // The tile object is reused for the next person, which is why the old hand and emoji have
        // to be cleared explicitly. No wait is allowed, so the switch must happen while the track
        // is being published.
        QCOMPARE(stage->spotlightTile(), spot);
        QCOMPARE(spot->participant()->identity(), QStringLiteral("r2"));
        QVERIFY(spot->options().screenShare);
        QVERIFY(!spot->handRaised());
        QCOMPARE(spot->emoji(), std::optional<QString>());
        QCOMPARE(spot->statusOrder(), QStringList{"plate"});
        // A hidden hand widget would still be found, so this asks for it to be gone from the
        // tile's children.
        QVERIFY(spot->findChildren<QWidget *>(QStringLiteral("callTileHand")).isEmpty());
        QVERIFY(stage->grab().save(
            zeltest::shotPath(QStringLiteral("call_stage_spotlight_moved.png"))));

        // r2's own hand shows; r1's later changes no longer reach the tile.
        room().remoteParticipant(QStringLiteral("r2"))->applyMetadata(metadataWith({}, true));
        QVERIFY(spot->handRaised());
        // r1 now has a heart and no hand, the opposite of what the tile shows for r2, so a tile
        // still following r1 would fail one of the next two checks.
        room().remoteParticipant(QStringLiteral("r1"))->applyMetadata(metadataWith({heart}, false));
        QCOMPARE(spot->emoji(), std::optional<QString>());
        QVERIFY(spot->handRaised());

        // r3 starts sharing: its emoji shows at once, and its hand is down.
        room().publishRemote(QStringLiteral("r3"), QStringLiteral("TR_share3"),
                             TrackSource::ScreenShare);
        // r3's metadata arrived long before the switch, so the tile must read the present state
        // when it changes person and not just wait for the next change.
        QCOMPARE(spot->participant()->identity(), QStringLiteral("r3"));
        QCOMPARE(spot->emoji(), std::optional<QString>(heart));
        QVERIFY(!spot->handRaised());
        QCOMPARE(spot->statusOrder(), (QStringList{"plate", heart}));
    }

    void activeSpeakerFirstRemoteAtCreation()
    {
        addRemotes(room(), {{"r1", "", ""}, {"r2", "", ""}});
        ActiveSpeaker view(kit(), m_rig->clock);
        view.resize(200, 150);
        view.show();
        // Shown at once, before anyone spoke; then taken as the last speaker.
        QCOMPARE(view.shownKey(), key("r1"));
        // The first tile is there without a wait, but the last speaker is only recorded later, so
        // this check lets the event loop run.
        QTRY_VERIFY(view.lastActiveSpeaker());
        QCOMPARE(view.lastActiveSpeaker()->identity(), QStringLiteral("r1"));
        QCOMPARE(view.shownKey(), key("r1"));
        // Mouse events pass through the tile to the widget beneath it.
        QVERIFY(view.shownTile()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(!view.shownTile()->options().spotlight);
    }

    void activeSpeakerAtCreationPrefersASharerThenASpeaker()
    {
        addRemotes(room(), {{"r1", "", ""}, {"r2", "", ""}, {"r3", "S", ""}});
        // Set before any view exists, so the view has to find the speaker in the room's state and
        // cannot rely on a speaker signal.
        room().remoteParticipant(QStringLiteral("r2"))->setSpeaking(true, 0.4);
        {
            // The inner scope destroys this view before r1 shares, so the second view meets the
            // share at creation as well.
            ActiveSpeaker view(kit(), m_rig->clock);
            view.show();
            // r3's share is muted: no presenter, the speaker wins.
            QTRY_COMPARE(view.shownKey(), key("r2"));
            QVERIFY(!view.presenter());
        }
        room().publishRemote(QStringLiteral("r1"), QStringLiteral("TR_share"),
                             TrackSource::ScreenShare);
        ActiveSpeaker view(kit(), m_rig->clock);
        view.show();
        QTRY_VERIFY(view.presenter());
        QCOMPARE(view.presenter()->identity(), QStringLiteral("r1"));
        QVERIFY(view.shownTile()->options().screenShare);
    }

    // Never an empty box: alone in the call it shows the user (avatar and
    // name, the camera off); the first one to join takes the tile, and the
    // user comes back when they leave without having spoken.
    void activeSpeakerAloneShowsTheUserThenWhoJoins()
    {
        ActiveSpeaker view(kit(), m_rig->clock);
        view.resize(200, 150);
        view.show();
        QVERIFY(!room().localParticipant()->isCameraEnabled());
        QCOMPARE(view.shownKey(), key(kLocal));
        QVERIFY(view.shownTile());
        QVERIFY(view.shownTile()->options().local);
        // Gives deferred work time to run: with no remote in the room it must leave the user's
        // tile in place.
        QTest::qWait(20);
        QCOMPARE(view.shownKey(), key(kLocal));
        addRemotes(room(), {{"r1", "", ""}});
        QCOMPARE(view.shownKey(), key("r1"));
        QVERIFY(!view.shownTile()->options().local);
        room().removeRemote(QStringLiteral("r1"));
        // r1 never spoke, so there is no last speaker to hold on to and the user is the only
        // choice left.
        QTRY_COMPARE(view.shownKey(), key(kLocal));
    }

    // The mini window's one tile follows the speaker with the speaker's hand.
    void activeSpeakerShowsTheSpeakersHand()
    {
        addRemotes(room(), {{"r1", "", ""}, {"r2", "", ""}});
        room().remoteParticipant(QStringLiteral("r1"))->applyMetadata(metadataWith({}, true));
        ActiveSpeaker view(kit(), m_rig->clock);
        view.resize(200, 150);
        view.show();
        QTRY_COMPARE(view.shownKey(), key("r1"));
        // A guarded pointer, as the view may replace its tile when the speaker changes; after the
        // change the tile is fetched from the view again.
        QPointer<CallParticipant> tile = view.shownTile();
        QTRY_VERIFY(tile->handRaised());
        room().setSpeakers({QStringLiteral("r2")});
        QCOMPARE(view.shownKey(), key("r2"));
        QCOMPARE(view.shownTile()->participant()->identity(), QStringLiteral("r2"));
        QVERIFY(!view.shownTile()->handRaised());
        QCOMPARE(view.shownTile()->statusOrder(), QStringList{"plate"});
    }

    void activeSpeakerFollowsTheRoom()
    {
        addRemotes(room(), {{"r1", "", ""}, {"r2", "", ""}});
        ActiveSpeaker view(kit(), m_rig->clock);
        view.resize(200, 150);
        view.show();
        QTRY_COMPARE(view.shownKey(), key("r1"));

        // The last active speaker.
        room().setSpeakers({QStringLiteral("r2")});
        QCOMPARE(view.shownKey(), key("r2"));
        QVERIFY(!view.shownTile()->options().screenShare);

        // The presenter's screen wins over the speaker (its key has no "_sharing").
        room().publishRemote(QStringLiteral("r1"), QStringLiteral("TR_share"),
                             TrackSource::ScreenShare);
        // The key alone cannot tell r1's camera from r1's screen, so the screenShare option is
        // checked with it.
        QCOMPARE(view.shownKey(), key("r1"));
        QVERIFY(view.shownTile()->options().screenShare);

        // The local camera wins over both, even while someone speaks.
        wait(room().localParticipant()->setCameraEnabled(true));
        // The order of preference is the local camera, then the presenter, then the last speaker.
        // The rest of the test removes them one at a time from the top.
        QTRY_COMPARE(view.shownKey(), key(kLocal));
        QVERIFY(view.shownTile()->options().local);
        room().setSpeakers({QStringLiteral("r2")});
        QCOMPARE(view.shownKey(), key(kLocal));

        // Camera off: the presenter again; its share ends: the last speaker.
        wait(room().localParticipant()->setCameraEnabled(false));
        QTRY_COMPARE(view.shownKey(), key("r1"));
        room().unpublishRemote(QStringLiteral("r1"), QStringLiteral("TR_share"));
        // r2 was remembered as the last speaker while the camera and the share covered it, so it
        // returns without speaking again.
        QCOMPARE(view.shownKey(), key("r2"));
        QVERIFY(!view.presenter());
    }
};

// Supplies main(), which creates the application object and runs the private slots as tests. The
// moc include after it is needed because the Q_OBJECT class is defined in a source file and not in
// a header.
QTEST_MAIN(TestCallWidget)
#include "tst_call_widget.moc"
