// The chat screen and view against the dev server, offscreen: the header by
// kind of chat, its actions and what they push, AI console detection, the
// header's measured height, a frozen chat, the host's quote, the attach button
// while editing, sending with Enter, a failed delete, a long title, the read
// tick of my message while open, paging the unread chat, and screenshots.

#include "Zelvaro/app_routes.h"
#include "api/rpc/api_config.h"
#include "chat_e2e.h"
#include "chat_screen_e2e.h"
#include "components/bbcode_widget.h"
#include "components/edit_view.h"
#include "core/ai/ai_conversations.h"
#include "core/routing/app_route.h"
#include "core/routing/nav_user_info_e.h"
#include "core/routing/zel_router.h"
#include "providers/zel.h"
#include "screens/chat/chat_header.h"
#include "screens/chat/chat_quote_holder.h"
#include "screens/chat/chat_screen.h"
#include "screens/chat/chat_widget.h"
#include "screens/chat/composer/composer_button.h"
#include "screens/chat/composer/tag_field.h"
#include "screens/chat/messages/message_row.h"
#include "screens/chat/placeholders/chat_empty_state.h"
#include "theme/zel_theme.h"
#include "theme/zel_theme_context.h"
#include "widgets/smart_form/event_smart_form_bar.h"
#include "widgets/smart_form/pages_widget.h"
#include "widgets/smart_form/smart_form_panel.h"
#include "widgets/smart_list/smart_list.h"
#include "widgets/smart_list/smart_list_element.h"
#include "widgets/smart_list/smart_list_record.h"
#include "widgets/smart_list/smart_scroll_controller.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QWheelEvent>

using namespace zel;
using namespace zeltest;

using namespace chat_screen_e2e;

// Drives the real chat screen in one QStackedWidget window that the router fills, against a server
// started once for the whole run. Each case starts from a prepared server and a fresh sign-in,
// opens a chat by id through the route table, and then acts through widgets, the controller, or
// events pushed by the server. Results are read back from widgets, the router's stack, recorded
// analytics lines and the server's own thread. The server, window and theme are shared state, so a
// case that resizes the window or switches the theme puts it back at its end.
class TstE2eChatScreen : public QObject
{
    Q_OBJECT
    ChatServer m_chat;
    // A second signed-in user, separate from the app's own session, so messages can reach a chat
    // from somebody other than Alice.
    std::unique_ptr<zeldev::TestClient> m_bruno;
    // Host widget of the router. It is emptied in cleanupTestCase, not by the destructor, so that
    // the screens go while the application still runs.
    std::unique_ptr<QStackedWidget> m_host;
    // Theme scope set on the host window; the screenshot rows switch it between dark and light.
    ZelThemeScope *m_theme = nullptr;

    // Shared way into a chat: it looks up the actor, navigates, and returns the screen now on
    // show. The result is null if the actor is not found or no chat screen appears. A later call
    // navigates away first, so pointers from an earlier call should not be used after it.
    ChatScreen *openChat(const QString &id)
    {
        // A missing actor ends here, before the router is touched, so the previous screen stays
        // where it was.
        auto actor = m_chat.actor(id);
        if (!actor)
            return nullptr;
        // Starting from /settings gives the chat a known page below it. The back button case
        // depends on this: it expects /settings after leaving the chat.
        ZelRouter::instance().go(QStringLiteral("/settings"));
        Routes::chat.push(nullptr, actor);
        ChatScreen *screen = shownChat();
        // Sizes, scroll positions and grabbed images only mean something once the window is
        // exposed, so the cases get the screen after that.
        if (screen)
            QTest::qWaitForWindowExposed(m_host.get());
        return screen;
    }
    int captured(const QString &line) const { return int(m_chat.analytics.count(line)); }

private Q_SLOTS:
    // The order matters: the clients need the started server's fixture, and the router needs its
    // routes and host before the first case navigates. A failed check here makes Qt Test skip the
    // test functions.
    void initTestCase()
    {
        QVERIFY(m_chat.start());
        m_bruno = std::make_unique<zeldev::TestClient>(m_chat.server().fixture());
        // User 2 is also the peer that callAndVideoOptions expects in the one-to-one chat. An
        // empty answer from signIn counts as failure.
        QVERIFY(!m_bruno->signIn(2).isEmpty());
        signInAlice(true);
        installAppRoutes();
        m_host = std::make_unique<QStackedWidget>();
        m_host->resize(700, 800);
        m_theme = new ZelThemeScope(m_host.get(), ZelTheme::light());
        ZelRouter::instance().setHost(m_host.get());
        m_host->show();
    }
    // Qt Test calls this before each test function and again before each data row, so two rows of
    // one case do not share the server state that prepare() sets up.
    void init()
    {
        QVERIFY(m_chat.prepare());
        signInAlice(true);
    }
    void cleanupTestCase()
    {
        // The router lets go of its host first, then the host is destroyed. The other order would
        // leave the router with a pointer to a dead widget.
        ZelRouter::instance().resetForTest();
        m_host.reset();
        // No event loop runs after this point, so widgets waiting in deleteLater() are deleted
        // here by hand, while QApplication still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The flag picks the branch of expectations; the checks after the branch hold for both kinds.
    void theHeaderByKindOfChat_data()
    {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<bool>("oneToOne");
        QTest::addRow("one-to-one") << kChat << true;
        QTest::addRow("group") << kGroup << false;
    }
    void theHeaderByKindOfChat()
    {
        QFETCH(QString, chat);
        QFETCH(bool, oneToOne);
        ChatScreen *screen = openChat(chat);
        QVERIFY(screen);
        ChatHeader *header = screen->header();
        QVERIFY(header);
        QCOMPARE(header->titleLabel()->text(), screen->actor()->title());
        if (oneToOne) {
            // isHidden() reads the label's own flag, while isVisible() would also be false for a
            // label whose parent is not shown. The check therefore tells a hidden subtitle from an
            // unshown window.
            QVERIFY(header->subtitleLabel()->isHidden());
            QCOMPARE(header->callButton()->label(), QStringLiteral("Call"));
        } else {
            const int n = int(screen->actor()->access.size());
            // Guards the next checks: with an empty access list the text comparison could pass on
            // "0 members" and prove little.
            QVERIFY(n > 0);
            QVERIFY(!header->subtitleLabel()->isHidden());
            QCOMPARE(header->subtitleLabel()->text(), QStringLiteral("%1 members").arg(n));
            // A change of the actor shows at once, in the same header.
            ZelActor::Changes rename;
            rename.title = QStringLiteral("Renamed room");
            screen->actor()->update(rename);
            // Comparing pointers shows that the header was updated in place. A rebuilt header
            // would leave the pointer held by this case dangling.
            QCOMPARE(screen->header(), header);
            QCOMPARE(header->titleLabel()->text(), QStringLiteral("Renamed room"));
            QCOMPARE(header->callButton()->label(), QStringLiteral("Audio meeting"));
        }
        QCOMPARE(header->videoButton()->label(), QStringLiteral("Video meeting"));
        QCOMPARE(header->infoArea()->accessibleName(), QStringLiteral("Chat info"));
        QCOMPARE(header->callButton()->size(), QSize(44, 44));
        QVERIFY(!screen->chat()->aiConsole());
    }

    // Builds a header directly from a local actor, without server, router or screen, so the count
    // is known exactly: five access entries must read "5 members".
    void membersOfAFiveEntryGroup()
    {
        auto actor = std::make_shared<ZelActor>();
        actor->id = QStringLiteral("local-group");
        actor->accId = kAcc;
        // The chat type is read from the actor's data. It is what makes the call button say "Audio
        // meeting" here instead of "Call".
        actor->data = Json{{"chatType", "group"}};
        for (int i = 1; i <= 5; ++i) {
            AccessUser u;
            u.userId = i;
            actor->access.append(u);
        }
        // The remaining arguments stay empty because this case only reads labels and clicks
        // nothing.
        ChatHeader header(actor, {}, {}, {}, {});
        QCOMPARE(header.subtitleLabel()->text(), QStringLiteral("5 members"));
        QCOMPARE(header.callButton()->label(), QStringLiteral("Audio meeting"));
    }

    // Clicks both call buttons and inspects the options each one leaves on the router's stack. The
    // call carries the peer and an open microphone; the video meeting carries neither.
    void callAndVideoOptions()
    {
        ChatScreen *screen = openChat(kChat);
        QVERIFY(screen);
        const ZelUser peer = screen->actor()->p2pChatUser();
        QCOMPARE(peer.id, 2);
        QTest::mouseClick(screen->header()->callButton(), Qt::LeftButton);
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/meeting"));
        // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
        // payload fails the next check. The pointer refers to the route's own data and is read
        // before that route is popped.
        const auto *call = std::any_cast<CallOptions>(&ZelRouter::instance().stack().last().extra);
        QVERIFY(call);
        QCOMPARE(call->actorId, kChat);
        QCOMPARE(call->workspaceId, kAcc);
        // An empty call id goes with a call that is being started from the chat, as opposed to one
        // that already has an id.
        QVERIFY(call->callId.isEmpty());
        QVERIFY(call->microphoneOn);
        QVERIFY(!call->cameraOn);
        // The expected value is wrapped in an optional, so an unset peer fails the comparison as
        // well as a wrong one.
        QCOMPARE(call->peerUserId, std::optional<qint64>(peer.id));
        QCOMPARE(call->peerSaId, std::optional<qint64>(peer.saId));
        QCOMPARE(ZelRouter::instance().currentQuery().value(QStringLiteral("title")),
                 screen->actor()->title());
        // Back to the chat, whose screen was kept below the meeting, so the same header can be
        // clicked again.
        ZelRouter::instance().pop();
        QTest::mouseClick(screen->header()->videoButton(), Qt::LeftButton);
        const auto *video = std::any_cast<CallOptions>(&ZelRouter::instance().stack().last().extra);
        QVERIFY(video);
        QVERIFY(!video->microphoneOn);
        QVERIFY(!video->cameraOn);
        // A meeting is not aimed at one person, even when it is started from a one-to-one chat.
        QVERIFY(!video->peerUserId);
        QVERIFY(!video->peerSaId);
        ZelRouter::instance().pop();
        QTest::mouseClick(screen->header()->backButton(), Qt::LeftButton);
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/settings"));
        // One recorded line per control is enough. The control's name is passed as the failure
        // message, so a failed run says which button left no line.
        for (const char *control : {"back", "call", "video"})
            QVERIFY2(std::any_of(m_chat.analytics.begin(), m_chat.analytics.end(),
                                 [control](const QString &l) {
                                     return l.startsWith(QLatin1String("capture ui_control")) &&
                                            l.contains(QLatin1String(control));
                                 }),
                     control);
    }

    // The same header area leads to two places: chat information for a group, and the other
    // person's page for a one-to-one chat.
    void infoOpensThePeerOrTheChatInformation()
    {
        ChatScreen *group = openChat(kGroup);
        QTest::mouseClick(group->header()->infoArea(), Qt::LeftButton);
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/event/info"));
        QCOMPARE(ZelRouter::instance().currentQuery().value(QStringLiteral("routeFrom")),
                 QStringLiteral("chat"));
        ChatScreen *p2p = openChat(kChat);
        QTest::mouseClick(p2p->header()->infoArea(), Qt::LeftButton);
        // Polled, unlike the group's route above, because the person's page does not have to be on
        // the stack as soon as the click returns.
        QTRY_COMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/user"));
        QVERIFY(std::any_of(m_chat.analytics.begin(), m_chat.analytics.end(), [](const QString &l) {
            return l.contains(QLatin1String("open_info"));
        }));
    }

    // The capitals row pins down that the ref is matched with its case: "ai-console-x" is a
    // console and "AI-CONSOLE-x" is not.
    void aiConsoleByRefOrList_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<bool>("ai");
        QTest::addRow("console ref") << "ai-console-x" << true;
        QTest::addRow("capitals") << "AI-CONSOLE-x" << false;
        QTest::addRow("other") << "p2p-1-2" << false;
    }
    // Calls the static check on a bare actor. Its id is in no list of consoles, so only the ref
    // can decide the result.
    void aiConsoleByRefOrList()
    {
        QFETCH(QString, ref);
        QFETCH(bool, ai);
        ZelActor actor;
        actor.id = QStringLiteral("not-in-the-list");
        actor.ref = ref;
        QCOMPARE(ChatScreen::isAiConsole(actor), ai);
    }

    // The height travels from the header through the screen to the chat's top inset, and from
    // there into the list's top padding. If one step were missed, the oldest messages would end up
    // beneath the header.
    void aTallerHeaderMovesTheOldestEnd()
    {
        ChatScreen *screen = openChat(kGroup);
        QVERIFY(screen);
        // The screen starts with a constant and replaces it once the header is laid out. Waiting
        // for the change keeps the case from comparing against the starting value.
        QTRY_VERIFY(screen->headerHeight() != ChatScreen::kInitialHeaderHeight);
        const double measured = screen->headerHeight();
        QCOMPARE(screen->chat()->topInset(), measured);
        // The height is cut to a whole number before the gap is added: a measured 63.5 gives 63 +
        // 8 = 71.
        QCOMPARE(screen->chat()->list()->padding().top(), int(measured) + 8);
        // Large text: the header grows and the list's oldest end follows.
        screen->header()->titleLabel()->setMinimumHeight(90);
        // The layout pass that follows the new minimum height runs later, so the growth is polled.
        // The padding is then expected to match without further waiting.
        QTRY_VERIFY(screen->headerHeight() > measured);
        QVERIFY(screen->headerHeight() > ChatScreen::kInitialHeaderHeight);
        QCOMPARE(screen->chat()->list()->padding().top(), int(screen->headerHeight()) + 8);
    }

    // Opens a frozen chat and then a normal group, so that the missing composer and hidden hint
    // are shown to come from the frozen state and not from the chat screen as such.
    void aFrozenChatHasNoComposer()
    {
        ChatScreen *screen = openChat(kFrozen);
        QVERIFY(screen);
        ChatWidget *chat = screen->chat();
        // The composer is null in a frozen chat, not merely disabled, so code that works on
        // composer() must allow for that.
        QVERIFY(!chat->composer());
        QVERIFY(chat->smartFormBar());
        QVERIFY(chat->emptyState()->hintLabel()->isHidden());
        ChatScreen *open = openChat(kGroup);
        QVERIFY(open->chat()->composer());
        // Again the label's own flag, which can be read even when the group has messages and its
        // empty state is not on show.
        QVERIFY(!open->chat()->emptyState()->hintLabel()->isHidden());
    }

    // Follows a quote along its path: from the screen's holder into the controller's context, and
    // from there into the composer. All of it happens within the setText() call, as nothing here
    // waits.
    void aQuoteHandedOverLaterArrives()
    {
        ChatScreen *screen = openChat(kChat);
        QVERIFY(screen);
        QTest::qWait(400); // past the 300 ms hand-over
        screen->quoteHolder()->setText(QStringLiteral("from the details tab"));
        ChatWidget *chat = screen->chat();
        QVERIFY(chat->controller()->composerContext());
        QCOMPARE(chat->controller()->composerContext()->text,
                 QStringLiteral("from the details tab"));
        QCOMPARE(chat->composer()->context()->text, QStringLiteral("from the details tab"));
        // The holder is emptied once the quote is taken, so it cannot hand over the same text a
        // second time.
        QVERIFY(screen->quoteHolder()->text().isEmpty());
    }

    // Steps through the contexts in an order that covers each way out of editing: replaced by a
    // reply, and cleared. Attaching has to come back in both.
    void attachIsDisabledWhileEditing()
    {
        ChatScreen *screen = openChat(kChat);
        ChatWidget *chat = screen->chat();
        QTRY_VERIFY(chat->controller()->list()->count() > 0);
        // A copy of the record, so the later edit and reply calls work on the same message even if
        // the list changes meanwhile.
        const ZelReaction message = chat->controller()->list()->at(0);
        QVERIFY(chat->composer()->attachButton()->isEnabled());
        chat->controller()->edit(message);
        QVERIFY(!chat->composer()->attachButton()->isEnabled());
        QCOMPARE(chat->composer()->initialText(), message.description);
        // A reply replaces the edit without clearContext() in between, so the button must follow
        // the kind of the current context and not just whether there is one.
        chat->controller()->reply(message);
        QVERIFY(chat->composer()->attachButton()->isEnabled());
        chat->controller()->edit(message);
        QVERIFY(!chat->composer()->attachButton()->isEnabled());
        chat->controller()->clearContext();
        QVERIFY(chat->composer()->attachButton()->isEnabled());
    }

    // The composer grows with a reply or files above its text: the bottom block
    // grows upwards with it, stays whole in view, and the newest end of the
    // list moves clear of it; the padding follows it again when the context goes.
    void aTallerComposerGrowsUpwards_data()
    {
        QTest::addColumn<bool>("files");
        QTest::addRow("reply") << false;
        QTest::addRow("files") << true;
    }
    // Takes the plain composer as a baseline, adds a context, compares, and then removes it.
    // Geometry is polled after each change because layout runs later in the event loop.
    void aTallerComposerGrowsUpwards()
    {
        QFETCH(bool, files);
        ChatScreen *screen = openChat(kChat);
        ChatWidget *chat = screen->chat();
        QTRY_VERIFY(chat->controller()->list()->count() > 0);
        SendField *composer = chat->composer();
        // Bottom edge of the composer in the chat's own coordinates. A composer at y 740 with
        // height 60 gives 800, which touches the bottom of a chat 800 high.
        const auto bottomOf = [&] {
            return composer->mapTo(chat, QPoint(0, composer->height())).y();
        };
        QTRY_COMPARE(bottomOf(), chat->height());
        QTRY_VERIFY(chat->composerHeight() > 0);
        // The baseline is read only after the composer reported a height; a zero here would make
        // the later "taller" check pass for nothing.
        const double plain = chat->composerHeight();
        const int plainPadding = chat->list()->padding().bottom();
        if (files)
            chat->controller()->filesSelected(
                {FilePickerResult::of(QStringLiteral("/tmp/a.txt"), 10),
                 FilePickerResult::of(QStringLiteral("/tmp/b.txt"), 20)});
        else
            chat->controller()->reply(chat->controller()->list()->at(0));
        QVERIFY(composer->contextBar());
        QTRY_VERIFY(chat->composerHeight() > plain);
        QTRY_COMPARE(bottomOf(), chat->height());
        // The reported height is that of the block around the composer, not of the composer alone.
        QCOMPARE(int(chat->composerHeight()), composer->parentWidget()->height());
        // The list keeps a gap of 12 above the block: a height of 100 means a bottom padding of
        // 112.
        QCOMPARE(chat->list()->padding().bottom(), int(chat->composerHeight()) + 12);
        QVERIFY(chat->list()->padding().bottom() > plainPadding);
        const QRect bar(composer->contextBar()->mapTo(chat, QPoint()),
                        composer->contextBar()->size());
        // Contained as a whole, so a bar that was pushed partly out of the chat fails too.
        QVERIFY(chat->rect().contains(bar));
        chat->controller()->clearContext();
        QVERIFY(!composer->context());
        QTRY_COMPARE(bottomOf(), chat->height());
        // Compared with the block's real height instead of the earlier baseline, so the check does
        // not depend on the composer returning to exactly the same pixel height.
        QTRY_COMPARE(int(chat->composerHeight()), composer->parentWidget()->height());
        QCOMPARE(chat->list()->padding().bottom(), int(chat->composerHeight()) + 12);
    }

    // Covers the three moments when a copy could appear: the local insert, the answer to the
    // request, and the realtime echo. They must all end in one record.
    void enterSendsOneMessage()
    {
        ChatScreen *screen = openChat(kChat);
        ChatWidget *chat = screen->chat();
        QTRY_VERIFY(chat->controller()->list()->count() > 0);
        const QString text = QStringLiteral("typed and sent with Enter");
        chat->composer()->textField()->setFocus();
        QTest::keyClicks(chat->composer()->textField(), text);
        QTest::keyClick(chat->composer()->textField(), Qt::Key_Return);
        // The local copy at once, then one message once the answer and the echo arrived.
        const auto withText = [&] {
            // Counts records by their text, as the id of the local copy need not be the one it has
            // after the answer.
            int n = 0;
            for (const ZelReaction &r : chat->controller()->list()->items())
                n += r.description == text ? 1 : 0;
            return n;
        };
        // Not polled: the local copy must already be in the list when the key press returns,
        // without waiting for the server.
        QCOMPARE(withText(), 1);
        QTRY_VERIFY(m_chat.paramsOf(QStringLiteral("reaction/create")).size() == 1);
        // The text alone would match the local copy, so the status is needed to tell that the
        // message has been accepted.
        const auto delivered = [&] {
            const QList<ZelReaction> items = chat->controller()->list()->items();
            return std::any_of(items.begin(), items.end(), [&](const ZelReaction &r) {
                return r.description == text && r.status == ReactionStatus::sent;
            });
        };
        QTRY_VERIFY(delivered());
        // Leaves time for a late echo. Without the pause, a duplicate that arrives just after the
        // answer would be missed by the last count.
        QTest::qWait(300);
        QCOMPARE(withText(), 1);
    }

    // At the newest end, an own message sent with Enter ends up whole in view
    // above the composer once its answer and echo have arrived; two lines of
    // text make the composer shrink back after the send as well.
    void aSentMessageComesIntoView_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("one line") << QStringLiteral("sent and shown");
        QTest::addRow("two lines") << QStringLiteral("first line\nsecond line");
    }
    // Sends from the newest end and measures where the row comes to rest. Text, scroll position
    // and composer height all change around the send, so the geometry is read only once scrolling
    // has settled.
    void aSentMessageComesIntoView()
    {
        QFETCH(QString, text);
        ChatScreen *screen = openChat(kChat);
        ChatWidget *chat = screen->chat();
        QTRY_VERIFY(chat->controller()->list()->count() > 0);
        SmartScrollController *scroll = chat->controller()->list()->scrollController();
        QTRY_VERIFY(scroll->hasPosition());
        // Position 0 is the newest end of this list. Starting there is a precondition, since the
        // case is about a reader who has not scrolled away.
        QTRY_COMPARE(scroll->pixels(), 0.0);
        chat->composer()->focusField();
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            // Shift+Return breaks the line while plain Return sends. The two-line row thus types
            // "first line", one Shift+Return and "second line", and the message goes out with the
            // Return after the loop.
            if (i > 0)
                QTest::keyClick(chat->composer()->textField(), Qt::Key_Return, Qt::ShiftModifier);
            QTest::keyClicks(chat->composer()->textField(), lines[i]);
        }
        QTest::keyClick(chat->composer()->textField(), Qt::Key_Return);
        // Stays empty until the record has status sent, so the row is looked up by the id it has
        // after delivery.
        const auto sentId = [&]() -> QString {
            for (const ZelReaction &r : chat->controller()->list()->items())
                if (r.description == text && r.status == ReactionStatus::sent)
                    return smartListRecordId(r);
            return {};
        };
        QTRY_VERIFY(!sentId().isEmpty());
        QTRY_VERIFY(!scroll->isAnimating());
        // A second scroll can start after the first one ends, for instance when the echo arrives
        // or the composer shrinks. The pause and the repeated check catch that one too.
        QTest::qWait(200);
        QTRY_VERIFY(!scroll->isAnimating());
        QCOMPARE(scroll->pixels(), 0.0);
        SmartListElement *row = chat->list()->rowFor(sentId());
        QVERIFY(row);
        // Both edges are mapped into the chat's coordinates, because the row and the composer have
        // different parents and their own y values cannot be compared.
        const int rowBottom = row->mapTo(chat, QPoint(0, row->height())).y();
        const int composerTop = chat->composer()->mapTo(chat, QPoint()).y();
        QVERIFY2(rowBottom <= composerTop,
                 qPrintable(QStringLiteral("row ends at %1, composer starts at %2")
                                .arg(rowBottom)
                                .arg(composerTop)));
        // Together with the bottom edge above, this means the row is whole in view and not cut off
        // at the top.
        QVERIFY(row->mapTo(chat, QPoint()).y() >= 0);
    }

    // Makes the server refuse one delete and follows the failure from the service through the
    // controller's signal to the text on screen.
    void aFailedDeleteShowsAToast()
    {
        ChatScreen *screen = openChat(kChat);
        ChatWidget *chat = screen->chat();
        QTRY_VERIFY(chat->controller()->list()->count() > 0);
        // With a count of 1 the fault applies to the next delete request only, so it does not
        // carry on into later ones.
        QVERIFY(m_chat.fault(Json{
            {"match", "reaction/delete"}, {"mode", "rpcError"}, {"reason", "busy"}, {"times", 1}}));
        const ZelReaction first = chat->controller()->list()->at(0);
        // Set up before the delete, as a spy does not see signals sent before it existed.
        QSignalSpy failed(chat->controller(), &ChatController::deleteFailed);
        chat->controller()->service()->deleteMsg(first.id);
        QTRY_COMPARE(failed.size(), 1);
        // Searches the labels of each top-level window, so the check holds whether the toast is a
        // child of the host or a window of its own.
        const auto toastShown = [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                for (QLabel *l : top->findChildren<QLabel *>())
                    if (l->isVisible() && l->text() == QLatin1String("Something went wrong"))
                        return true;
            return false;
        };
        QTRY_VERIFY(toastShown());
    }

    // A form in a message keeps its state while the list builds its row
    // again: after an edit of the message, and after the row left the
    // list's cache extent and came back.
    void aMessageFormKeepsItsState()
    {
        ChatScreen *screen = openChat(QStringLiteral("acme-chat-everything"));
        QVERIFY(screen);
        ChatWidget *chat = screen->chat();
        SmartList *list = chat->list();
        QString id;
        // Finds the message by its text the first time and by its id afterwards. The edit further
        // down changes the text, so a search by text alone would then lose it.
        const auto formMessage = [chat, &id]() -> std::optional<ZelReaction> {
            for (const ZelReaction &r : chat->controller()->list()->items())
                if (id.isEmpty() ? r.description == QLatin1String("Please fill in the survey.")
                                 : r.id == id)
                    return r;
            return std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(formMessage(), 10000);
        id = formMessage()->id;
        // Null while the list holds no row for the message, which the scrolling part below uses as
        // its signal.
        const auto rowOf = [list, &id]() -> MessageRow * {
            SmartListElement *element = list->rowFor(id);
            return element ? qobject_cast<MessageRow *>(element->child()) : nullptr;
        };
        const auto panelOf = [&rowOf]() { return formPanelOf(rowOf()); };
        // Looks up the field anew on each call and gives null at any missing step. A pointer kept
        // from before a rebuild could refer to a deleted widget.
        const auto moodOf = [&panelOf]() -> QLineEdit * {
            SmartFormPanel *panel = panelOf();
            PagesWidget *pages = panel ? panel->pagesWidget() : nullptr;
            if (!pages || !pages->view())
                return nullptr;
            for (auto *edit : pages->view()->findChildren<pxu::PxuEditView *>())
                if (edit->baseProps().id == QLatin1String("mood"))
                    return edit->lineEdit();
            return nullptr;
        };
        // Text of the label that contains "intro", or empty while the page is not there. It is how
        // the case sees that the form's answer changed the page.
        const auto introOf = [&panelOf]() -> QString {
            SmartFormPanel *panel = panelOf();
            PagesWidget *pages = panel ? panel->pagesWidget() : nullptr;
            if (!pages || !pages->view())
                return {};
            for (auto *label : pages->view()->findChildren<pxu::BbcodeWidget *>())
                if (label->toPlainText().contains(QLatin1String("intro")))
                    return label->toPlainText();
            return {};
        };
        // The card opens into its page with a tap on its row.
        QWidget *cardRow = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(panelOf() && (cardRow = panelOf()->findChild<QWidget *>(
                                                   QStringLiteral("smart_form_row"))),
                                 10000);
        // The click toggles the card, so a card that is already open is left alone.
        if (!panelOf()->isExpanded())
            QTest::mouseClick(cardRow, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(moodOf(), 15000);
        // An answer with changes: the page's schema now differs from a fresh load.
        PagesWidget *pages = panelOf()->pagesWidget();
        QPushButton *update = nullptr;
        for (auto *b : pages->view()->findChildren<QPushButton *>(QStringLiteral("pxu_button")))
            if (b->text() == QLatin1String("Update intro"))
                update = b;
        QVERIFY(update);
        // Created before the click so that a quick answer is not missed.
        QSignalSpy settled(pages, &PagesWidget::settled);
        QTest::mouseClick(update, Qt::LeftButton);
        QVERIFY(settled.wait(15000));
        QTRY_VERIFY(introOf().startsWith(QLatin1String("Updated")));
        QTRY_VERIFY(moodOf());
        // Typed after the answer has settled, so the text is a local entry on top of the changed
        // page. Both kinds of state then have to survive.
        QTest::keyClicks(moodOf(), QStringLiteral("calm"));
        const QString page = pages->pageName();
        // Checks three separate things: the typed text, the content changed by the answer, and the
        // page name. A form that was loaded afresh would fail at least the typed text.
        const auto keptState = [&] {
            return moodOf() && moodOf()->text() == QLatin1String("calm") &&
                   introOf().startsWith(QLatin1String("Updated")) && panelOf() &&
                   panelOf()->pagesWidget()->pageName() == page;
        };
        QVERIFY(keptState());

        // An edit changes the message's record: its row is built again.
        const QPointer<MessageRow> before = rowOf();
        // Editing puts the old text into the composer, and the keys add to it: "Please fill in the
        // survey." becomes "Please fill in the survey. Thanks".
        chat->controller()->edit(*formMessage());
        chat->composer()->textField()->setFocus();
        QTest::keyClicks(chat->composer()->textField(), QStringLiteral(" Thanks"));
        QTest::keyClick(chat->composer()->textField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(
            formMessage() && formMessage()->description.endsWith(QLatin1String("Thanks")), 10000);
        // Accepts either sign of a rebuild: the old row was deleted, which sets the QPointer to
        // null, or another row has taken its place. Without this wait the state could be checked
        // on the old row.
        QTRY_VERIFY_WITH_TIMEOUT(!before || rowOf() != before.data(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(), 10000);
        // Checked at once, without polling: the new row must take over the form as it was, not
        // load it again.
        QVERIFY(keptState());

        // Out of the cache extent with the wheel (older pages load on the
        // way), then back to the newest end.
        const auto wheel = [list](int pixels) {
            // Sends a wheel event to the middle of the viewport. Positive values move towards
            // older messages and negative ones towards the newest end.
            const QPointF at(list->viewport()->width() / 2.0, list->viewport()->height() / 2.0);
            QWheelEvent event(at, list->viewport()->mapToGlobal(at), QPoint(0, pixels),
                              QPoint(0, pixels), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(list->viewport(), &event);
        };
        // The condition itself turns the wheel, so each poll scrolls another step until the list
        // drops the row. The limit is long because pages may have to be fetched on the way.
        QVERIFY(QTest::qWaitFor(
            [&] {
                wheel(1500);
                return !list->rowFor(id);
            },
            60000));
        QVERIFY(QTest::qWaitFor(
            [&] {
                wheel(-1500);
                return rowOf() != nullptr;
            },
            30000));
        // Polled this time, since the row has only just been created and its page may need a
        // moment to be in place.
        QTRY_VERIFY_WITH_TIMEOUT(keptState(), 5000);
    }

    // The server's model of a message in the chat, as Alice reads it, with the
    // chat named at its top as realtime events carry it.
    Json serverModel(const QString &chatId, const QString &id)
    {
        zeldev::TestClient alice(m_chat.server().fixture());
        // Takes over the app's session instead of signing in, so the answer is what the user of
        // the app would get.
        alice.setSession(m_chat.server().session());
        const auto reply =
            alice.rpc(QStringLiteral("reaction/list"),
                      Json{{"accId", kAcc.toStdString()},
                           {"rootActorId", chatId.toStdString()},
                           {"limit", 200},
                           {"offset", 0},
                           {"with", Json::array({"user", "attachments", "parentActor:user"})}});
        const Json list = reply.json["result"].value("list", Json::array());
        for (const Json &item : list)
            if (item.value("id", std::string()) == id.toStdString()) {
                Json model = item;
                model["rootActorId"] = chatId.toStdString();
                return model;
            }
        // The start of the answer goes to the log, which tells a failed request from a message
        // that is merely absent.
        qWarning() << reply.body.left(400);
        return Json();
    }

    // A realtime change of who may use a message's smart form shows in its
    // card at once, though the card's panel is kept across row rebuilds.
    void aMessageFormFollowsItsSharingSettings()
    {
        // Pushes the same message twice with different user lists and watches one card. The
        // server's stored message is not changed; only the events carry the new settings.
        const QString chatId = QStringLiteral("acme-chat-everything");
        const QString text = QStringLiteral("Please fill in the survey.");
        ChatScreen *screen = openChat(chatId);
        QVERIFY(screen);
        ChatWidget *chat = screen->chat();
        QString id;
        // The lambda is called inside the macro, so it runs again on each poll and stores the id
        // as soon as the message is loaded.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const ZelReaction &r : chat->controller()->list()->items())
                    if (r.description.startsWith(text)) // an earlier case may have edited it
                        id = r.id;
                return !id.isEmpty();
            }(),
            10000);
        const auto panelOf = [chat, &id]() {
            SmartListElement *element = chat->list()->rowFor(id);
            return formPanelOf(element ? qobject_cast<MessageRow *>(element->child()) : nullptr);
        };
        QTRY_VERIFY_WITH_TIMEOUT(panelOf() && panelOf()->visibility(), 15000);
        // The starting state has to be known, otherwise the later change to notShared would not
        // show that the event caused it.
        QCOMPARE(*panelOf()->visibility(), SmartFormVisibility::visible);
        // Becomes null if the panel is deleted, so the comparison below cannot match a new panel
        // that happens to get the same address.
        const QPointer<SmartFormPanel> kept = panelOf();

        // Shared with another person only: Alice's card says so.
        Json model = serverModel(chatId, id);
        QVERIFY(model.is_object());
        // Alice is user 1, so a list with only 5 leaves her out. The list pushed later holds 1 and
        // 5 and lets her in again.
        model["appSettings"] = Json{{"autorun", true}, {"users", Json::array({5})}};
        QVERIFY(m_chat.push(Json{{"type", "updateReaction"}, {"payload", {{"model", model}}}}));
        QTRY_VERIFY_WITH_TIMEOUT(panelOf() && panelOf()->visibility() &&
                                     *panelOf()->visibility() == SmartFormVisibility::notShared,
                                 10000);
        // The same panel object changed its state. This is the point of the case: a kept panel
        // must still take in new settings.
        QCOMPARE(panelOf(), kept.data());
        QCOMPARE(shownChat(), screen);

        // Shared with her again.
        model["appSettings"] = Json{{"autorun", true}, {"users", Json::array({1, 5})}};
        QVERIFY(m_chat.push(Json{{"type", "updateReaction"}, {"payload", {{"model", model}}}}));
        QTRY_VERIFY_WITH_TIMEOUT(panelOf() && panelOf()->visibility() &&
                                     *panelOf()->visibility() == SmartFormVisibility::visible,
                                 10000);
    }

    // A comment whose model carries the thread's place without any AI state
    // (as realtime events carry it) is a message in a bubble, not an AI card.
    void aCommentWithItsThreadPlaceIsABubble()
    {
        // Pushes a handmade model in place of a stored one, so exactly the fields that matter are
        // present.
        ChatScreen *screen = openChat(kChat);
        QVERIFY(screen);
        ChatWidget *chat = screen->chat();
        QTRY_VERIFY_WITH_TIMEOUT(chat->controller()->list()->count() > 0, 10000);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString id = QStringLiteral("pushed-with-tree-info");
        // The double braces around a single pair matter: they make treeInfo an object with one
        // key. With single braces the JSON library would read the pair as an array of two strings.
        const Json model{{"id", id.toStdString()},
                         {"description", "A plain comment from Bruno"},
                         {"data", {{"type", "comment"}}},
                         {"user", {{"id", 2}, {"nick", "Bruno"}}},
                         {"createdAt", now},
                         {"updatedAt", now},
                         {"treeInfo", {{"rootActorId", kChat.toStdString()}}}};
        QVERIFY(m_chat.push(Json{{"type", "createReaction"}, {"payload", {{"model", model}}}}));
        MessageRow *row = nullptr;
        // The condition also sets row, which the checks below use once it has been found.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                SmartListElement *element = chat->list()->rowFor(id);
                row = element ? qobject_cast<MessageRow *>(element->child()) : nullptr;
                return row != nullptr;
            }(),
            10000);
        QVERIFY(!row->aiAnswerCard());
        QVERIFY(!row->bubbleRect().isEmpty());
        // Checks the record as well as the row, so the bubble is not just a matter of how the row
        // was drawn.
        for (const ZelReaction &r : chat->controller()->list()->items())
            if (r.id == id)
                QVERIFY(!r.ai);
    }

    // A title too long for the header is cut with an ellipsis at its end.
    void aLongTitleEndsWithAnEllipsis()
    {
        // Narrows the window until the title no longer fits, then compares what is drawn with the
        // full text and with the room available.
        ChatScreen *screen = openChat(kGroup);
        QVERIFY(screen);
        ChatHeader *header = screen->header();
        const QString title =
            QStringLiteral("Quarterly planning for the northern region and everything after it");
        ZelActor::Changes changes;
        changes.title = title;
        screen->actor()->update(changes);
        m_host->resize(360, 800);
        // Waits for the layout to give the label less width than the whole title needs; before
        // that there is nothing to cut.
        QTRY_VERIFY(header->titleLabel()->width() <
                    header->titleLabel()->fontMetrics().horizontalAdvance(title));
        QCOMPARE(header->titleLabel()->text(), title); // whole, for the tooltip and readers
        const QString shown = header->shownTitle();
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        // Without its last character, the ellipsis, the drawn text must be the beginning of the
        // title: "Quarterly plan…" leaves "Quarterly plan".
        QVERIFY(title.startsWith(shown.chopped(1)));
        QVERIFY(header->titleLabel()->fontMetrics().horizontalAdvance(shown) <=
                header->titleLabel()->contentsRect().width());
        QVERIFY(m_host->grab().toImage().save(QDir::temp().filePath("chat_header_long.png")));
        // Back to the width set in initTestCase, since the window is shared with the cases that
        // follow.
        m_host->resize(700, 800);
        // A title that fits is drawn whole.
        changes.title = QStringLiteral("Short");
        screen->actor()->update(changes);
        QTRY_COMPARE(header->shownTitle(), QStringLiteral("Short"));
    }

    // My message turns read on screen while the chat is open, as the
    // others' read time passes it.
    void myMessageTurnsReadWhileOpen()
    {
        // Changes the read time on the actor directly instead of sending a read event, so only the
        // path from the actor to the row is under test.
        ChatScreen *screen = openChat(kChat);
        ChatWidget *chat = screen->chat();
        QTRY_VERIFY(chat->controller()->list()->count() > 0);
        chat->controller()->send(QStringLiteral("Read me"));
        // Skips the record while its id still equals rid(), so the id kept below is the one the
        // message has after the server's answer.
        const auto mine = [&]() -> std::optional<ZelReaction> {
            for (const ZelReaction &r : chat->controller()->list()->items())
                if (r.description == QLatin1String("Read me") && r.id != r.rid())
                    return r;
            return std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(mine(), 10000);
        const QString id = mine()->id;
        // Looked up on each use, because the list may build the row again when the record or the
        // read time changes.
        const auto row = [&]() -> MessageRow * {
            SmartListElement *element = chat->list()->rowFor(id);
            return element ? qobject_cast<MessageRow *>(element->child()) : nullptr;
        };
        // Delivered, not yet read: the sent tick.
        QTRY_VERIFY(row() && !row()->statusGlyph().isEmpty() &&
                    row()->statusGlyph() != MessageRow::sendingClockGlyph());
        QTRY_VERIFY(row()->isVisible());
        const QString sentGlyph = row()->statusGlyph();
        // A picture of the indicator alone, taken while the message is unread, as the baseline for
        // the comparison below.
        const QImage before = row()->grab(row()->statusIndicatorRect()).toImage();
        ZelActor::Changes changes;
        // Equal to the creation time and not later, which tests the boundary: a message created at
        // 1000 counts as read when the read time is 1000.
        changes.maxReadTimeOtherUsers = mine()->createdAt; // what the read event brings
        screen->actor()->update(changes);
        QTRY_VERIFY(row() && row()->statusGlyph() != sentGlyph && !row()->statusGlyph().isEmpty());
        QTRY_VERIFY(row()->isVisible());
        const QImage after = row()->grab(row()->statusIndicatorRect()).toImage();
        QVERIFY(!after.isNull());
        // The glyph could change in the row's data without a repaint. Comparing the pixels shows
        // that the new tick was really drawn.
        QVERIFY(after != before);
        QVERIFY(m_host->grab().toImage().save(QDir::temp().filePath("chat_read_tick.png")));
    }

    // Opened on the first of many unread messages, paging back and up shows
    // each message of the server's thread once.
    void theUnreadChatShowsEachMessageOnce()
    {
        // Sent by the other user before the chat is opened, so that they are unread for Alice and
        // the list has to start away from offset 0.
        for (int i = 0; i < 40; ++i) {
            const auto reply = m_bruno->rpc(
                QStringLiteral("reaction/create"),
                Json{{"accId", "ws-acme"},
                     {"rootActorId", kGroup.toStdString()},
                     {"type", "comment"},
                     {"description", QStringLiteral("unread %1").arg(i).toStdString()}});
            QCOMPARE(reply.status, 200);
        }
        ChatScreen *screen = openChat(kGroup);
        QVERIFY(screen);
        // The start must lie more than one page in. Otherwise the first page would reach offset 0
        // and there would be little to load back towards.
        QVERIFY(screen->chat()->controller()->list()->initOffset() >
                SmartListControllerBase::kPageSize);
        auto *list = screen->chat()->controller()->list();
        QTRY_VERIFY(list->count() >= SmartListControllerBase::kPageSize);
        // Paging starts only after the first load is finished, so that two loads do not overlap.
        QTRY_COMPARE(list->state(), SmartListState::ready);
        for (int i = 0; i < 3; ++i)
            QCoro::waitFor(list->loadMore());
        // Loads towards offset 0 until nothing is left before the loaded part. waitFor() keeps the
        // event loop running, so replies can arrive meanwhile.
        while (list->refreshOffset() > 0)
            QCoro::waitFor(list->loadRefresh());
        QStringList shown;
        for (const ZelReaction &r : list->items())
            shown << r.id;
        // A set drops repeated ids, so a smaller size than the list's means that a message is
        // shown twice.
        const QSet<QString> once(shown.begin(), shown.end());
        QCOMPARE(once.size(), shown.size());
        // The loaded part now begins at offset 0, so it is compared with as many ids from the
        // start of the server's thread: 60 shown messages against the first 60.
        const QStringList server = m_chat.serverThread(kGroup, 500).mid(0, shown.size());
        // Order is ignored here. With the duplicates ruled out above, equal sets mean no gap and
        // no message that the server does not have.
        QCOMPARE(once, QSet<QString>(server.begin(), server.end()));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    // Saves one picture per theme in the temp folder for a person to look at; the only automatic
    // check on the image is its brightness at one point.
    void screenshots()
    {
        QFETCH(bool, dark);
        // Set before the chat is opened, so the screen is built under the theme it is pictured in.
        m_theme->setTheme(dark ? ZelTheme::dark() : ZelTheme::light());
        ChatScreen *screen = openChat(kGroup);
        QVERIFY(screen);
        QTRY_VERIFY(screen->chat()->controller()->list()->count() > 0);
        QTest::qWait(300);
        ChatHeader *header = screen->header();
        QTRY_VERIFY(header->isVisible());
        const QImage shot = m_host->grab().toImage();
        const QString path = QDir::temp().filePath(
            QStringLiteral("chat_screen_%1.png").arg(dark ? "dark" : "light"));
        QVERIFY(shot.save(path));
        // The page follows the theme: the corner below the header is dark in dark mode.
        const QColor corner = shot.pixelColor(4, shot.height() / 2);
        // Lightness runs from 0 to 255, so 128 splits it in the middle. One comparison covers both
        // rows: dark must be below it, light must not.
        QCOMPARE(corner.lightness() < 128, dark);
        // The theme scope is shared, so the light theme is put back for whatever runs next.
        m_theme->setTheme(ZelTheme::light());
    }
};

// The application is created before the test object and so outlives it, which widgets need.
// qExec() returns the number of failures, which makes the exit code 0 only when nothing failed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstE2eChatScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_chat_screen.moc"
