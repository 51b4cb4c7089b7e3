// The chat in the client as the program starts it (its own entry composes
// it, against the local dev server): a chat opened from the home chats list
// starts on its first unread message, a message written with Enter is sent
// once, a second user's message arrives live, my message turns read when the
// second user reads; a message written with a mention picked from the list
// and a file picked through the file dialog, a reply from a message's menu;
// and the chats list's compose action starts a one-to-one and a group chat,
// whose picker keeps the rows under the pointer as people are picked.
#include "client_start.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"

#include "actor_card_event.h"
#include "bottom_action_sheet.h"
#include "context_menu_box.h"
#include "core/routing/zel_router.h"
#include "kit_check_box.h"
#include "providers/zel.h"
#include "screens/chat/chat_create.h"
#include "screens/chat/chat_screen.h"
#include "screens/chat/chat_widget.h"
#include "screens/chat/composer/composer_button.h"
#include "screens/chat/composer/mention_suggestion_card.h"
#include "screens/chat/composer/send_field_parent.h"
#include "screens/chat/composer/tag_field.h"
#include "screens/chat/messages/message_menu.h"
#include "screens/chat/messages/message_row.h"
#include "screens/chat/messages/message_text.h"
#include "screens/home/events_list.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_top_bar.h"
#include "screens/settings/whats_new_view.h"
#include "smart_list.h"
#include "smart_list_element.h"
#include "user_card.h"
#include "widgets/users/users_menu_group.h"
#include "widgets/users/users_multi_widget.h"
#include "zel_modal_sheet.h"
#include "zel_theme_context.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zeldev::Json;
using zeltest::homeScreen;
using zeltest::recorded;
using zeltest::recordedCount;
using zeltest::whatsNewOver;

namespace {
constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;
const QString kWorkspace = QStringLiteral("ws-acme");
const QString kUnreadChat = QStringLiteral("acme-chat-unread"); // 45 unread for Alice

ActorCardEvent *rowOf(const QString &actorId)
{
    HomeScreen *home = homeScreen();
    if (!home)
        return nullptr;
    for (ActorCardEvent *row : home->findChildren<ActorCardEvent *>())
        if (row->actor() && row->actor()->id == actorId)
            return row;
    return nullptr;
}

ChatScreen *shownChat()
{
    QWidget *page = ZelRouter::instance().currentPage();
    if (!page)
        return nullptr;
    if (auto *screen = qobject_cast<ChatScreen *>(page))
        return screen;
    return page->findChild<ChatScreen *>();
}

std::optional<ZelReaction> withText(ChatWidget *chat, const QString &text)
{
    for (const ZelReaction &r : chat->controller()->list()->items())
        if (r.description == text)
            return r;
    return std::nullopt;
}

// The row drawn for a message, when it is built.
MessageRow *rowFor(ChatWidget *chat, const QString &id)
{
    SmartListElement *e = chat->list()->rowFor(id);
    return e ? e->findChild<MessageRow *>() : nullptr;
}

// An entry of the bottom menu open in the window.
MenuItemView *bottomEntry(QWidget *window, const QString &title)
{
    const auto sheets = ZelModalSheet::openSheets(window);
    if (sheets.isEmpty())
        return nullptr;
    auto *sheet = qobject_cast<BottomActionSheet *>(sheets.last()->content());
    if (!sheet)
        return nullptr;
    for (MenuItemView *v : sheet->currentPanel()->entries())
        if (v->item().title == title)
            return v;
    return nullptr;
}

QFileDialog *openFileDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *d = qobject_cast<QFileDialog *>(w);
        if (d && d->isVisible())
            return d;
    }
    return nullptr;
}

// The entries of the context menu open in the window.
QList<ContextMenuItem *> openMenuEntries(QWidget *window)
{
    for (ContextMenuBox *box : window->findChildren<ContextMenuBox *>())
        if (!box->items().isEmpty())
            return box->items();
    return {};
}

// The chats list of the home screen.
EventsList *chatsList()
{
    for (EventsList *l : homeScreen()->findChildren<EventsList *>())
        if (l->listType() == SmartListType::chats)
            return l;
    return nullptr;
}

// Opens the chats list's compose popup; the picker in it.
ChatCreate *openCompose()
{
    homeScreen()->onTabSelected(1);
    EventsList *list = nullptr;
    if (!QTest::qWaitFor([&] { return (list = chatsList()) != nullptr; }, kFlowMs))
        return nullptr;
    auto *bar = list->findChild<HomeTopBar *>();
    if (!bar || !bar->composeButton() ||
        !QTest::qWaitFor([&] { return bar->composeButton()->isVisible(); }, kFlowMs))
        return nullptr;
    QTest::mouseClick(bar->composeButton(), Qt::LeftButton, {},
                      bar->composeButton()->rect().center());
    QWidget *window = list->window();
    if (!QTest::qWaitFor([&] { return !ZelModalSheet::openSheets(window).isEmpty(); }, kFlowMs))
        return nullptr;
    return window->findChild<ChatCreate *>();
}

// A click at that point of the window, on whatever the pointer would reach there.
void clickAt(QWidget *window, QPoint at)
{
    QWidget *target = window->childAt(at);
    QVERIFY2(target, qPrintable(QStringLiteral("nothing at %1,%2 of a window of %3x%4")
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(window->width())
                                    .arg(window->height())));
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
}

// Waits for the picker's list to show that user's row.
UserCard *waitForRow(UsersWidget *users, qint64 id)
{
    UserCard *card = nullptr;
    QTest::qWaitFor([&] { return (card = users->rowFor(id)) != nullptr && card->isVisible(); },
                    kFlowMs);
    return card;
}
} // namespace

class TestClientChat : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::TestClient> m_alice;
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;
    QTemporaryDir m_files;

    // Opens the chat from the home chats list's row with the keyboard.
    ChatWidget *openFromHome(const QString &actorId)
    {
        homeScreen()->onTabSelected(1);
        if (!QTest::qWaitFor([&] { return rowOf(actorId) != nullptr; }, kFlowMs))
            return nullptr;
        ActorCardEvent *row = rowOf(actorId);
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Return);
        if (!QTest::qWaitFor(
                [&] { return ZelRouter::instance().screenPath() == QStringLiteral("/chat"); },
                kFlowMs) ||
            !shownChat())
            return nullptr;
        ChatWidget *chat = shownChat()->chat();
        return QTest::qWaitFor([&] { return chat->controller()->list()->count() > 0; }, kFlowMs)
                   ? chat
                   : nullptr;
    }

    // Writes the file and picks it through the attach button, "File" and the
    // file dialog; the composer then shows it above the text.
    void attachThroughDialog(ChatWidget *chat, const QString &fileName, const QByteArray &content)
    {
        SendField *composer = chat->composer();
        QWidget *window = chat->window();
        const QString path = m_files.filePath(fileName);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        QVERIFY(composer->attachButton()->isEnabled());
        QTest::mouseClick(composer->attachButton(), Qt::LeftButton, {},
                          composer->attachButton()->rect().center());
        MenuItemView *fileEntry = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((fileEntry = bottomEntry(window, QStringLiteral("File"))),
                                 kFlowMs);
        fileEntry->click();
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openFileDialog()), kFlowMs);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->clear();
        QTest::keyClicks(name, path);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(composer->context() && composer->context()->files &&
                                     composer->context()->files->size() == 1,
                                 kFlowMs);
    }

    // Types the text into the open chat's composer and sends it with Enter.
    static void writeAndEnter(ChatWidget *chat, const QString &text)
    {
        TagField *field = chat->composer()->textField();
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Leaves the open chat with Back; the chat's view is gone afterwards.
    static void leaveChat(QPointer<ChatWidget> chat)
    {
        ZelRouter::instance().pop();
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/home"),
                                  kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(!chat, kFlowMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString started =
            zeltest::startClient(m_server, m_alice, m_home, m_window, 1, kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY2(zeltest::waitForRealtime(kStartMs), "the realtime socket did not connect");
        QTRY_VERIFY_WITH_TIMEOUT(
            homeScreen() && !homeScreen()->findChildren<ActorCardEvent *>().isEmpty(), kStartMs);
        QTRY_VERIFY_WITH_TIMEOUT(zelNotifier().state().workspace &&
                                     zelNotifier().state().workspace->id == kWorkspace,
                                 kStartMs);
        // The first home screen of a fresh profile offers the release note: skipped.
        WhatsNewView *note = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((note = whatsNewOver(m_window.get())), kStartMs);
        QTest::mouseClick(note->skipButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!whatsNewOver(m_window.get()), kFlowMs);
    }

    // A failed step leaves the home screen on top for the next.
    void cleanup()
    {
        while (ZelRouter::instance().stack().size() > 1 &&
               ZelRouter::instance().screenPath() != QStringLiteral("/home"))
            ZelRouter::instance().pop();
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_alice.reset();
        m_server.reset();
    }

    void openReadAndWrite()
    {
        homeScreen()->onTabSelected(1);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(kUnreadChat), kFlowMs);
        ActorCardEvent *row = rowOf(kUnreadChat);
        QCOMPARE(row->actor()->unreadReactions, 45);
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/chat"),
                                  kFlowMs);
        ChatScreen *screen = shownChat();
        QVERIFY(screen);
        ChatWidget *chat = screen->chat();
        // The first page below the unread ones, then the unread page above it.
        QTRY_VERIFY_WITH_TIMEOUT(!chat->controller()->firstUnreadId().isEmpty(), kFlowMs);
        QList<Json> pages;
        for (const Json &p : recorded(*m_server, QStringLiteral("reaction/list")))
            if (p.value("rootActorId", std::string()) == kUnreadChat.toStdString())
                pages << p;
        QVERIFY(pages.size() >= 2);
        QCOMPARE(pages[0].value("offset", -1), 45);
        QCOMPARE(pages[1].value("offset", -1), 15);
        // Shown rows of unread messages mark them read.
        QTRY_VERIFY_WITH_TIMEOUT(
            !recorded(*m_server, QStringLiteral("reaction/read/update")).isEmpty(), kFlowMs);
        QVERIFY(screen->actor()->unreadReactions < 45);

        // Write with Enter: one message once the answer and the echo arrived.
        const QString text = QStringLiteral("Written in the running client");
        TagField *field = chat->composer()->textField();
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(withText(chat, text) &&
                                     withText(chat, text)->status != ReactionStatus::sending,
                                 kFlowMs);
        QCOMPARE(recorded(*m_server, QStringLiteral("reaction/create")).size(), 1);
        const ZelReaction mine = *withText(chat, text);
        QCOMPARE(chat->controller()->displayStatus(mine), ReactionStatus::sent);

        // Bruno answers from his own session: it arrives live and unread.
        // Whether the answer was ever held with its unread mark (the row may
        // mark it read as soon as it shows).
        bool arrivedUnread = false;
        const QString answer = QStringLiteral("Bruno answers live");
        auto watch =
            connect(chat->controller()->list(), &SmartListControllerBase::changed, this, [&] {
                if (auto r = withText(chat, answer))
                    arrivedUnread = arrivedUnread || r->unreadMark;
            });
        zeldev::TestClient bruno(*m_server);
        QVERIFY(!bruno.signIn(2).isEmpty());
        QCOMPARE(bruno
                     .rpc(QStringLiteral("reaction/create"),
                          Json{{"accId", kWorkspace.toStdString()},
                               {"rootActorId", kUnreadChat.toStdString()},
                               {"type", "comment"},
                               {"description", answer.toStdString()}})
                     .status,
                 200);
        QTRY_VERIFY_WITH_TIMEOUT(withText(chat, answer), kFlowMs);
        QVERIFY(arrivedUnread);
        disconnect(watch);
        // Bruno reads: my message turns read.
        QCOMPARE(bruno
                     .rpc(QStringLiteral("reaction/read/update"),
                          Json{{"accId", kWorkspace.toStdString()},
                               {"rootActorId", kUnreadChat.toStdString()},
                               {"count", 1},
                               {"time", mine.createdAt + 1}})
                     .status,
                 200);
        QTRY_COMPARE_WITH_TIMEOUT(chat->controller()->displayStatus(mine), ReactionStatus::read,
                                  kFlowMs);
        ZelRouter::instance().pop();
    }

    void writeWithAMentionAndAFileThenReply()
    {
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/home"),
                                  kFlowMs);
        ChatWidget *chat = openFromHome(kUnreadChat);
        QVERIFY(chat);
        QWidget *window = chat->window();
        SendField *composer = chat->composer();
        QVERIFY(composer);
        TagField *field = composer->textField();
        const int creates = recorded(*m_server, QStringLiteral("reaction/create")).size();

        // "@" and the start of a name: the mention list offers Bruno; a click picks him.
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Hello @Bru"));
        QTRY_VERIFY_WITH_TIMEOUT(field->suggestionCard() && field->suggestionCard()->isVisible(),
                                 kFlowMs);
        MentionSuggestionCard *card = field->suggestionCard();
        int bruno = -1;
        for (int i = 0; i < card->users().size(); ++i)
            if (card->users()[i].userId == 2)
                bruno = i;
        QVERIFY2(bruno >= 0, "Bruno is not offered");
        const QString nick = card->users()[bruno].name;
        QTest::mouseClick(card->rows().at(bruno), Qt::LeftButton);
        QTRY_VERIFY(!field->suggestionCard() || !field->suggestionCard()->isVisible());
        QTest::keyClicks(field, QStringLiteral("see the agenda"));
        const QString stored = QStringLiteral("Hello [user=2]%1[/user] see the agenda").arg(nick);
        QCOMPARE(composer->serializedText(), stored);

        // A file through the attach button, "File" and the file dialog.
        attachThroughDialog(chat, QStringLiteral("agenda.txt"), "1. Welcome\n2. Scope\n");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(composer->context()->type, SendFieldParentType::file);
        QTRY_VERIFY_WITH_TIMEOUT(composer->contextBar() && composer->contextBar()->isVisible(),
                                 kFlowMs);
        QCOMPARE(composer->serializedText(), stored);
        window->grab().save(QDir::temp().filePath(QStringLiteral("client_chat_compose.png")));

        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(recorded(*m_server, QStringLiteral("reaction/create")).size(),
                                  creates + 1, kFlowMs);
        const Json sent = recorded(*m_server, QStringLiteral("reaction/create")).last();
        QCOMPARE(QString::fromStdString(sent.value("description", std::string())), stored);
        QVERIFY(sent.contains("attachmentIds"));
        QCOMPARE(sent["attachmentIds"].size(), size_t(1));
        QVERIFY(!composer->context());
        // The message comes back once, with the mention shown as a link and the file.
        QTRY_VERIFY_WITH_TIMEOUT(withText(chat, stored) &&
                                     withText(chat, stored)->status != ReactionStatus::sending,
                                 kFlowMs);
        const ZelReaction mine = *withText(chat, stored);
        QCOMPARE(mine.attachments.size(), 1);
        QCOMPARE(mine.attachments.first().title, QStringLiteral("agenda.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(rowFor(chat, mine.id) && rowFor(chat, mine.id)->plainText(),
                                 kFlowMs);
        MessageRow *row = rowFor(chat, mine.id);
        const ZelLinkifiedText &spans = row->plainText()->spans();
        QVERIFY2(spans.text.contains(nick), qPrintable(spans.text));
        QVERIFY(!spans.text.contains(QStringLiteral("[user=")));
        QCOMPARE(spans.links.size(), 1);
        QCOMPARE(spans.links.first().element.kind, LinkElement::Kind::user);
        QCOMPARE(spans.links.first().element.target, QStringLiteral("2"));
        QVERIFY(row->attachmentsGrid());

        // Reply to it from its menu: a secondary click on the bubble, "Reply".
        QTRY_VERIFY_WITH_TIMEOUT(rowFor(chat, mine.id) && rowFor(chat, mine.id)->isVisible(),
                                 kFlowMs);
        // The row may be rebuilt meanwhile (its record replaced by the server's
        // echo), which drops a menu it had opened: it is looked up again each
        // time, and asked again as a person would click again.
        const auto openMenu = [&]() -> MessageMenu * {
            MessageRow *r = rowFor(chat, mine.id);
            return r && r->menu() && r->menu()->isOpen() ? r->menu() : nullptr;
        };
        QDeadlineTimer menuDeadline(kFlowMs);
        while (!openMenu() && !menuDeadline.hasExpired()) {
            if (MessageRow *r = rowFor(chat, mine.id); r && r->isVisible()) {
                const QPoint at = r->bubbleRect().center();
                QContextMenuEvent secondary(QContextMenuEvent::Mouse, at, r->mapToGlobal(at));
                QApplication::sendEvent(r, &secondary);
            }
            QTest::qWaitFor([&] { return openMenu() != nullptr; }, 5000);
        }
        QVERIFY(openMenu());
        QPointer<MessageMenu> menu = openMenu();
        QList<ContextMenuItem *> entries;
        QTRY_VERIFY_WITH_TIMEOUT(!(entries = openMenuEntries(window)).isEmpty(), kFlowMs);
        QCOMPARE(entries.first()->text(), QStringLiteral("Reply"));
        window->grab().save(QDir::temp().filePath(QStringLiteral("client_chat_menu.png")));
        QTest::mouseClick(entries.first(), Qt::LeftButton, {}, entries.first()->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(composer->context() &&
                                     composer->context()->type == SendFieldParentType::reply,
                                 kFlowMs);
        QVERIFY(composer->context()->reaction);
        QCOMPARE(composer->context()->reaction->id, mine.id);
        QTRY_VERIFY_WITH_TIMEOUT(!menu || !menu->isOpen(), kFlowMs);
        field->setFocus();
        const QString answer = QStringLiteral("Replying to my own agenda");
        QTest::keyClicks(field, answer);
        window->grab().save(QDir::temp().filePath(QStringLiteral("client_chat_reply.png")));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(recorded(*m_server, QStringLiteral("reaction/create")).size(),
                                  creates + 2, kFlowMs);
        const Json reply = recorded(*m_server, QStringLiteral("reaction/create")).last();
        QCOMPARE(QString::fromStdString(reply.value("parentId", std::string())), mine.id);
        QTRY_VERIFY_WITH_TIMEOUT(withText(chat, answer) &&
                                     withText(chat, answer)->status != ReactionStatus::sending,
                                 kFlowMs);
        const ZelReaction replied = *withText(chat, answer);
        QVERIFY(replied.parentActor);
        QCOMPARE(replied.parentActor->id, mine.id);
        QTRY_VERIFY_WITH_TIMEOUT(
            rowFor(chat, replied.id) && rowFor(chat, replied.id)->parentBlock(), kFlowMs);
        QVERIFY(!composer->context());
        window->grab().save(QDir::temp().filePath(QStringLiteral("client_chat_replied.png")));
        ZelRouter::instance().pop();
    }

    // A file held up on its way to the server, then a text: leaving the chat
    // loses neither. Both reach the server in the order written, the file
    // attached to its message; a view opened meanwhile shows both on their way.
    void leavingTheChatDuringAnUploadLosesNothing()
    {
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/home"),
                                  kFlowMs);
        zeldev::FaultRule hold;
        hold.match = QStringLiteral("POST /api/2.0/rest/upload");
        hold.mode = QStringLiteral("hold");
        hold.times = 1;
        m_server->server().faults().add(hold);
        const int creates = recordedCount(*m_server, QStringLiteral("reaction/create"));
        const int uploads = recordedCount(*m_server, QStringLiteral("POST /api/2.0/rest/upload"));
        QPointer<ChatWidget> chat = openFromHome(kUnreadChat);
        QVERIFY(chat);
        attachThroughDialog(chat, QStringLiteral("minutes.txt"), "Minutes of the kick-off\n");
        if (QTest::currentTestFailed())
            return;
        const QString file = QStringLiteral("file");
        const QString second = QStringLiteral("second");
        writeAndEnter(chat, file);
        QTRY_VERIFY_WITH_TIMEOUT(withText(chat, file), kFlowMs);
        writeAndEnter(chat, second);
        QTRY_VERIFY_WITH_TIMEOUT(withText(chat, second), kFlowMs);
        // The upload is held: nothing is created yet, the text waits for the file.
        QTRY_COMPARE_WITH_TIMEOUT(
            recordedCount(*m_server, QStringLiteral("POST /api/2.0/rest/upload")), uploads + 1,
            kFlowMs);
        QTest::qWait(300);
        QCOMPARE(recordedCount(*m_server, QStringLiteral("reaction/create")), creates);
        QCOMPARE(withText(chat, file)->status, ReactionStatus::sending);
        QCOMPARE(withText(chat, second)->status, ReactionStatus::sending);
        leaveChat(chat);
        if (QTest::currentTestFailed())
            return;

        // Opened again while the file is still held: both show, on their way, once.
        chat = openFromHome(kUnreadChat);
        QVERIFY(chat);
        const auto shownOnce = [&](const QString &text) {
            int n = 0;
            for (const ZelReaction &r : chat->controller()->list()->items())
                n += r.description == text ? 1 : 0;
            return n == 1;
        };
        QVERIFY(shownOnce(file));
        QVERIFY(shownOnce(second));
        QCOMPARE(withText(chat, file)->status, ReactionStatus::sending);
        QCOMPARE(withText(chat, file)->attachments.size(), 1);
        QCOMPARE(withText(chat, second)->status, ReactionStatus::sending);
        chat->window()->grab().save(
            QDir::temp().filePath(QStringLiteral("client_chat_sending_again.png")));
        leaveChat(chat);
        if (QTest::currentTestFailed())
            return;

        // The upload goes on with no view open: both messages are created, in order.
        const int released = m_server->server().releaseHeld();
        QCOMPARE(released, 1);
        QTRY_COMPARE_WITH_TIMEOUT(recordedCount(*m_server, QStringLiteral("reaction/create")),
                                  creates + 2, kFlowMs);
        const QList<Json> sent =
            recorded(*m_server, QStringLiteral("reaction/create")).mid(creates);
        QCOMPARE(QString::fromStdString(sent[0].value("description", std::string())), file);
        QVERIFY(sent[0].contains("attachmentIds"));
        QCOMPARE(sent[0]["attachmentIds"].size(), size_t(1));
        QCOMPARE(QString::fromStdString(sent[1].value("description", std::string())), second);
        QVERIFY(!sent[1].contains("attachmentIds"));

        // Opened once more: the server's two messages, the file attached, once each.
        chat = openFromHome(kUnreadChat);
        QVERIFY(chat);
        QTRY_VERIFY_WITH_TIMEOUT(withText(chat, file) && withText(chat, second) &&
                                     withText(chat, file)->id != withText(chat, file)->rid() &&
                                     withText(chat, second)->id != withText(chat, second)->rid(),
                                 kFlowMs);
        QVERIFY(shownOnce(file));
        QVERIFY(shownOnce(second));
        const ZelReaction withFile = *withText(chat, file);
        QCOMPARE(chat->controller()->displayStatus(withFile), ReactionStatus::sent);
        QCOMPARE(withFile.attachments.size(), 1);
        QCOMPARE(withFile.attachments.first().title, QStringLiteral("minutes.txt"));
        QCOMPARE(chat->controller()->displayStatus(*withText(chat, second)), ReactionStatus::sent);
        QVERIFY(withFile.createdAt <= withText(chat, second)->createdAt);
        ZelRouter::instance().pop();
    }

    void composeStartsAOneToOneChat()
    {
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/home"),
                                  kFlowMs);
        homeScreen()->onTabSelected(1);
        EventsList *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (EventsList *l : homeScreen()->findChildren<EventsList *>())
                    if (l->listType() == SmartListType::chats)
                        list = l;
                return list != nullptr;
            }(),
            kFlowMs);
        auto *bar = list->findChild<HomeTopBar *>();
        QVERIFY(bar && bar->composeButton());
        QTRY_VERIFY_WITH_TIMEOUT(bar->composeButton()->isVisible(), kFlowMs);
        QTest::mouseClick(bar->composeButton(), Qt::LeftButton, {},
                          bar->composeButton()->rect().center());
        QWidget *window = list->window();
        QTRY_VERIFY_WITH_TIMEOUT(!ZelModalSheet::openSheets(window).isEmpty(), kFlowMs);
        ChatCreate *picker = window->findChild<ChatCreate *>();
        QVERIFY(picker);
        QVERIFY(picker->single());
        // Pick Elena (no chat with her yet): the popup closes and the chat opens.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const ZelUser &u : picker->single()->shownUsers())
                    if (u.id == 5)
                        return picker->single()->rowFor(5) != nullptr;
                return false;
            }(),
            kFlowMs);
        UserCard *card = picker->single()->rowFor(5);
        const int creates = recorded(*m_server, QStringLiteral("actor/create")).size();
        QPointer<ChatCreate> open(picker);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        // The picker's popup closes (and the picker with it).
        QTRY_VERIFY_WITH_TIMEOUT(!open, kFlowMs);
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/chat"),
                                  kFlowMs);
        QVERIFY(shownChat());
        QVERIFY(shownChat()->actor()->isP2pChat());
        QCOMPARE(shownChat()->actor()->p2pChatUser().id, 5);
        QCOMPARE(recorded(*m_server, QStringLiteral("actor/create")).size(), creates + 1);
        ZelRouter::instance().pop();
    }

    void composeStartsAGroupChat()
    {
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/home"),
                                  kFlowMs);
        ChatCreate *picker = openCompose();
        QVERIFY(picker);
        QWidget *window = picker->window();
        QPointer<ChatCreate> open(picker);
        // The group entry, then Chiara and Bruno in that order.
        auto *entry = picker->single()->findChild<UsersMenuGroup *>();
        QVERIFY(entry);
        QTRY_VERIFY_WITH_TIMEOUT(entry->link()->isVisible(), kFlowMs);
        QTest::mouseClick(entry->link(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(picker->multi(), kFlowMs);
        UsersMultiWidget *multi = picker->multi();
        for (qint64 id : {3, 2}) {
            UserCard *card = waitForRow(multi->list(), id);
            QVERIFY2(card, qPrintable(QStringLiteral("user %1 not listed").arg(id)));
            QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        }
        QCOMPARE(multi->picked().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(multi->doneButton()->isEnabled(), kFlowMs);
        QTest::mouseClick(multi->doneButton(), Qt::LeftButton);
        // The group step: Create waits for a title.
        QTRY_VERIFY_WITH_TIMEOUT(picker->groupDone(), kFlowMs);
        ChatCreateGroupDone *done = picker->groupDone();
        QCOMPARE(done->users().size(), 2);
        QCOMPARE(done->users()[0].id, 3);
        QCOMPARE(done->users()[1].id, 2);
        QVERIFY(!done->createButton()->isEnabled());
        const QString title = QStringLiteral("Launch crew");
        done->titleEditor()->setFocus();
        QTest::keyClicks(done->titleEditor(), title);
        QVERIFY(done->createButton()->isEnabled());
        window->grab().save(QDir::temp().filePath(QStringLiteral("client_chat_group_step.png")));
        const int creates = recorded(*m_server, QStringLiteral("actor/create")).size();
        QTest::mouseClick(done->createButton(), Qt::LeftButton);
        // The popup closes and the new group chat opens with the chosen people.
        QTRY_VERIFY_WITH_TIMEOUT(!open, kFlowMs);
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/chat"),
                                  kFlowMs);
        ChatScreen *screen = shownChat();
        QVERIFY(screen);
        QCOMPARE(recorded(*m_server, QStringLiteral("actor/create")).size(), creates + 1);
        QCOMPARE(screen->actor()->title(), title);
        QVERIFY(!screen->actor()->isP2pChat());
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QSet<qint64> ids;
                for (const AccessUser &a : screen->actor()->access)
                    ids.insert(a.userId);
                return ids.contains(1) && ids.contains(2) && ids.contains(3);
            }(),
            kFlowMs);
        QVERIFY(screen->chat()->composer());
        screen->window()->grab().save(
            QDir::temp().filePath(QStringLiteral("client_chat_group.png")));
        ZelRouter::instance().pop();
    }

    // The group picker as a user meets it: the first pick leaves the next
    // row where it was, so a click at its place picks it (not a letter
    // header), and the picked rows carry the kit's ticked box.
    void groupPickKeepsTheNextRowUnderThePointer()
    {
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/home"),
                                  kFlowMs);
        ChatCreate *picker = openCompose();
        QVERIFY(picker);
        QWidget *window = picker->window();
        auto *entry = picker->single()->findChild<UsersMenuGroup *>();
        QVERIFY(entry);
        QTRY_VERIFY_WITH_TIMEOUT(entry->link()->isVisible(), kFlowMs);
        QTest::mouseClick(entry->link(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(picker->multi(), kFlowMs);
        UsersMultiWidget *multi = picker->multi();
        // Bruno and Chiara: the first two rows, under "B" and "C".
        UserCard *bruno = waitForRow(multi->list(), 2);
        UserCard *chiara = waitForRow(multi->list(), 3);
        QVERIFY(bruno && chiara);
        // The sheet has risen and the list stands still.
        QPoint last(-1, -1);
        int still = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QPoint now = chiara->mapTo(window, chiara->rect().center());
                still = now == last ? still + 1 : 0;
                last = now;
                return still >= 5;
            },
            kFlowMs));
        const QPoint chiaraAt = chiara->mapTo(window, chiara->rect().center());
        clickAt(window, bruno->mapTo(window, bruno->rect().center()));
        QTRY_COMPARE_WITH_TIMEOUT(multi->picked().size(), 1, kFlowMs);
        QCOMPARE(multi->picked().first().id, 2);
        QCoreApplication::processEvents();
        clickAt(window, chiaraAt);
        QTRY_COMPARE_WITH_TIMEOUT(multi->picked().size(), 2, kFlowMs);
        QCOMPARE(multi->picked().at(1).id, 3);
        // Both rows show the kit's box: filled with the accent colour.
        QCoreApplication::processEvents();
        const QImage shot = window->grab().toImage();
        shot.save(QDir::temp().filePath(QStringLiteral("client_chat_group_pick.png")));
        for (qint64 id : {2, 3}) {
            UserCard *card = multi->list()->rowFor(id);
            QVERIFY(card && card->isSelected());
            auto *box = qobject_cast<KitCheckBox *>(card->checkBox());
            QVERIFY2(box, "the picked row's box is not the kit's");
            const QPoint corner = box->mapTo(window, box->boxRect().topLeft() + QPoint(5, 14));
            QCOMPARE(shot.pixelColor(corner * shot.devicePixelRatio()).rgb(),
                     ZelThemeContext::zel(card).primary.fill.q().rgb());
        }
        QPointer<ChatCreate> open(picker);
        for (ZelModalSheet *sheet : ZelModalSheet::openSheets(window))
            sheet->dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(!open, kFlowMs);
    }
};

int main(int argc, char **argv)
{
    // No session bus: the client keeps its token key in the profile.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelvaro"));
    TestClientChat test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_client_chat.moc"
