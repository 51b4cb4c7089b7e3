// The demo chat of every kind against the dev server: its pages come from
// "reaction/list" into a SmartList in chat mode built with the message rows,
// and every kind of message shows as it should, in light and dark.

#include "../widgets/view_fixture.h"
#include "api_rpc/rpc_test_support.h"

#include "api/rpc/zel_api.h"
#include "message_builder.h"
#include "models/session_user.h"
#include "quick_action_menu.h"
#include "smart_list.h"
#include "smart_list_controller.h"
#include "widgets/attachments/attachment_preview.h"
#include "widgets/attachments/attachments_list.h"
#include "widgets/rich_text/details_content.h"
#include "widgets/smart_list/smart_list_element.h"

#include <QDir>
#include <QSet>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {
// Both the actor lookup in initTestCase and the page requests of ChatList use this pair, so they
// must name the same chat.
const QString kAcc = QStringLiteral("ws-acme");
const QString kChat = QStringLiteral("acme-chat-everything");

// The chat's list in a themed window: newest at the bottom.
struct ChatList
{
    using List = SmartListController<ZelReaction>;
    ThemedWindow window;
    MessageChatContext chat;
    std::unique_ptr<List> controller;
    SmartList *view = nullptr;

    ChatList(std::shared_ptr<ZelActor> actor, ZelBrightness brightness, QSize size)
        : window(brightness, size)
    {
        window.layout->setContentsMargins(0, 0, 0, 0);
        // The row builder below keeps a pointer to this member, so a ChatList has to stay at one
        // address for as long as its controller can build rows.
        chat.actor = std::move(actor);
        // The same id as the session user set in initTestCase; the checks on isMine compare
        // authors with it.
        chat.myUserId = 1;
        chat.onOpenLink = [](const LinkElement &) {};
        // The panel loads its script from the server; a plain box keeps the
        // list's heights settled for the comparison of screenshots.
        const MessageChatContext *ctx = &chat;
        // The controller gets four things: how to build a row from a message and its two
        // neighbours, how to fetch a page, which time belongs to a message, and the kind of list.
        // The neighbours let a row decide on grouping.
        controller = std::make_unique<List>(
            [ctx](const ZelReaction &r, const ZelReaction *newer, const ZelReaction *older) {
                return buildMessage(*ctx, r, newer, older);
            },
            [](int offset, int limit) -> QCoro::Task<QList<ZelReaction>> {
                // The controller hands over offset then limit, while the call takes limit then
                // offset, so the swap is needed. The lambda captures nothing, so the coroutine
                // does not depend on the closure once it is suspended.
                auto task = zelApi().reaction.list(kAcc, kChat, limit, offset);
                const RpcReactionList page = co_await std::move(task);
                co_return page.reactions;
            },
            [](const ZelReaction &r) { return r.created(); }, SmartListType::reactions);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        SmartList::Options options;
        options.chat = true;
        options.padding = QMargins(12, 8, 12, 8);
        options.cacheExtent = 4000;
        view = new SmartList(controller.get(), options);
        column->addWidget(view);
        window.add(new qam::QuickActionMenu(page));
    }
    // Loads pages until the showcase at the newest end is held.
    bool load()
    {
        // waitFor runs an event loop until the coroutine ends, so the second page is asked for
        // only after the first has arrived. With fewer than 60 messages held the result is false,
        // and the calling test stops at its QVERIFY.
        for (int i = 0; i < 2; ++i)
            QCoro::waitFor(controller->loadMore());
        return controller->count() >= 60;
    }
    MessageRow *row(const QString &id) const
    {
        // Null has two causes here: the view has no element for the id, or the element's child is
        // not a MessageRow. The "ds" check in everyKindShows relies on the second one, and asks
        // rowFor directly to tell them apart.
        SmartListElement *element = view->rowFor(id);
        return element ? qobject_cast<MessageRow *>(element->child()) : nullptr;
    }
    // The newest message whose description is that text.
    std::optional<ZelReaction> byText(const QString &text) const
    {
        // The first match in the controller's order wins. The caller gets a copy, so the result
        // does not point into the list.
        for (const ZelReaction &r : controller->items())
            if (r.description == text)
                return r;
        return std::nullopt;
    }
    std::optional<ZelReaction> byType(ReactionType type) const
    {
        // Same search as byText, but by type: with several messages of one type, the first in the
        // controller's order is the one checked.
        for (const ZelReaction &r : controller->items())
            if (r.type == type)
                return r;
        return std::nullopt;
    }
    MessageRow *rowOfText(const QString &text) const
    {
        // Null when no held message has exactly this description, markup included, or when the
        // message has no row at the moment.
        const auto r = byText(text);
        return r ? row(r->id) : nullptr;
    }
};
} // namespace

// The server, the user and the actor are set up once for all tests, while each test, and each
// theme of screenshots, builds its own ChatList. Scroll position, loaded pages and theme therefore
// do not carry over from one run to the next.
class TestE2eDemoChat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        // Set before the actor is fetched and before a row is built, so that both happen with user
        // 1 as the current user.
        SessionUser::setCurrent([] {
            ZelUser u;
            u.id = 1;
            u.saId = 501;
            u.nick = QStringLiteral("Alice Martin");
            return u;
        }());
        m_actor = QCoro::waitFor(zelApi().actor.actorGet(kAcc, kChat));
        QVERIFY(m_actor);
        // The pictures go to the folder named by ZEL_TEST_SHOTS, or to the temporary folder when
        // the variable is not set.
        m_shots = qEnvironmentVariable("ZEL_TEST_SHOTS", QDir::tempPath());
    }

    void everyKindShows()
    {
        // The window is 4200 high so that many rows are live at once; the checks below look rows
        // up by id and would get null for a message without a live row.
        ChatList list(m_actor, ZelBrightness::light, QSize(900, 4200));
        QVERIFY(list.load());
        list.window.show();
        list.view->relayout();
        // Rows appear while events are handled, so this polls instead of checking once. The
        // lookups below must come after it.
        QTRY_VERIFY(list.view->liveRowCount() > 30);

        // Acts: a view pill, a rating of 4, the status chips, and nothing for "ds".
        const auto view = list.byType(ReactionType::view);
        // A failing QVERIFY leaves the test function, which is why each pointer or optional is
        // checked before the lines that use it.
        QVERIFY(view);
        MessageRow *viewRow = list.row(view->id);
        QVERIFY(viewRow);
        QCOMPARE(viewRow->kind(), MessageRow::Kind::view);
        QVERIFY(viewRow->viewText().endsWith(QStringLiteral(" viewed")));
        const auto rating = list.byType(ReactionType::rating);
        QVERIFY(rating);
        QCOMPARE(list.row(rating->id)->filledStars(), 4);
        const QList<std::pair<ReactionType, QString>> chips{
            {ReactionType::sign, QStringLiteral("Signed")},
            {ReactionType::done, QStringLiteral("Done")},
            {ReactionType::reject, QStringLiteral("Rejected")},
            {ReactionType::freeze, QStringLiteral("Freezed")}};
        // The text doubles as the failure message, so a missing message or row is reported by its
        // chip.
        for (const auto &[type, text] : chips) {
            const auto r = list.byType(type);
            QVERIFY2(r, qPrintable(text));
            QVERIFY2(list.row(r->id), qPrintable(text));
            QCOMPARE(list.row(r->id)->statusChipText(), text);
        }
        const auto ds = list.byType(ReactionType::ds);
        QVERIFY(ds);
        // The message is held by the controller and has an element in the view, but no MessageRow
        // inside it. The zero height checked next shows that it leaves no gap between its
        // neighbours.
        QVERIFY(!list.row(ds->id));
        QCOMPARE(list.view->rowFor(ds->id)->height(), 0);

        // Files: a picture decoded at tile size, a PDF and a text file.
        MessageRow *image = list.rowOfText(QStringLiteral("New [i]header[/i] sketch:"));
        QVERIFY(image && image->attachmentsGrid());
        AttachmentPreview *tile = image->attachmentsGrid()->tiles().first();
        // Decoding ends some time after the row is built, so the tile must be settled before
        // asking whether it shows a picture.
        QTRY_VERIFY(tile->settled());
        QVERIFY(tile->showsPicture());
        QCOMPARE(tile->size(), QSize(96, 96));
        MessageRow *pdf = list.rowOfText(QStringLiteral("The brand guide, as PDF."));
        QVERIFY(pdf && pdf->attachmentsGrid());
        QCOMPARE(pdf->attachmentsGrid()->tiles().first()->kind(), FilePickerType::pdf);
        MessageRow *notes = list.rowOfText(QStringLiteral("Meeting notes"));
        QVERIFY(notes && notes->attachmentsGrid());
        QCOMPARE(notes->attachmentsGrid()->tiles().first()->kind(), FilePickerType::text);

        // Replies: to a message with only a picture, and a quote.
        MessageRow *reply = list.rowOfText(QStringLiteral("Looks good to me."));
        QVERIFY(reply && reply->parentBlock());
        QVERIFY(reply->parentPreview());
        QVERIFY(reply->parentLine().endsWith(QStringLiteral(": Attachment")));
        // Goes from the reply's block back to the parent's own row through its id, to check that
        // the picture-only message shows no text there either.
        MessageRow *onlyFile = list.row(reply->parentBlock()->parent()->id);
        QVERIFY(onlyFile);
        QVERIFY(!onlyFile->showsText());
        MessageRow *quote = list.rowOfText(QStringLiteral("Which build?"));
        QVERIFY(quote);
        QVERIFY(quote->parentLine().contains(QStringLiteral("the release branch")));

        // Rich and plain texts, links and mentions, right to left.
        for (const ZelReaction &r : list.controller->items()) {
            if (r.description.startsWith(QStringLiteral("[b]Plan for Friday")) ||
                r.description.startsWith(QStringLiteral("[md]"))) {
                QVERIFY(list.row(r.id));
                QVERIFY(list.row(r.id)->isRich());
                // A height above 40 shows that the rich content was laid out and did not collapse.
                QVERIFY(list.row(r.id)->richText()->height() > 40);
            }
        }
        MessageRow *links = nullptr;
        for (const ZelReaction &r : list.controller->items())
            if (r.description.startsWith(QStringLiteral("See https://example.org/plan")))
                links = list.row(r.id);
        QVERIFY(links);
        QVERIFY(!links->isRich());
        // The text is not rich, yet its links are still found: the plain path marks them as spans
        // of the text.
        QCOMPARE(links->plainText()->spans().links.size(), 3);
        const QString arabic = QString::fromUtf8("مرحبا بالجميع، الاجتماع غدا في العاشرة.");
        QVERIFY(list.rowOfText(arabic));
        QCOMPARE(list.rowOfText(arabic)->plainText()->direction(), Qt::RightToLeft);
        QVERIFY(!list.rowOfText(arabic)->settings().isMine);

        // The smart form and the AI answer (a plain bubble until the card exists).
        MessageRow *form = list.rowOfText(QStringLiteral("Please fill in the survey."));
        QVERIFY(form && form->smartFormPanel());
        // The panel's name carries the message id: for an id "m" it would be "msg_form_m", which
        // keeps several forms in one chat apart.
        QCOMPARE(form->smartFormPanel()->objectName(),
                 QStringLiteral("msg_form_") + form->reaction().id);
        MessageRow *answer =
            list.rowOfText(QStringLiteral("Two things: the smoke tests and the tag."));
        QVERIFY(answer);
        QVERIFY(answer->reaction().ai);
        QVERIFY(answer->showsText());
        QVERIFY(!answer->aiAnswerCard());
        // Own messages: read, since Alice's messages were read after them.
        MessageRow *own =
            list.rowOfText(QStringLiteral("Second line of the same thought, grouped."));
        QVERIFY(own);
        QVERIFY(own->settings().isMine);
        // An earlier message by the same author makes this one a follower, so it must not be
        // marked as the first of its group.
        QVERIFY(!own->settings().firstInGroup);
    }

    void screenshots_data()
    {
        // Qt Test runs screenshots() once for each row added here, with the flag read back by
        // QFETCH under the same column name.
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        ChatList list(m_actor, dark ? ZelBrightness::dark : ZelBrightness::light, QSize(900, 1400));
        QVERIFY(list.load());
        list.window.show();
        list.view->relayout();
        // This window is 1400 high against 4200 in everyKindShows, so fewer live rows are asked
        // for.
        QTRY_VERIFY(list.view->liveRowCount() > 10);
        QTest::qWait(300); // picture tiles decode off the UI thread
        const QImage shot = list.window.root->grab().toImage();
        const QString path = QDir(m_shots).filePath(dark ? QStringLiteral("demo_chat_dark.png")
                                                         : QStringLiteral("demo_chat_light.png"));
        QVERIFY(shot.save(path));
        // Painted rows: bubbles, texts and tiles give the picture many colours.
        QSet<QRgb> colours;
        // Every third pixel both ways is enough to count colours: a 900 by 1400 picture gives 300
        // times 467, or 140100, samples. A blank or single-coloured window would stay far below
        // the limit of 50.
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3)
                colours.insert(shot.pixel(x, y));
        QVERIFY2(colours.size() > 50, qPrintable(QString::number(colours.size())));
        // One screen older: the acts, the chips and the files.
        list.controller->scrollController()->jumpTo(1250);
        QTest::qWait(300);
        QVERIFY(list.window.root->grab().save(
            QDir(m_shots).filePath(dark ? QStringLiteral("demo_chat_dark_older.png")
                                        : QStringLiteral("demo_chat_light_older.png"))));
    }

private:
    // A member, so the server outlives initTestCase and still answers the page requests of the
    // later tests.
    SignedInServer m_server;
    std::shared_ptr<ZelActor> m_actor;
    QString m_shots;
};

QTEST_MAIN(TestE2eDemoChat)
#include "tst_e2e_demo_chat.moc"
