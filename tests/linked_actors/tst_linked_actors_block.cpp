// The linked actors section and its rows, built from fields alone: which
// parts show for each combination of actors, callbacks and states.

#include "kit_error_row.h"
#include "kit_notice_row.h"
#include "letter_avatar.h"
#include "view_fixture.h"
#include "widgets/linked_actors/linked_actor_tile.h"
#include "widgets/linked_actors/linked_actors_block.h"
#include "widgets/linked_actors/linked_buttons.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {
// The form title defaults to "Requests" so that rows which don't care about the subtitle can leave
// it out.
ZelActorRef ref(const char *id, const char *title, const char *form = "Requests")
{
    ZelActorRef r;
    r.id = QString::fromLatin1(id);
    r.title = QString::fromUtf8(title);
    r.formTitle = QString::fromLatin1(form);
    return r;
}

// What a block shows, as one comparable line.
QString shape(const LinkedActorsBlock *b)
{
    // The parts are added in a fixed order that does not depend on the layout, so the line tells
    // which parts exist, not where they sit. Two actors with both rights give "tile:a1+x tile:b2+x
    // add".
    QStringList parts;
    if (b->noticeRow())
        parts << "notice";
    if (b->errorRow())
        parts << (b->errorRow()->retryButton() ? "error+retry" : "error");
    if (b->skeletonCount())
        parts << QStringLiteral("skeleton%1").arg(b->skeletonCount());
    if (b->emptyLabel())
        parts << "empty";
    // Tiles keep the order in which the block returns them, and "+x" marks a tile that has its own
    // unlink button.
    for (const LinkedActorTile *tile : b->tiles())
        parts << QStringLiteral("tile:%1%2")
                     .arg(tile->ref().id, b->unlinkButtonFor(tile->ref().id) ? "+x" : "");
    if (b->addButton())
        parts << "add";
    if (b->headerSpinner())
        parts << "spinner";
    return parts.join(u' ');
}
} // namespace

// Lets the data tests hold these types in their columns, written with addColumn and read back with
// QFETCH.
Q_DECLARE_METATYPE(LinkedActorsBlock::Fields)
Q_DECLARE_METATYPE(ZelActorRef)

class TstLinkedActorsBlock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row sets just the fields it is about and leaves the rest at their defaults. The
    // expected text lists every part that shape() can see, so a part that should stay hidden fails
    // the row as surely as one that is missing.
    void parts_data()
    {
        QTest::addColumn<LinkedActorsBlock::Fields>("fields");
        QTest::addColumn<QString>("expected");
        // These do nothing on purpose: here it only matters whether a callback is set, since that
        // decides if its button shows. callbacksCarryTheirActor covers the calls themselves.
        const auto add = [] {};
        const auto remove = [](const ZelActorRef &) {};
        const auto retry = [] {};
        const QList<ZelActorRef> two{ref("a1", "Alpha"), ref("b2", "Beta")};

        QTest::newRow("nothing linked, nothing to do") << LinkedActorsBlock::Fields{} << "empty";
        QTest::newRow("links without rights: no unlink, no add")
            << LinkedActorsBlock::Fields{.actors = two} << "tile:a1 tile:b2";
        QTest::newRow("links with rights")
            << LinkedActorsBlock::Fields{.actors = two, .onAdd = add, .onRemove = remove}
            << "tile:a1+x tile:b2+x add";
        // Loading with no actors and no error gives two placeholders. The add button stays
        // available meanwhile, and the empty label must not appear before the answer is known.
        QTest::newRow("first load: skeletons, no spinner")
            << LinkedActorsBlock::Fields{.onAdd = add, .loading = true} << "skeleton2 add";
        // Once there are items, loading shows in the header instead of replacing them with
        // skeletons.
        QTest::newRow("reload with items: items stay, spinner")
            << LinkedActorsBlock::Fields{.actors = two, .loading = true}
            << "tile:a1 tile:b2 spinner";
        // No actors here either, but the error row already fills the space, so loading moves to
        // the header spinner. Without onRetry the error has no button.
        QTest::newRow("reload with an error: spinner, no skeletons")
            << LinkedActorsBlock::Fields{.loading = true, .error = QStringLiteral("Could not")}
            << "error spinner";
        QTest::newRow("error with retry")
            << LinkedActorsBlock::Fields{.error = QStringLiteral("Could not load linked actors"),
                                         .onRetry = retry}
            << "error+retry";
        // A notice also takes the place of the empty label, although nothing is linked.
        QTest::newRow("notice instead of the add button")
            << LinkedActorsBlock::Fields{.notice = QStringLiteral("Use the web version")}
            << "notice";
        QTest::newRow("notice with links")
            << LinkedActorsBlock::Fields{.actors = {ref("a1", "Alpha")},
                                         .notice = QStringLiteral("Use the web version")}
            << "notice tile:a1";
    }
    void parts()
    {
        QFETCH(LinkedActorsBlock::Fields, fields);
        QFETCH(QString, expected);
        ThemedWindow window(ZelBrightness::light, QSize(420, 500));
        // Set up after the window but before the block, so it covers warnings from building,
        // showing and inspecting the block.
        WarningGuard warnings;
        auto *block = window.add(new LinkedActorsBlock(fields));
        window.show();
        QCOMPARE(shape(block), expected);
        QCOMPARE(warnings.messages(), QStringList());
    }

    // All callbacks write to one list, so the final comparison checks which were called, how often
    // and in what order.
    void callbacksCarryTheirActor()
    {
        QStringList calls;
        LinkedActorsBlock::Fields f;
        f.actors = {ref("a1", "Alpha"), ref("b2", "Beta")};
        f.onAdd = [&] { calls << "add"; };
        f.onRemove = [&](const ZelActorRef &r) { calls << "remove " + r.id; };
        f.error = QStringLiteral("Could not load linked actors");
        f.onRetry = [&] { calls << "retry"; };
        // Declared after calls and f, so the window and its block are destroyed before the locals
        // their callbacks refer to.
        ThemedWindow window(ZelBrightness::light, QSize(420, 500));
        auto *block = window.add(new LinkedActorsBlock(f));
        window.show();
        // The second actor is used because a block that passed on the first one by mistake would
        // give "remove a1".
        QTest::mouseClick(block->unlinkButtonFor("b2"), Qt::LeftButton);
        QTest::mouseClick(block->addButton(), Qt::LeftButton);
        QTest::mouseClick(block->errorRow()->retryButton(), Qt::LeftButton);
        QCOMPARE(calls, (QStringList{"remove b2", "add", "retry"}));
        QCOMPARE(block->unlinkButtonFor("a1")->toolTip(), QStringLiteral("Unlink"));
        QCOMPARE(block->addButton()->text(), QStringLiteral("Link actor"));
        QCOMPARE(block->tileFor("a1")->objectName(), QStringLiteral("linkedActor_a1"));
        // Tiles inside a block are compact, while tileTexts expects a tile built on its own not to
        // be.
        QVERIFY(block->tileFor("a1")->isCompact());
    }

    void tileTexts_data()
    {
        QTest::addColumn<ZelActorRef>("reference");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<bool>("subtitle");
        QTest::newRow("titled") << ref("a1", "Alpha", "Requests") << "Alpha"
                                << "A" << true;
        // With an empty title the id stands in for it, and the avatar takes its letter from there:
        // "x-77" gives "X".
        QTest::newRow("no title: the id and its initial") << ref("x-77", "", "Requests") << "x-77"
                                                          << "X" << true;
        // The title keeps its lower case while the avatar letter is raised to "B". An empty form
        // title means no subtitle label at all, not a blank one.
        QTest::newRow("no form title, no subtitle") << ref("b2", "beta", "") << "beta"
                                                    << "B" << false;
        // The avatar letter is simply the first character, here "<", as no tags are stripped.
        QTest::newRow("markup stays text") << ref("h1", "<b>bold</b>", "Requests") << "<b>bold</b>"
                                           << "<" << true;
    }
    void tileTexts()
    {
        QFETCH(ZelActorRef, reference);
        QFETCH(QString, title);
        QFETCH(QString, letter);
        QFETCH(bool, subtitle);
        ThemedWindow window(ZelBrightness::light, QSize(420, 200));
        auto *tile = window.add(new LinkedActorTile(reference));
        window.show();
        QCOMPARE(tile->shownTitle(), title);
        QCOMPARE(tile->titleLabel()->text(), title);
        // A QLabel guesses the format by default and would show "<b>bold</b>" as bold text, so
        // plain text has to be set explicitly.
        QCOMPARE(tile->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(tile->avatar()->letter(), letter);
        QCOMPARE(tile->subtitleLabel() != nullptr, subtitle);
        QVERIFY(!tile->isCompact());
    }

    // Renders in both themes; the image goes to ZEL_SHOTS_DIR when set, for a look.
    void rendersInLightAndDark_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void rendersInLightAndDark()
    {
        QFETCH(bool, dark);
        // Actors, a notice, both callbacks and loading are combined so that one image shows most
        // parts together. The second actor has no title and so shows its id.
        LinkedActorsBlock::Fields f;
        f.actors = {ref("a1", "Berlin office", "Contacts"), ref("x-77", "", "Projects")};
        f.onAdd = [] {};
        f.onRemove = [](const ZelActorRef &) {};
        f.loading = true;
        f.notice = QStringLiteral("Use the web version for now.");
        ThemedWindow window(dark ? ZelBrightness::dark : ZelBrightness::light, QSize(420, 420));
        WarningGuard warnings;
        auto *block = window.add(new LinkedActorsBlock(f));
        window.show();
        const QImage shot = block->grab().toImage();
        QVERIFY(!shot.isNull());
        // A cheap test that something was drawn: a point near the top edge must differ from the
        // centre. For an image 400 by 300 these are (200, 4) and (200, 150), so changes to spacing
        // or height can move either point onto another colour.
        QVERIFY(shot.pixel(shot.width() / 2, 4) != shot.pixel(shot.width() / 2, shot.height() / 2));
        // Saving is optional, but once a folder is set a failed write fails the test. The folder
        // must already exist, as saving an image does not create it.
        if (const QByteArray dir = qgetenv("ZEL_SHOTS_DIR"); !dir.isEmpty())
            QVERIFY(shot.save(QString::fromLocal8Bit(dir) +
                              (dark ? "/linked_block_dark.png" : "/linked_block_light.png")));
        QCOMPARE(warnings.messages(), QStringList());
    }

    void longTitlesTakeTwoLinesAtMost()
    {
        ThemedWindow window(ZelBrightness::light, QSize(260, 300));
        // Sixty times "word " is 300 characters, or 299 after trimming, far more than two lines
        // can hold in a window 260 wide.
        const QString longTitle = QString("word ").repeated(60).trimmed();
        // ref() copies the text into a QString, so the temporary buffer from qPrintable need not
        // outlive this statement.
        auto *tile = window.add(new LinkedActorTile(ref("l1", qPrintable(longTitle))));
        window.show();
        const QString shown = tile->titleLabel()->text();
        // The ellipsis is expected in the label's own text, so the tile shortens the string itself
        // rather than leaving it to be clipped when painted.
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(shown.size() < longTitle.size());
        const int line = tile->titleLabel()->fontMetrics().lineSpacing();
        // Two pixels of slack are allowed on top of two lines: with a line spacing of 17 the limit
        // is 36, still well short of a third line at 51. The message gives the measured height on
        // failure.
        QVERIFY2(tile->titleLabel()->sizeHint().height() <= 2 * line + 2,
                 qPrintable(QString::number(tile->titleLabel()->sizeHint().height())));
    }
};

// The application object comes first because widgets cannot be created without it, and it outlives
// the test object.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstLinkedActorsBlock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linked_actors_block.moc"
