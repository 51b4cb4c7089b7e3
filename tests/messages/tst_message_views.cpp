// The message rows of the chat list: choosing the view, grouping, status and
// authors; content and parent blocks; the menu and
// the retry chip; real clicks on links, mentions and the parent; ratings.

#include "../widgets/view_fixture.h"
#include "../zelvaro_sdk/analytics/fake_analytics_client.h"
#include "messages_fixture.h"

#include "api/config.h"
#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/text/bb_code.h"
#include "message_menu.h"
#include "quick_action_anchor.h"
#include "quick_action_menu.h"
#include "smart_list.h"
#include "smart_list_controller.h"
#include "utils/app_toast.h"
#include "widgets/attachments/attachments_list.h"
#include "widgets/rich_text/details_content.h"
#include "widgets/smart_list/smart_list_element.h"
#include "zel_localization_scope.h"

#include "widgets/zel_icon_assets.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace zel;
using namespace zeltest;

// Data columns and QFETCH move values through QVariant by meta type, so both enums are declared
// before any table uses them.
Q_DECLARE_METATYPE(zel::ReactionType)
Q_DECLARE_METATYPE(zel::ReactionStatus)

namespace {
const AppLocalizations &en()
{
    return ZelL10nContext::l10n(nullptr);
}

// One row in a themed window, laid out at a width.
struct RowWindow
{
    explicit RowWindow(QWidget *view, QSize size = QSize(600, 400),
                       ZelBrightness brightness = ZelBrightness::light)
        : window(brightness, size)
    {
        // With no margins here or on the page's layout the row takes the full width of the host,
        // so a test can compare the row's rectangles with its own width.
        window.layout->setContentsMargins(0, 0, 0, 0);
        // The page is created and stored within this call, because the host takes it as its child
        // and the layout below needs the same pointer.
        host = new qam::QuickActionMenu(page = new QWidget);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view);
        // The stretch takes the height left over, so the row stays at the top with the height it
        // asks for and isn't pulled to the height of the window.
        column->addStretch();
        window.add(host);
    }
    // Geometry, painting and mouse events count only once the window is up, so tests call this
    // before they read rectangles or click. It returns when the window is active, not merely when
    // it was asked to show.
    void show()
    {
        window.show();
        window.root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.root.get()));
    }
    ThemedWindow window;
    QWidget *page;
    qam::QuickActionMenu *host;
};

// Gives null for a widget that is no MessageRow. choosesTheView relies on this to tell a real row
// from the empty placeholder that buildMessage returns for types it doesn't show.
MessageRow *asRow(QWidget *w)
{
    return qobject_cast<MessageRow *>(w);
}
} // namespace

// Each slot with a "_data" partner runs once per row of that table. Tests that need only settings
// or measures build a row without a window; tests that click, paint or wait for visibility put it
// into a RowWindow. Analytics events and toasts are caught in two string lists that all tests
// share.
class TestMessageViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The fake client writes each event as a line of text into m_analytics, where tests look
        // for it. The client is set before initPosthog, and the start is waited for, so that the
        // first test already finds analytics running.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        // Files of messages address this site; no picture is fetched from it.
        Config::setCurrentSite(QStringLiteral("https://files.invalid"));
        // Toasts are recorded in place of being shown, so copyAndShare can compare their exact
        // text.
        AppToast::setPresenter([this](QWidget *, const QString &message) { m_toasts << message; });
    }
    // Runs before every test function and every data row. Without it an event of one row would
    // leak into the next: parentBlock records "jump_to_reply" for rows with a parent, and its last
    // row checks that no such event came.
    void init()
    {
        m_analytics.clear();
        m_toasts.clear();
    }

    void choosesTheView_data()
    {
        QTest::addColumn<ReactionType>("type");
        QTest::addColumn<bool>("withApp");
        QTest::addColumn<int>("kind"); // -1: nothing
        QTest::newRow("comment") << ReactionType::comment << false
                                 << int(MessageRow::Kind::comment);
        QTest::newRow("sign") << ReactionType::sign << false << int(MessageRow::Kind::comment);
        QTest::newRow("done") << ReactionType::done << false << int(MessageRow::Kind::comment);
        QTest::newRow("reject") << ReactionType::reject << false << int(MessageRow::Kind::comment);
        QTest::newRow("freeze") << ReactionType::freeze << false << int(MessageRow::Kind::comment);
        QTest::newRow("view") << ReactionType::view << false << int(MessageRow::Kind::view);
        QTest::newRow("rating") << ReactionType::rating << false << int(MessageRow::Kind::rating);
        // A ds message has no view by itself. The last row of the table has the same type with an
        // app id, and that alone turns it into a comment row.
        QTest::newRow("ds") << ReactionType::ds << false << -1;
        QTest::newRow("undefined") << ReactionType::undefined << false << -1;
        QTest::newRow("ds with a smart form")
            << ReactionType::ds << true << int(MessageRow::Kind::comment);
    }
    // Checks which kind of row buildMessage picks from the type and the app id, and that a type
    // without a view still gives a widget, one of size zero, rather than null.
    void choosesTheView()
    {
        QFETCH(ReactionType, type);
        QFETCH(bool, withApp);
        QFETCH(int, kind);
        MessageChatContext chat;
        chat.actor = chatActor(false);
        chat.myUserId = 1;
        // The panel builder is set for every row of the table, so whether a panel appears depends
        // on the message's app id and not on the chat.
        chat.smartFormPanel = [](const ZelReaction &) { return new QWidget; };
        // The arguments are the id, the author, the time in seconds and the type; an optional last
        // one is the text. Author 2 is another user here, since myUserId is 1.
        ZelReaction r = message(QStringLiteral("m1"), 2, 1000, type);
        if (withApp)
            r.appId = QStringLiteral("acme-script-survey");
        // The expectation has to be set before buildMessage runs, as the warning comes from within
        // it. QTest also fails the test if the announced message never arrives, so this checks the
        // warning as well as hiding it.
        if (kind < 0)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("undefined msg type: ") +
                                                          reactionTypeName(type)));
        std::unique_ptr<QWidget> view(buildMessage(chat, r, nullptr, nullptr));
        QVERIFY(view);
        if (kind < 0) {
            QVERIFY(!asRow(view.get()));
            // Hint and maximum are both zero, so the placeholder takes no room in a list, whatever
            // layout it lands in.
            QCOMPARE(view->sizeHint(), QSize(0, 0));
            QCOMPARE(view->maximumSize(), QSize(0, 0));
            return;
        }
        QVERIFY(asRow(view.get()));
        QCOMPARE(int(asRow(view.get())->kind()), kind);
        QCOMPARE(asRow(view.get())->smartFormPanel() != nullptr, withApp);
    }

    void groups_data()
    {
        QTest::addColumn<qint64>("olderAuthor");
        QTest::addColumn<ReactionType>("olderType");
        QTest::addColumn<qint64>("gap");
        QTest::addColumn<bool>("first");
        // The limit is exclusive. With the older message at 1000, one at 1299 joins its group,
        // while one at 1300 starts a new group.
        QTest::newRow("299 s") << qint64(2) << ReactionType::comment << qint64(299) << false;
        QTest::newRow("300 s") << qint64(2) << ReactionType::comment << qint64(300) << true;
        // Same author and only 10 s apart, yet the older sign message ends the group: the type of
        // the neighbour counts as well as its author and age.
        QTest::newRow("a sign before") << qint64(2) << ReactionType::sign << qint64(10) << true;
        QTest::newRow("another author") << qint64(3) << ReactionType::comment << qint64(10) << true;
    }
    // A message is first in its group unless its older neighbour is close enough in time, from the
    // same author and of a type that groups. The first one alone carries the nick and the avatar,
    // so all three getters must agree.
    void groups()
    {
        QFETCH(qint64, olderAuthor);
        QFETCH(ReactionType, olderType);
        QFETCH(qint64, gap);
        QFETCH(bool, first);
        MessageChatContext chat;
        chat.actor = chatActor(false);
        chat.myUserId = 1;
        const ZelReaction older = message(QStringLiteral("o"), olderAuthor, 1000, olderType);
        const ZelReaction r = message(QStringLiteral("m"), 2, 1000 + gap);
        // The last two arguments are the newer and then the older neighbour. Swapping them would
        // test nothing, as the check with "alone" below shows.
        std::unique_ptr<QWidget> view(buildMessage(chat, r, nullptr, &older));
        MessageRow *row = asRow(view.get());
        QVERIFY(row);
        QCOMPARE(row->settings().firstInGroup, first);
        QCOMPARE(row->showsNick(), first);
        QCOMPARE(row->showsAvatar(), first);
        // The space above: 16 px for the first of a group, 4 inside one.
        row->resize(600, row->heightForWidth(600));
        QCOMPARE(row->bubbleRect().top(), first ? 16 : 4);
        // A newer neighbour alone changes nothing.
        std::unique_ptr<QWidget> alone(buildMessage(chat, r, &older, nullptr));
        QVERIFY(asRow(alone.get())->settings().firstInGroup);
    }

    void ownStatusFromReadTime_data()
    {
        QTest::addColumn<ReactionStatus>("status");
        QTest::addColumn<qint64>("readTime");
        QTest::addColumn<ReactionStatus>("shown");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("label");
        const QString read = zelIconPath("custom_icons__read_all.svg");
        const QString sent = zelIconPath("interface__check.svg");
        // The message is created at 1000, and it counts as read when the others' read time is at
        // or past that: 2000 and 1000 give read, 999 gives sent.
        QTest::newRow("read later") << ReactionStatus::init << qint64(2000) << ReactionStatus::read
                                    << read << QStringLiteral("Read");
        QTest::newRow("read at once") << ReactionStatus::sent << qint64(1000)
                                      << ReactionStatus::read << read << QStringLiteral("Read");
        // The stored status read is turned back to sent, because the read time of the chat decides
        // and not the status that came with the message.
        QTest::newRow("not yet read") << ReactionStatus::read << qint64(999) << ReactionStatus::sent
                                      << sent << QStringLiteral("Sent");
        // Sending and failed are states of this device's own delivery, so even a read time of
        // 5000, well past the message, must not cover them.
        QTest::newRow("sending stays")
            << ReactionStatus::sending << qint64(5000) << ReactionStatus::sending
            << MessageRow::sendingClockGlyph() << QStringLiteral("Sending");
        QTest::newRow("failed stays")
            << ReactionStatus::failed << qint64(5000) << ReactionStatus::failed << QString()
            << QStringLiteral("Retry");
    }
    // For my own messages buildMessage works out the shown status from the chat's read time, and
    // the row's reaction carries the result. Glyph, label and retry chip all follow from that
    // status.
    void ownStatusFromReadTime()
    {
        QFETCH(ReactionStatus, status);
        QFETCH(qint64, readTime);
        QFETCH(ReactionStatus, shown);
        QFETCH(QString, glyph);
        QFETCH(QString, label);
        MessageChatContext chat;
        chat.actor = chatActor(false);
        chat.actor->maxReadTimeOtherUsers = readTime;
        chat.myUserId = 1;
        ZelReaction r = message(QStringLiteral("m"), 1, 1000);
        r.status = status;
        std::unique_ptr<QWidget> view(buildMessage(chat, r, nullptr, nullptr));
        MessageRow *row = asRow(view.get());
        QCOMPARE(row->reaction().status, shown);
        QCOMPARE(row->statusGlyph(), glyph);
        QCOMPARE(row->statusLabel(), label);
        QCOMPARE(row->hasRetryChip(), shown == ReactionStatus::failed);
        // Another user's message keeps its status as it came.
        ZelReaction other = message(QStringLiteral("o"), 2, 1000);
        // The chat still has the read time of this data row, in most rows past the message, so a
        // status left at init shows that the rule applies to my messages alone.
        std::unique_ptr<QWidget> otherView(buildMessage(chat, other, nullptr, nullptr));
        QCOMPARE(asRow(otherView.get())->reaction().status, ReactionStatus::init);
    }

    void authorsInOneToOneChats_data()
    {
        QTest::addColumn<bool>("p2p");
        QTest::addColumn<qint64>("author");
        QTest::addColumn<bool>("shown");
        // In a one-to-one chat both sides are known, so neither user 1 nor user 2 gets a name or
        // an avatar. User 3 is no side of it and must be named.
        QTest::newRow("p2p, me") << true << qint64(1) << false;
        QTest::newRow("p2p, the other") << true << qint64(2) << false;
        QTest::newRow("p2p, a third user") << true << qint64(3) << true;
        QTest::newRow("group") << false << qint64(2) << true;
    }
    void authorsInOneToOneChats()
    {
        QFETCH(bool, p2p);
        QFETCH(qint64, author);
        QFETCH(bool, shown);
        MessageChatContext chat;
        chat.actor = chatActor(p2p);
        chat.myUserId = 1;
        std::unique_ptr<QWidget> view(
            buildMessage(chat, message(QStringLiteral("m"), author, 1000), nullptr, nullptr));
        MessageRow *row = asRow(view.get());
        QCOMPARE(row->settings().showAuthor, shown);
        QCOMPARE(row->showsAvatar(), shown);
        QCOMPARE(row->showsNick(), shown);
    }

    // The markup decides which of two text paths a row takes. Bold needs the rich widget, while
    // mentions and line breaks are handled by the plain text that the row paints itself. Only one
    // of the two exists in a row.
    void richAndPlainPaths()
    {
        MessageChatContext chat;
        chat.actor = chatActor(false);
        chat.myUserId = 1;
        // The spaces at both ends are there to show that the text is trimmed before it reaches the
        // rich widget, while the tags inside stay as they are.
        ZelReaction rich = message(QStringLiteral("r"), 2, 1000, ReactionType::comment,
                                   QStringLiteral("  [b]Blocker:[/b] red  "));
        std::unique_ptr<QWidget> richView(buildMessage(chat, rich, nullptr, nullptr));
        QVERIFY(asRow(richView.get())->isRich());
        QVERIFY(asRow(richView.get())->richText());
        QVERIFY(asRow(richView.get())->richText()->isCompact());
        QCOMPARE(asRow(richView.get())->richText()->text(), QStringLiteral("[b]Blocker:[/b] red"));
        QVERIFY(!asRow(richView.get())->plainText());

        ZelReaction plain = message(QStringLiteral("p"), 2, 1000, ReactionType::comment,
                                    QStringLiteral("[user=3]Chiara[/user] see[br]you"));
        std::unique_ptr<QWidget> plainView(buildMessage(chat, plain, nullptr, nullptr));
        MessageRow *row = asRow(plainView.get());
        QVERIFY(!row->richText());
        // The text has to be laid out at a width before its lines can be counted. At 600 px these
        // few words fit on one line, so the second line can come only from the break tag.
        row->resize(600, row->heightForWidth(600));
        QVERIFY(row->plainText());
        QCOMPARE(row->plainText()->spans().links.size(), 1);
        QCOMPARE(row->plainText()->spans().links.first().element.kind, LinkElement::Kind::user);
        QCOMPARE(row->plainText()->lineCount(), 2); // "[br]" breaks the line
    }

    void heightIsStableAndCached()
    {
        MessageChatContext chat;
        chat.actor = chatActor(false);
        chat.myUserId = 1;
        // Seven letters, a space, then one word of 392 letters. The long word fits no line, so it
        // has to be broken inside, and the height depends strongly on the width.
        ZelReaction r = message(QStringLiteral("m"), 2, 1000, ReactionType::comment,
                                QString(400, QLatin1Char('a')).replace(7, 1, QStringLiteral(" ")));
        std::unique_ptr<QWidget> view(buildMessage(chat, r, nullptr, nullptr));
        // The counter is shared by all message texts in the process, so tests compare its growth
        // and never its absolute value.
        const quint64 before = MessageText::layoutsMade();
        const int h = view->heightForWidth(500);
        QCOMPARE(MessageText::layoutsMade(), before + 1);
        QCOMPARE(view->heightForWidth(500), h);
        QCOMPARE(MessageText::layoutsMade(), before + 1); // kept for its width
        QVERIFY(view->heightForWidth(300) > h);           // narrower: more lines
        // Going back to the first width after measuring another must give the same height. The
        // count isn't checked here, so a new layout for the old width is allowed.
        QCOMPARE(view->heightForWidth(500), h);
    }

    // A row measured before the list shows it keeps its text layout when it
    // is placed and polished under the same theme; a new theme lays it out
    // again with the new fonts.
    void measuredRowKeepsItsLayoutWhenShown()
    {
        MessageChatContext chat;
        chat.actor = chatActor(false);
        chat.myUserId = 1;
        ZelReaction r = message(QStringLiteral("m"), 2, 1000, ReactionType::comment,
                                QStringLiteral("A few words that wrap over the end of a line"));
        QWidget list;
        auto *scope = new ZelThemeScope(&list, ZelTheme::light());
        list.resize(520, 400);
        QWidget *view = buildMessage(chat, r, nullptr, nullptr);
        // The row is parented before it is measured, so it is measured under the theme of the
        // list's scope. The list also deletes it from now on.
        view->setParent(&list);
        const quint64 before = MessageText::layoutsMade();
        const int h = view->heightForWidth(500);
        QCOMPARE(MessageText::layoutsMade(), before + 1);
        // Uses exactly the width measured above. Another width would need a new layout and hide
        // what is tested.
        view->setGeometry(0, 0, 500, h);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The grab forces a full paint, so a layout made as late as in the paint event would still
        // be counted.
        view->grab();
        QCOMPARE(MessageText::layoutsMade(), before + 1);
        scope->setTheme(ZelTheme::dark());
        view->grab();
        QCOMPARE(MessageText::layoutsMade(), before + 2);
    }

    void content_data()
    {
        QTest::addColumn<ReactionType>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("showsText");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<int>("palette");
        // Text of spaces alone counts as no text, so the row shows just the file and reserves no
        // text area.
        QTest::newRow("file, no text")
            << ReactionType::comment << QStringLiteral("  ") << true << false << QString() << 0;
        QTest::newRow("file and text")
            << ReactionType::comment << QStringLiteral("see") << true << true << QString() << 0;
        QTest::newRow("signed") << ReactionType::sign << QString() << false << false
                                << QStringLiteral("Signed") << 6;
        QTest::newRow("done") << ReactionType::done << QString() << false << false
                              << QStringLiteral("Done") << 3;
        // The chip doesn't replace the text: a rejection with a reason shows both, whereas the
        // other status rows here have no text and show the chip alone.
        QTest::newRow("rejected") << ReactionType::reject << QStringLiteral("no") << false << true
                                  << QStringLiteral("Rejected") << 5;
        QTest::newRow("frozen") << ReactionType::freeze << QString() << false << false
                                << QStringLiteral("Freezed") << 6;
    }
    void content()
    {
        QFETCH(ReactionType, type);
        QFETCH(QString, text);
        QFETCH(bool, withFile);
        QFETCH(bool, showsText);
        QFETCH(QString, chip);
        QFETCH(int, palette);
        ZelReaction r = message(QStringLiteral("m"), 2, 1000, type, text);
        if (withFile)
            r.attachments << file(QStringLiteral("plan.txt"), QStringLiteral("text/plain"));
        // Builds the row directly with default settings, so neither a chat nor the choice of view
        // plays a part in what is checked here.
        auto *row = new MessageRow(r, MessageSettings{}, MessageRow::Kind::comment);
        RowWindow w(row);
        w.show();
        QCOMPARE(row->showsText(), showsText);
        QCOMPARE(row->textRect().isEmpty(), !showsText);
        QCOMPARE(row->attachmentsGrid() != nullptr, withFile);
        if (withFile) {
            QCOMPARE(row->attachmentsGrid()->size(), QSize(96, 96));
            QVERIFY(row->bubbleRect().contains(row->attachmentsGrid()->geometry()));
        }
        QCOMPARE(row->statusChipText(), chip);
        // A palette of 0 in the table means that there is no chip and so no colour to compare.
        if (palette)
            QCOMPARE(row->statusChipColor(), ZelColors::light().palette(palette).accent);
        // The bubble has a least width of 88 px, which also holds for rows with nothing but a
        // short chip.
        QVERIFY(row->bubbleRect().width() >= 88);
    }

    void parentBlock_data()
    {
        QTest::addColumn<QString>("quote");
        QTest::addColumn<bool>("withParent");
        QTest::addColumn<QString>("parentText");
        QTest::addColumn<bool>("parentFile");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("preview");
        // The quote wins over the parent's own text, but the author's name still comes from the
        // parent.
        QTest::newRow("quote before the description")
            << QStringLiteral("the build") << true << QStringLiteral("[b]Red[/b] build") << false
            << QStringLiteral("User 3: the build") << false;
        // The parent's text is shown without tags and with runs of spaces joined, so "[b]Red[/b]
        // build" with two spaces becomes "Red build".
        QTest::newRow("reply") << QString() << true << QStringLiteral("[b]Red[/b]  build") << false
                               << QStringLiteral("User 3: Red build") << false;
        // With no text to show, the line falls back to the word for an attachment, and the picture
        // gets a preview. A quote turns the preview off even if the parent has a file, as a later
        // row shows.
        QTest::newRow("parent with only a file") << QString() << true << QString() << true
                                                 << QStringLiteral("User 3: Attachment") << true;
        QTest::newRow("parent with file and text") << QString() << true << QStringLiteral("see")
                                                   << true << QStringLiteral("User 3: see") << true;
        QTest::newRow("quote of a file's message")
            << QStringLiteral("see") << true << QStringLiteral("see it") << true
            << QStringLiteral("User 3: see") << false;
        // Without the parent there is no author to name and nowhere to jump, so the bare quote is
        // shown and a click on it must do nothing.
        QTest::newRow("quote without a parent")
            << QStringLiteral("lost words") << false << QString() << false
            << QStringLiteral("lost words") << false;
    }
    void parentBlock()
    {
        QFETCH(QString, quote);
        QFETCH(bool, withParent);
        QFETCH(QString, parentText);
        QFETCH(bool, parentFile);
        QFETCH(QString, line);
        QFETCH(bool, preview);
        ZelReaction r = message(QStringLiteral("m"), 2, 1000, ReactionType::comment,
                                QStringLiteral("Which one?"));
        // The key is written only for a real quote, so the reply rows go without it instead of
        // carrying an empty string.
        if (!quote.isEmpty())
            r.data["quote"] = quote.toStdString();
        if (withParent) {
            ZelReaction parent =
                message(QStringLiteral("p"), 3, 900, ReactionType::comment, parentText);
            if (parentFile)
                parent.attachments
                    << file(QStringLiteral("header.png"), QStringLiteral("image/png"));
            r.parentActor = std::make_shared<const ZelReaction>(parent);
        }
        QStringList jumps;
        MessageSettings settings;
        settings.onScrollToMessage = [&jumps](const QString &id) { jumps << id; };
        auto *row = new MessageRow(r, settings, MessageRow::Kind::comment);
        RowWindow w(row);
        w.show();
        QVERIFY(row->parentBlock());
        QCOMPARE(row->parentLine(), line);
        QCOMPARE(row->parentPreview() != nullptr, preview);
        QVERIFY(!row->parentRect().isEmpty());
        // The header row stands above the text.
        QVERIFY(row->parentRect().bottom() < row->textRect().top());
        QTest::mouseClick(row, Qt::LeftButton, {}, row->parentRect().center());
        if (withParent) {
            QCOMPARE(jumps, QStringList{QStringLiteral("p")});
            // The event reaches the fake client only after the click has returned, so it is polled
            // for; the jump itself is compared at once, as it is made during the click.
            QTRY_VERIFY(m_analytics.contains(
                QStringLiteral("capture ui_control screen=chat,control=jump_to_reply")));
        } else {
            QVERIFY(jumps.isEmpty());
            // An event that must not come can't be polled for. The wait gives a late one time to
            // arrive before its absence is checked.
            QTest::qWait(50);
            QVERIFY(!m_analytics.join(u'\n').contains(QStringLiteral("jump_to_reply")));
        }
    }

    void menuEntries_data()
    {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("another user's")
            << false
            << QStringList{QStringLiteral("Reply"), QStringLiteral("Copy"),
                           QStringLiteral("Share")};
        QTest::newRow("own") << true
                             << QStringList{QStringLiteral("Reply"), QStringLiteral("Copy"),
                                            QStringLiteral("Edit"), QStringLiteral("Share"),
                                            QStringLiteral("Delete")};
    }
    // Takes the settings and the menu entries without building a row, then runs the actions in
    // menu order. Edit and Delete appear only for my own message, although the chat sets their
    // callbacks in both cases.
    void menuEntries()
    {
        QFETCH(bool, mine);
        QFETCH(QStringList, titles);
        MessageChatContext chat;
        chat.actor = chatActor(false);
        chat.myUserId = 1;
        QStringList calls;
        chat.onEdit = [&](const ZelReaction &r) { calls << QStringLiteral("edit ") + r.id; };
        chat.onDelete = [&](const ZelReaction &r) { calls << QStringLiteral("delete ") + r.id; };
        chat.onReply = [&](const ZelReaction &r) { calls << QStringLiteral("reply ") + r.id; };
        const ZelReaction r = message(QStringLiteral("m"), mine ? 1 : 2, 1000);
        const MessageSettings settings = messageSettingsFor(chat, r);
        QWidget context;
        const QList<Menu> entries = MessageMenu::entriesFor(r, settings, &context);
        QStringList shown;
        for (const Menu &m : entries)
            shown << m.title;
        QCOMPARE(shown, titles);
        // The last entry is Delete for my message and Share for another's, so the destructive mark
        // must match "mine".
        QCOMPARE(entries.last().destructive, mine);
        // Share is left out because it would call the platform's sharing channel; copyAndShare
        // runs it. Copy runs here too but adds nothing to calls, since it uses no callback of the
        // chat.
        for (const Menu &m : entries)
            if (m.title != QLatin1String("Share"))
                m.action();
        QStringList expected{QStringLiteral("reply m")};
        if (mine)
            expected << QStringLiteral("edit m") << QStringLiteral("delete m");
        QCOMPARE(calls, expected);
        for (const QString &control : {QStringLiteral("reply"), QStringLiteral("copy")})
            QTRY_VERIFY(m_analytics.contains(
                QStringLiteral("capture ui_control screen=chat,control=") + control));
        if (mine) {
            QTRY_VERIFY(m_analytics.contains(
                QStringLiteral("capture ui_control screen=chat,control=edit")));
            QTRY_VERIFY(m_analytics.contains(
                QStringLiteral("capture ui_control screen=chat,control=delete")));
        }
    }

    void copyAndShare()
    {
        ZelReaction r = message(QStringLiteral("m"), 2, 1000, ReactionType::comment,
                                QStringLiteral("[b]Ship[/b] it [url=https://a.example]now[/url]"));
        QWidget context;
        // The entries are reached by position below. With default settings and another user's
        // message the order is Reply, Copy, Share, so Copy is at 1 and Share at 2; a new entry in
        // between would shift them.
        const QList<Menu> entries = MessageMenu::entriesFor(r, MessageSettings{}, &context);
        entries.at(1).action(); // Copy
        QCOMPARE(QGuiApplication::clipboard()->text(), bbCodeToPlainText(r.description));
        QCOMPARE(m_toasts, QStringList{QStringLiteral("copied")});
        QCOMPARE(MessageMenu::shareText(r),
                 QStringLiteral("User 2: ") + bbCodeToPlainText(r.description));
        // The comparisons above use the same converter on both sides and would pass even if it
        // returned nothing. This fixed text makes sure that the tags are really gone and the words
        // are kept.
        QVERIFY(MessageMenu::shareText(r).startsWith(QStringLiteral("User 2: Ship it")));
        entries.at(2).action(); // Share (the sharing channel is absent here: only logged)
        QTRY_VERIFY(
            m_analytics.contains(QStringLiteral("capture ui_control screen=chat,control=share")));
    }

    // The retry action belongs to the chip alone: a click elsewhere in the bubble must not send
    // again, and settings for another user's message don't get the callback at all.
    void retryChip()
    {
        MessageChatContext chat;
        chat.actor = chatActor(false);
        chat.myUserId = 1;
        int retries = 0;
        chat.onRetry = [&](const ZelReaction &) { ++retries; };
        ZelReaction failed = message(QStringLiteral("m"), 1, 1000);
        failed.status = ReactionStatus::failed;
        auto *row = asRow(buildMessage(chat, failed, nullptr, nullptr));
        RowWindow w(row);
        w.show();
        QVERIFY(row->hasRetryChip());
        QVERIFY(row->statusGlyph().isEmpty()); // the chip stands in place of the tick
        QVERIFY(row->bubbleRect().contains(row->retryRect()));
        QTest::mouseClick(row, Qt::LeftButton, {}, row->bubbleRect().topLeft() + QPoint(4, 4));
        QCOMPARE(retries, 0);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->retryRect().center());
        QCOMPARE(retries, 1);
        // Another user's failed copy has no retry action.
        ZelReaction other = message(QStringLiteral("o"), 2, 1000);
        other.status = ReactionStatus::failed;
        std::unique_ptr<QWidget> otherView(buildMessage(chat, other, nullptr, nullptr));
        QVERIFY(!asRow(otherView.get())->settings().onRetry);
    }

    void linksAndMentions()
    {
        MessageChatContext chat;
        chat.actor = chatActor(false);
        chat.myUserId = 1;
        QList<LinkElement> opened;
        chat.onOpenLink = [&](const LinkElement &e) { opened << e; };
        // The bare address has no tag around it and is still found as a link. Neither it nor the
        // mention makes the message rich, so both are hit in text that the row paints itself.
        ZelReaction r =
            message(QStringLiteral("m"), 2, 1000, ReactionType::comment,
                    QStringLiteral("Read https://example.org/spec then ask [user=3]Chiara[/user]"));
        auto *row = asRow(buildMessage(chat, r, nullptr, nullptr));
        RowWindow w(row);
        w.show();
        QVERIFY(!row->isRich());
        QCOMPARE(row->plainText()->spans().links.size(), 2);
        // linkPoint gives a position in the row's own coordinates for the link with that index,
        // counted in the order of the text, so the test needs no knowledge of fonts or wrapping.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->linkPoint(0));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).kind, LinkElement::Kind::web);
        QCOMPARE(opened.at(0).target, QStringLiteral("https://example.org/spec"));
        QTest::mouseClick(row, Qt::LeftButton, {}, row->linkPoint(1));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(1).kind, LinkElement::Kind::user);
        // The target of a mention is the user's id as text, not the name shown.
        QCOMPARE(opened.at(1).target, QStringLiteral("3"));
        // Text that is no link opens nothing.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->textRect().topLeft() + QPoint(3, 5));
        QCOMPARE(opened.size(), 2);
    }

    void secondaryClickOpensTheMenu()
    {
        MessageChatContext chat;
        chat.actor = chatActor(false);
        chat.myUserId = 1;
        auto *row =
            asRow(buildMessage(chat, message(QStringLiteral("m"), 2, 1000), nullptr, nullptr));
        RowWindow w(row);
        w.show();
        QVERIFY(!row->menu());
        // A real secondary click through the window.
        QTest::mouseClick(w.window.root->windowHandle(), Qt::RightButton, {},
                          row->mapTo(w.window.root.get(), row->bubbleRect().center()));
        QTRY_VERIFY(row->menu());
        QTRY_VERIFY(row->menu()->isOpen());
        QCOMPARE(row->menu()->entries().size(), 3);
        // The lifted copy carries the message's text, selectable once lifted.
        auto *label = row->menu()->child()->findChild<QLabel *>();
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Hello"));
        // The copy isn't selectable at once, only when the lift has ended, so this is polled as
        // well.
        QTRY_VERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        row->menu()->close();
        // The row drops its menu some time after close, not within the call.
        QTRY_VERIFY(!row->menu());
    }

    // The direction comes from the text itself and not from the layout direction of the
    // application: within one test an Arabic message runs right to left and the default "Hello"
    // left to right.
    void rightToLeftText()
    {
        ZelReaction r = message(QStringLiteral("m"), 2, 1000, ReactionType::comment,
                                QStringLiteral("مرحبا بكم في الفريق، الاجتماع غدا"));
        auto *row = new MessageRow(r, MessageSettings{}, MessageRow::Kind::comment);
        RowWindow w(row);
        w.show();
        QCOMPARE(row->plainText()->direction(), Qt::RightToLeft);
        const QTextLine line = row->plainText()->layout()->lineAt(0);
        QCOMPARE(line.textStart(), 0);
        // The first character stands at the right end of the line.
        QVERIFY(line.cursorToX(0) > line.cursorToX(line.textLength()));
        ZelReaction ltr = message(QStringLiteral("l"), 2, 1000);
        auto *other = new MessageRow(ltr, MessageSettings{}, MessageRow::Kind::comment);
        RowWindow w2(other);
        w2.show();
        QCOMPARE(other->plainText()->direction(), Qt::LeftToRight);
    }

    void rating_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("filled");
        QTest::addColumn<QString>("label");
        QTest::newRow("3") << QStringLiteral(R"({"type":"rating","rating":3})") << 3
                           << QStringLiteral("Rating 3 of 5");
        // A missing rating and one that isn't a number, such as the string "4" below, both count
        // as 0 instead of failing.
        QTest::newRow("absent") << QStringLiteral(R"({"type":"rating"})") << 0
                                << QStringLiteral("Rating 0 of 5");
        QTest::newRow("5") << QStringLiteral(R"({"type":"rating","rating":5})") << 5
                           << QStringLiteral("Rating 5 of 5");
        QTest::newRow("text") << QStringLiteral(R"({"type":"rating","rating":"4"})") << 0
                              << QStringLiteral("Rating 0 of 5");
        // A started star counts as filled: for 2.7 the third star has 2 < 2.7 and is lit, the
        // fourth has 3 and isn't. The label keeps the exact value. In the same way 0.2 lights one
        // star.
        QTest::newRow("2.7") << QStringLiteral(R"({"type":"rating","rating":2.7})") << 3
                             << QStringLiteral("Rating 2.7 of 5");
        QTest::newRow("0.2") << QStringLiteral(R"({"type":"rating","rating":0.2})") << 1
                             << QStringLiteral("Rating 0.2 of 5");
        // Values above the top are cut to 5 in the label as well as in the stars, so 7 reads as 5
        // of 5.
        QTest::newRow("past 5") << QStringLiteral(R"({"type":"rating","rating":7})") << 5
                                << QStringLiteral("Rating 5 of 5");
    }
    void rating()
    {
        QFETCH(QString, json);
        QFETCH(int, filled);
        QFETCH(QString, label);
        ZelReaction r = message(QStringLiteral("m"), 2, 1000, ReactionType::rating, QString());
        r.data = Json::parse(json.toStdString());
        auto *row = new MessageRow(r, MessageSettings{}, MessageRow::Kind::rating);
        RowWindow w(row);
        w.show();
        QCOMPARE(row->filledStars(), filled);
        QCOMPARE(row->ratingLabel(), label);
        // Star k is drawn in the highlight colour exactly when k - 1 < rating.
        const QImage shot = row->grab().toImage();
        const QColor highlight = ZelColors::light().warning.accent.q();
        for (int k = 1; k <= 5; ++k) {
            const QRect star = row->starRect(k);
            QVERIFY(row->bubbleRect().contains(star));
            bool lit = false;
            for (int y = star.top(); y <= star.bottom(); ++y)
                for (int x = star.left(); x <= star.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // One pixel within 24 steps of the highlight in each channel is enough to call
                    // a star lit. The tolerance allows for softened edges, and an unlit star must
                    // have no such pixel anywhere in its rectangle.
                    lit = lit || (std::abs(c.red() - highlight.red()) < 24 &&
                                  std::abs(c.green() - highlight.green()) < 24 &&
                                  std::abs(c.blue() - highlight.blue()) < 24);
                }
            QCOMPARE(lit, k <= filled);
        }
    }

    void viewPillAndSeparator()
    {
        MessageChatContext chat;
        chat.actor = chatActor(false);
        chat.myUserId = 1;
        // The separator for new messages stands above the message whose id equals this one, here
        // the view message itself.
        chat.firstUnreadId = QStringLiteral("v");
        ZelReaction r = message(QStringLiteral("v"), 2, 1000, ReactionType::view, QString());
        auto *row = asRow(buildMessage(chat, r, nullptr, nullptr));
        RowWindow w(row);
        w.show();
        QCOMPARE(row->viewText(), QStringLiteral("User 2 viewed"));
        QVERIFY(!row->showsAvatar());
        QVERIFY(row->newMessagesAbove());
        QCOMPARE(row->separatorRect(), QRect(0, 0, row->width(), 32));
        // Adds up to 64: the separator of 32, a pill of 24 and a gap of 4 on either side of it.
        QCOMPARE(row->heightForWidth(600), 32 + 4 + 24 + 4);
    }

    void unreadDetector()
    {
        MessageChatContext chat;
        chat.actor = chatActor(false);
        chat.myUserId = 1;
        // Declared before the window, so it outlives the row whose callback writes into it.
        QList<double> fractions;
        chat.onVisibilityChanged = [&](const ZelReaction &r, const MessageVisibility &v) {
            QCOMPARE(r.id, QStringLiteral("u"));
            fractions << v.visibleFraction;
        };
        ZelReaction plain = message(QStringLiteral("p"), 2, 1000);
        std::unique_ptr<QWidget> noDetector(buildMessage(chat, plain, nullptr, nullptr));
        QVERIFY(!asRow(noDetector.get())->detectsVisibility());
        ZelReaction unread = message(QStringLiteral("u"), 2, 1000);
        unread.unreadMark = true;
        auto *row = asRow(buildMessage(chat, unread, nullptr, nullptr));
        QVERIFY(row->detectsVisibility());
        RowWindow w(row);
        w.show();
        QTRY_VERIFY(!fractions.isEmpty());
        // The last value is the one that counts, since smaller fractions may be reported while the
        // window is still being laid out.
        QCOMPARE(fractions.last(), 1.0);
    }

    void rowGrowsInTheList()
    {
        // A part that loads later (the smart-form panel) makes its row taller
        // in the list, not clipped.
        using List = SmartListController<ZelReaction>;
        MessageChatContext chat;
        chat.actor = chatActor(false);
        chat.myUserId = 1;
        // Filled when the list builds the row, which happens later than this code. As a QPointer
        // it turns null if the panel is deleted, so the check further down can't meet a dangling
        // pointer.
        QPointer<QWidget> panel;
        chat.smartFormPanel = [&panel](const ZelReaction &) {
            auto *box = new QWidget;
            box->setFixedHeight(40);
            panel = box;
            return box;
        };
        ZelReaction r = message(QStringLiteral("f"), 2, 1000);
        r.appId = QStringLiteral("acme-script-survey");
        const MessageChatContext *ctx = &chat;
        List controller(
            [ctx](const ZelReaction &m, const ZelReaction *newer, const ZelReaction *older) {
                return buildMessage(*ctx, m, newer, older);
            },
            [r](int offset, int) -> QCoro::Task<QList<ZelReaction>> {
                // The one message is on the first page and every later page is empty, so loading
                // ends however often the list asks.
                co_return offset == 0 ? QList<ZelReaction>{r} : QList<ZelReaction>{};
            },
            [](const ZelReaction &m) { return m.created(); }, SmartListType::reactions);
        // The message is loaded before the list exists, so the list starts with its row. The
        // controller is also declared before the window and therefore outlives the list that
        // points to it.
        QCoro::waitFor(controller.loadMore());
        SmartList::Options options;
        options.chat = true;
        auto *list = new SmartList(&controller, options);
        RowWindow w(list);
        w.show();
        QTRY_VERIFY(list->rowFor(QStringLiteral("f")));
        SmartListElement *element = list->rowFor(QStringLiteral("f"));
        // Taken while the panel is 40 px high. At 200 px the element must grow by exactly the
        // difference of 160, whatever the rest of the row measures.
        const int before = element->height();
        QVERIFY(panel);
        panel->setFixedHeight(200);
        QTRY_COMPARE(element->height(), before + 160);
    }

private:
    // Filled by the fake client through the pointer given in initTestCase, one line per event, for
    // example "capture ui_control screen=chat,control=reply".
    QStringList m_analytics;
    QStringList m_toasts;
};

// Creates the application object that widgets need and runs the slots. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMessageViews)
#include "tst_message_views.moc"
