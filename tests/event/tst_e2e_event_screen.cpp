// The event screen against the dev server over HTTPS and WSS, with Alice
// signed in on "ws-acme": the start tab and the view mark, tab reporting,
// the star, the details tab (access requests, reactions and their failures,
// "No Content", the quote into the chat tab, attachments, read-aloud during a
// call) and the access-denied and not-found screens.

#include "api/rpc/zel_api.h"
#include "api_rpc/rpc_test_support.h"
#include "core/callkit/call_kit_seam.h"
#include "core/speech/description_speaker.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "core/zelvaro_sdk.h"
#include "fake_tts.h"
#include "kit_empty_state.h"
#include "kit_pill.h"
#include "kit_round_button.h"
#include "kit_segmented_tabs.h"
#include "models/zel_actor.h"
#include "providers/zel.h"
#include "screens/chat/chat_controller.h"
#include "screens/chat/chat_widget.h"
#include "screens/event/details_attachments.h"
#include "screens/event/event_access_denied_screen.h"
#include "screens/event/event_reaction_bar.h"
#include "screens/event/event_screen.h"
#include "screens/event/event_tab_details.h"
#include "screens/event/event_tabs.h"
#include "screens/event/event_top_bar.h"
#include "utils/app_toast.h"
#include "view_fixture.h"
#include "widgets/rich_text/details_content.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

using namespace zel;
using namespace zeltest;

namespace {
// The ids name events in the dev server's data, and the tests lean on what those hold: the survey
// has a form but no description, the archive gives Alice no right to modify, the approval has
// seven attachments and the library 150.
const QString kWorkspace = QStringLiteral("ws-acme");
const QString kApproval = QStringLiteral("acme-event-approval");
const QString kContract = QStringLiteral("acme-event-contract");
const QString kFrozen = QStringLiteral("acme-event-frozen");
const QString kLibrary = QStringLiteral("acme-event-library");
const QString kSurvey = QStringLiteral("acme-event-survey");
const QString kArchive = QStringLiteral("acme-event-archive");

// A call engine that says a call runs.
class BusyCallKit : public CallKitSeam
{
public:
    // Setting the flag tells nobody. A test has to emit changed() afterwards for the details tab
    // to take note.
    bool active = false;
    bool IsActiveCall() const override { return active; }
};
} // namespace

// The tests share one server and one signed-in session, made in initTestCase(), while init()
// prepares the server and empties both logs before each test and each data row. What a screen did
// is checked from several sides: the requests the server recorded, the analytics lines, the
// toasts, and the actor object, which the test and the screen share through a shared_ptr so that
// the screen's changes show up in the test's copy.
class TstE2eEventScreen : public QObject
{
    Q_OBJECT
    SignedInServer m_server;
    // A second user who talks to the server directly, past the app's own client. It is made in
    // initTestCase() because it needs the fixture of a started server.
    std::unique_ptr<zeldev::TestClient> m_bruno;
    QStringList m_analytics;
    QStringList m_toasts;

    // Reads an event as Alice sees it; a failed read logs its error and gives null. Tests may edit
    // the returned object, for example clear reactionsStats, to play a copy that is out of step
    // with the server.
    std::shared_ptr<ZelActor> fetch(const QString &id)
    {
        QString error;
        auto actor = awaitValue(zelApi().actor.actorGet(kWorkspace, id), &error);
        if (!actor)
            qWarning() << error;
        return actor.value_or(nullptr);
    }
    // Gives the parameters in the order the server recorded the calls. Calls a test makes itself
    // through zelApi() are among them and have to be reckoned in.
    QList<nlohmann::ordered_json> paramsOf(const QString &method) const
    {
        QList<nlohmann::ordered_json> out;
        for (const auto &r : m_server.recorded())
            if (r.method == method)
                out << r.params;
        return out;
    }
    // Counts requests, not successes, so a reaction the server refused is included. A request
    // without a type falls back to an empty string and matches none of the types asked for.
    int reactionsOfType(const QString &type) const
    {
        int n = 0;
        for (const auto &p : paramsOf(QStringLiteral("reaction/create")))
            n += p.value("type", std::string()) == type.toStdString() ? 1 : 0;
        return n;
    }
    // viewMarks() counts finished attempts, not requests: it reaches 1 for a frozen or already
    // viewed event too, where nothing is sent. Waiting for it makes a later check that no request
    // went out meaningful.
    static void waitViewMark(EventScreen *screen)
    {
        QTRY_VERIFY_WITH_TIMEOUT(screen->viewMarks() == 1, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.recordAnalytics(&m_analytics);
        ZelvaroSdk::instance().setAppSettingsForTest(
            AppSettings{m_server.site(), QStringLiteral("Zelvaro")});
        // Toasts land in a list instead of on the screen. The presenter captures this object, so
        // cleanupTestCase() replaces it before the object goes.
        AppToast::setPresenter([this](QWidget *, const QString &text) { m_toasts << text; });
        // With animations off, checks made right after a click see the final state and not a step
        // on the way to it.
        ZelPlatformSettings::instance().setDisableAnimations(true);
        m_bruno = std::make_unique<zeldev::TestClient>(m_server.fixture());
        QVERIFY(!m_bruno->signIn(2).isEmpty());
        // auth() is given only the workspace and the site, not the session, so the session is
        // stored under that site first.
        QCoro::waitFor(Storage::db().upsertSession(m_server.site(), m_server.session(),
                                                   QDateTime::currentMSecsSinceEpoch()));
        QVERIFY(QCoro::waitFor(zelNotifier().auth(kWorkspace, m_server.site())));
        // Alice is user 1, the id the tests pass to getUserReactions().
        QCOMPARE(zelNotifier().state().user->id, qint64(1));
    }
    void init()
    {
        QVERIFY(m_server.prepare());
        m_analytics.clear();
        m_toasts.clear();
    }
    void cleanupTestCase() { AppToast::setPresenter({}); }

    void startTab_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("index");
        QTest::newRow("chat") << "chat" << 1;
        QTest::newRow("meeting") << "meeting" << 2;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("details") << "details" << 0;
        // "people" falls back to details although the strip does have a people tab, at index 3. Of
        // the names listed here, just chat and meeting choose another tab.
        QTest::newRow("people") << "people" << 0;
        QTest::newRow("createRequestAccess") << "createRequestAccess" << 0;
    }
    void startTab()
    {
        QFETCH(QString, tab);
        QFETCH(int, index);
        QCOMPARE(EventScreen::startTab(tab), index);
    }

    // The first opening marks the event viewed once; a second opening of the
    // same (now viewed) event, and a frozen event, send nothing; a duplicate
    // still marks it viewed.
    void markingViewed()
    {
        auto approval = fetch(kApproval);
        QVERIFY(approval);
        // The event must start out unviewed, or the first opening would send nothing. value_or()
        // covers a user without any reactions yet.
        QVERIFY(!approval->getUserReactions(1).value_or(ReactionsStats{}).view);
        {
            ThemedWindow window(ZelBrightness::light, QSize(640, 800));
            auto *screen = window.add(new EventScreen(approval, QString()));
            window.show();
            waitViewMark(screen);
            QCOMPARE(reactionsOfType(QStringLiteral("view")), 1);
            // The screen writes the view into the shared object as well. The next block depends on
            // this: it opens the same object and expects no further request.
            QVERIFY(approval->getUserReactions(1)->view);
        }
        {
            ThemedWindow window(ZelBrightness::light, QSize(640, 800));
            auto *screen = window.add(new EventScreen(approval, QString()));
            window.show();
            waitViewMark(screen);
            QCOMPARE(reactionsOfType(QStringLiteral("view")), 1);
        }
        {
            auto frozen = fetch(kFrozen);
            ThemedWindow window(ZelBrightness::light, QSize(640, 800));
            auto *screen = window.add(new EventScreen(frozen, QString()));
            window.show();
            waitViewMark(screen);
            QCOMPARE(reactionsOfType(QStringLiteral("view")), 1);
        }
        {
            // Viewed elsewhere after this copy was read: the server refuses the repeat.
            auto contract = fetch(kContract);
            QVERIFY(
                QCoro::waitFor(zelApi().reaction.create(kWorkspace, kContract, ReactionType::view))
                    .id.size() > 0);
            // Makes this copy look unviewed while the server already holds the view made above, so
            // the screen sends a repeat.
            contract->reactionsStats.clear();
            ThemedWindow window(ZelBrightness::light, QSize(640, 800));
            auto *screen = window.add(new EventScreen(contract, QString()));
            window.show();
            waitViewMark(screen);
            // The test's own view, then the screen's refused repeat.
            QCOMPARE(reactionsOfType(QStringLiteral("view")), 3);
            QVERIFY(contract->getUserReactions(1)->view);
        }
    }

    void tabsReportOnceWhenSettled()
    {
        auto approval = fetch(kApproval);
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        // Opening on a start tab is not a selection by the user: the expected analytics below hold
        // no line for chat.
        auto *screen = window.add(new EventScreen(approval, QStringLiteral("chat")));
        window.show();
        QCOMPARE(screen->currentTab(), 1);
        QVERIFY(screen->chat());
        KitSegmentedTabs *strip = screen->tabs()->strip();
        // Four clicks, two reports: chat is already current, the first click on index 3 reports
        // people, the second changes nothing, and index 0 reports details.
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(1).center());
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(3).center());
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(3).center());
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(0).center());
        QCOMPARE(screen->currentTab(), 0);
        // The reports come only once the tab has settled, so the list is polled. The filter leaves
        // out other analytics lines but keeps the order of these.
        QTRY_COMPARE(m_analytics.filter(QStringLiteral("screen_tab_selected")),
                     (QStringList{"capture screen_tab_selected screen=event,tab=people",
                                  "capture screen_tab_selected screen=event,tab=details"}));
    }

    void starChangesOnlyAfterTheServer()
    {
        auto approval = fetch(kApproval);
        const bool before = approval->starred;
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        auto *screen = window.add(new EventScreen(approval, QString()));
        window.show();
        // Makes the server answer the star update with an error status, so the first click has to
        // fail.
        QVERIFY(m_server.fault({{"match", "actor/starred/update"}, {"mode", "status"}}));
        QTest::mouseClick(screen->topBar()->starButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_server.countOf(QStringLiteral("actor/starred/update")), 1,
                                  10000);
        // The server has counted the request before the client has dealt with the answer. The
        // pause gives a wrong change of the star time to show.
        QTest::qWait(200);
        QCOMPARE(approval->starred, before);
        // Takes the fault away, so the same click now succeeds.
        QVERIFY(m_server.reset());
        // Attached only after the failed click, so the one signal it waits for belongs to the
        // successful one.
        QSignalSpy changed(screen, &EventScreen::starChanged);
        QTest::mouseClick(screen->topBar()->starButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 10000);
        QCOMPARE(approval->starred, !before);
        QCOMPARE(screen->topBar()->starred(), !before);
        // The line reports the state after the click: an event starred before gives "off", one not
        // starred gives "on".
        QVERIFY(m_analytics.contains(
            QStringLiteral("capture ui_control screen=event,control=star,state=") +
            (before ? "off" : "on")));
    }

    void noModifyRightsNoRequests()
    {
        auto archive = fetch(kArchive);
        QVERIFY(archive && !archive->privs.modify);
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        // The flag that opens the access requests is on, yet without the right to modify, the list
        // is not even asked for.
        auto *details = window.add(new EventTabDetails(archive, true, {}, {}));
        window.show();
        // Nothing is sent, so there is no signal to wait for; a fixed pause gives a stray request
        // time to arrive.
        QTest::qWait(300);
        QCOMPARE(m_server.countOf(QStringLiteral("invite/list")), 0);
        QVERIFY(!details->banner());
    }

    void openInvitesFlag()
    {
        // No requests: nothing opens.
        auto contract = fetch(kContract);
        {
            ThemedWindow window(ZelBrightness::light, QSize(640, 800));
            auto *details = window.add(new EventTabDetails(contract, true, {}, {}));
            // invitesLoaded is emitted for an empty list too. Only after it does a missing popup
            // or banner mean that there are no requests, rather than that the answer is still on
            // its way.
            QSignalSpy loaded(details, &EventTabDetails::invitesLoaded);
            window.show();
            QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
            QVERIFY(!details->invitesPopup());
            QVERIFY(!details->banner());
        }
        // Bruno asks for access: the flag opens the popup, the banner counts it.
        auto bruno = m_bruno->rpc(
            QStringLiteral("access_rule/actor/request/create"),
            Json{{"accId", "ws-acme"}, {"actorId", kFrozen.toStdString()}, {"modify", true}});
        QCOMPARE(bruno.status, 200);
        auto frozen = fetch(kFrozen);
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        auto *details = window.add(new EventTabDetails(frozen, true, {}, {}));
        QSignalSpy loaded(details, &EventTabDetails::invitesLoaded);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        QVERIFY(details->invitesPopup());
        QCOMPARE(details->invites()->size(), 1);
        QVERIFY(details->banner());
        QVERIFY(details->banner()
                    ->findChild<QLabel *>(QStringLiteral("actorInvitesText"))
                    ->text()
                    .startsWith(QStringLiteral("1 access request")));
        // The group icon carries its dot badge at its top end.
        auto *icon = details->banner()->findChild<QWidget *>(QStringLiteral("actorInvitesIcon"));
        auto *dot = details->banner()->findChild<QWidget *>(QStringLiteral("actorInvitesDot"));
        QVERIFY(icon && dot);
        QTRY_VERIFY(dot->isVisible());
        QCOMPARE(dot->parentWidget(), icon);
        QCOMPARE(dot->size(), QSize(8, 8));
        QCOMPARE(dot->geometry().top(), 0);
        // QRect::right() is left + width - 1, so this holds when the dot ends flush with the
        // icon's edge. With a dot 8 wide, its left is the icon's width minus 8.
        QCOMPARE(dot->geometry().right(), icon->width() - 1);
        // The picture is kept for a person to look at; the test itself checks only that it could
        // be saved.
        QVERIFY(details->banner()->grab().save(
            QDir::temp().filePath(QStringLiteral("access_requests_banner.png"))));
    }

    void doubleSignSendsOne()
    {
        auto approval = fetch(kApproval);
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        auto *details = window.add(new EventTabDetails(approval, false, {}, {}));
        window.show();
        QVERIFY(details->reactionBar() && details->reactionBar()->isShown());
        EventReactionButton *sign = nullptr;
        // The sign button is looked up by type, since which buttons the bar holds depends on what
        // the user has already done.
        for (auto *b : details->reactionBar()->buttons())
            if (b->type() == ReactionType::sign)
                sign = b;
        QVERIFY(sign);
        QTest::mouseClick(sign, Qt::LeftButton);
        // The double click follows without waiting for the first request, so the count below shows
        // that pressing again while a reaction is under way sends nothing more.
        QTest::mouseDClick(sign, Qt::LeftButton);
        // The flag drops when the reaction is over, so the copy, the bar and the padding are
        // checked in their final state.
        QTRY_VERIFY_WITH_TIMEOUT(!details->reactionInFlight(), 10000);
        QCOMPARE(reactionsOfType(QStringLiteral("sign")), 1);
        QVERIFY(approval->getUserReactions(1)->sign);
        // Signed: the bar keeps only what is left (nothing: reject needs sign or done).
        QVERIFY(!details->reactionBar()->isShown());
        // 20 is the padding without a bar; while the bar is shown,
        // EventReactionBar::reservedHeight() is used instead.
        QCOMPARE(details->bottomPadding(), 20);
        QVERIFY(m_toasts.isEmpty());
    }

    void signFailures_data()
    {
        QTest::addColumn<nlohmann::ordered_json>("rule");
        QTest::addColumn<QString>("toast");
        QTest::newRow("cut") << nlohmann::ordered_json{{"match", "reaction/create"},
                                                       {"mode", "cut"}}
                             << "Could not sign the event: no connection to the server";
        // A server that answers with an error status is reported like a cut connection; neither
        // brings a reason that could be shown to the user.
        QTest::newRow("server error")
            << nlohmann::ordered_json{{"match", "reaction/create"}, {"mode", "status"}}
            << "Could not sign the event: no connection to the server";
    }
    void signFailures()
    {
        QFETCH(nlohmann::ordered_json, rule);
        QFETCH(QString, toast);
        auto contract = fetch(kContract);
        // Alice's turn and nothing signed yet, for this copy only (a cut reply
        // may still have been carried out by the server).
        contract->executionState = ExecutionState{};
        contract->reactionsStats.clear();
        QVERIFY(m_server.fault(rule));
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        // The tab stands alone here, without EventScreen and its view mark, because the fault rule
        // matches reaction/create whatever the type of reaction.
        auto *details = window.add(new EventTabDetails(contract, false, {}, {}));
        window.show();
        // Calling react() and awaiting it, instead of clicking, means that the toast and the flags
        // are final when it returns and need no polling.
        QCoro::waitFor(details->react(ReactionType::sign));
        QCOMPARE(m_toasts, QStringList{toast});
        QVERIFY(!details->reactionInFlight());
        // A failure leaves the copy unsigned and the bar in place, so the user can try again.
        QVERIFY(!contract->getUserReactions(1).value_or(ReactionsStats{}).sign);
        QVERIFY(details->reactionBar()->isShown());
    }

    void signRefused()
    {
        // The server knows Alice may not sign the archive; this copy thinks she may.
        auto archive = fetch(kArchive);
        archive->privs.sign = true;
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        auto *details = window.add(new EventTabDetails(archive, false, {}, {}));
        window.show();
        QCoro::waitFor(details->react(ReactionType::sign));
        // Here the server did answer, so its own message follows the colon in place of the
        // connection text.
        QCOMPARE(m_toasts, QStringList{"Could not sign the event: Not allowed to sign"});
    }

    void reactionErrorTextUsesTheReasonWithoutMessage()
    {
        // A refusal with a reason but an empty message: the text falls back to the reason instead
        // of ending after the colon.
        const RpcException refusal(QStringLiteral("notAllowed"), QString());
        QCOMPARE(EventTabDetails::reactionErrorText(ReactionType::done, refusal,
                                                    ZelL10nContext::l10n(nullptr)),
                 QStringLiteral("Could not mark as done the event: notAllowed"));
        // A timeout reads the same as a lost connection. Comment has no verb of its own in the
        // text and gets the general "react to".
        const ApiFailure offline(ApiFailureKind::timeout, QStringLiteral("timeout"), QString());
        QCOMPARE(EventTabDetails::reactionErrorText(ReactionType::comment, offline,
                                                    ZelL10nContext::l10n(nullptr)),
                 QStringLiteral("Could not react to the event: no connection to the server"));
    }

    void noContentOnlyWithoutDescriptionAndForm()
    {
        auto survey = fetch(kSurvey);
        QVERIFY(survey && survey->description.isEmpty() && !survey->appId.isEmpty());
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        auto *withForm = window.add(new EventTabDetails(survey, false, {}, {}));
        // Built by hand and not read from the server, so that it has neither a description nor a
        // form. Either one is enough to keep the placeholder away, as the survey shows with its
        // form alone.
        auto bare = std::make_shared<ZelActor>();
        bare->id = QStringLiteral("local-bare");
        bare->accId = kWorkspace;
        auto *empty = window.add(new EventTabDetails(bare, false, {}, {}));
        // isVisible() is false for every child of a window that is not shown, so without this the
        // checks for hidden parts would pass for the wrong reason.
        window.show();
        QVERIFY(!withForm->placeholder()->isVisible());
        QVERIFY(withForm->smartForm());
        QVERIFY(empty->placeholder()->isVisible());
        QVERIFY(!empty->descriptionSection()->isVisible());
    }

    void rejectedUserSeesNoBar()
    {
        auto contract = fetch(kContract);
        // Clears the state in this copy so that the bar is offered at the start, whatever has been
        // signed on the server.
        contract->executionState = ExecutionState{};
        contract->reactionsStats.clear();
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        auto *details = window.add(new EventTabDetails(contract, false, {}, {}));
        window.show();
        QVERIFY(details->reactionBar()->isShown());
        // While the bar is shown, the content keeps its height free at the bottom, so that the
        // last lines can be scrolled clear of it; the space is given back once the bar goes.
        QCOMPARE(details->bottomPadding(), EventReactionBar::reservedHeight(details));
        QCoro::waitFor(details->react(ReactionType::reject));
        QVERIFY(!details->reactionBar()->isShown());
        QCOMPARE(details->bottomPadding(), 20);
    }

    void quoteGoesToTheChatTab()
    {
        auto approval = fetch(kApproval);
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        auto *screen = window.add(new EventScreen(approval, QString()));
        window.show();
        // The second round quotes again with the chat tab already there, since the first round has
        // opened it.
        for (int round = 0; round < 2; ++round) {
            screen->animateTo(0);
            DetailsContent *text = screen->details()->description();
            QTextCursor cursor(text->document());
            cursor.setPosition(0);
            // Keeping the anchor at 0 and moving two words on selects everything up to the start
            // of the third word, including the blank before it.
            cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor, 2);
            text->setTextCursor(cursor);
            const QString selected = screen->details()->selectedText();
            QVERIFY(!selected.isEmpty());
            // selectionMenu() hands the menu to the caller, who deletes it. Triggering the action
            // directly avoids opening the menu, which would wait for the user.
            QMenu *menu = screen->details()->selectionMenu(QPoint(4, 4));
            QCOMPARE(menu->actions().first()->text(), QStringLiteral("Quote"));
            menu->actions().first()->trigger();
            delete menu;
            QCOMPARE(screen->currentTab(), 1);
            QVERIFY(screen->chat());
            // The tab changes at once, but the quote may reach the composer later, so it is polled
            // before its text is read.
            QTRY_VERIFY_WITH_TIMEOUT(screen->chat()->controller()->composerContext().has_value(),
                                     5000);
            QCOMPARE(screen->chat()->controller()->composerContext()->text.value_or(QString()),
                     selected);
        }
    }

    void quoteTakesBlanksButNotNothing()
    {
        // A selection of blanks is quoted as it is; only no selection at all
        // leaves "Quote" without effect.
        auto approval = fetch(kApproval);
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        QStringList quoted;
        auto *details = window.add(
            new EventTabDetails(approval, false, [&](const QString &t) { quoted << t; }, {}));
        window.show();
        DetailsContent *text = details->description();
        // The index in the plain text serves as a position in the document; the cursor then spans
        // this one character.
        const int blank = text->toPlainText().indexOf(QLatin1Char(' '));
        QVERIFY(blank >= 0);
        QTextCursor cursor(text->document());
        cursor.setPosition(blank);
        cursor.setPosition(blank + 1, QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
        QCOMPARE(details->selectedText(), QStringLiteral(" "));
        const auto quote = [details] {
            QMenu *menu = details->selectionMenu(QPoint(4, 4));
            QCOMPARE(menu->actions().first()->objectName(), QStringLiteral("eventQuote"));
            menu->actions().first()->trigger();
            delete menu;
        };
        quote();
        QCOMPARE(quoted, QStringList{QStringLiteral(" ")});
        cursor.clearSelection();
        // The widget works on its own copy of the cursor, so clearing the selection takes effect
        // only once the cursor is set again.
        text->setTextCursor(cursor);
        QVERIFY(details->selectedText().isEmpty());
        quote();
        // The list still holds just the blank from the first call: quoting without a selection did
        // not add an empty string.
        QCOMPARE(quoted.size(), 1);
    }

    void attachments_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("all");
        // Five rows are listed at most, while both texts count all seven files.
        QTest::newRow("seven") << kApproval << 5 << "Attachments (7)"
                               << "All files (7)";
        // With 150 files stored, both texts say 100: they count the files that were loaded, and
        // loading stops at 100.
        QTest::newRow("150 on the server") << kLibrary << 5 << "Attachments (100)"
                                           << "All files (100)";
    }
    void attachments()
    {
        QFETCH(QString, event);
        QFETCH(int, rows);
        QFETCH(QString, title);
        QFETCH(QString, all);
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        auto *view = window.add(new DetailsAttachments(fetch(event)));
        QSignalSpy loaded(view, &DetailsAttachments::loaded);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        QCOMPARE(view->rows().size(), rows);
        QCOMPARE(view->title(), title);
        QCOMPARE(view->allFilesButton()->text(), all);
    }

    // A file name is the uploader's text: its tooltip shows it as written.
    void attachmentNameTooltipShowsTheNameAsWritten()
    {
        zeldev::TestClient alice(m_server.fixture());
        alice.setSession(m_server.session());
        // A new event of its own, so that the uploaded file is the only attachment and the first
        // row is the right one.
        const auto made =
            alice.rpc(QStringLiteral("actor/create"), Json{{"accId", kWorkspace.toStdString()},
                                                           {"formId", 1001},
                                                           {"title", "Files with markup"},
                                                           {"data", {{"startDate", 1772717400}}}});
        QCOMPARE(made.status, 200);
        const QString id = QString::fromStdString(made.json["result"]["id"].get<std::string>());
        QTemporaryDir dir;
        // Qt shows a tooltip as rich text when it looks like markup, so a name with a tag in it
        // would not appear as written unless it is escaped.
        const QString name = QStringLiteral("<img src=x>.pdf");
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        // The upload reads the file by its path, so the contents have to be written out before it
        // starts.
        file.close();
        const auto stored = awaitValue(zelApi().upload.uploadFile(kWorkspace, file.fileName()));
        QVERIFY(stored);
        // Uploading only stores the file and gives it an id; this second call ties it to the
        // event. The event is read after that.
        QVERIFY(awaitValue(zelApi().attachment.attach(kWorkspace, id, {stored->id})));

        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        auto *view = window.add(new DetailsAttachments(fetch(id)));
        QSignalSpy loaded(view, &DetailsAttachments::loaded);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        QCOMPARE(view->rows().size(), 1);
        auto *label = view->rows().first()->findChild<QLabel *>(QStringLiteral("attachmentName"));
        QVERIFY(label);
        QCOMPARE(label->text(), name);
        // The tooltip property may hold an escaped form of the name, so the comparison uses the
        // text a user would see.
        QCOMPARE(shownToolTip(label->toolTip()), name);
    }

    void accessRequest_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("view") << false;
        QTest::newRow("edit") << true;
    }
    void accessRequest()
    {
        QFETCH(bool, edit);
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        auto *screen = window.add(new EventAccessDeniedScreen(kWorkspace, kArchive));
        window.show();
        QCOMPARE(screen->heading()->text(), QStringLiteral("Access Denied"));
        // View is the choice from the start: without a click, the edit card is not selected.
        if (edit)
            QTest::mouseClick(screen->editCard(), Qt::LeftButton);
        QCOMPARE(screen->editCard()->isSelected(), edit);
        // The button carries the open lock before its text.
        QPushButton *button = screen->requestButton();
        QVERIFY(button);
        QVERIFY(!button->icon().isNull());
        QCOMPARE(button->iconSize(), QSize(18, 18));
        // A QIcon made from a missing file is still not null, so the check above would not notice
        // a lost icon; the resource is looked up as well.
        QVERIFY(!ZelIconAssets::resourceFor(zelIconPath("general__lock_off.svg")).isEmpty());
        if (!edit)
            QVERIFY(window.root->grab().save(
                QDir::temp().filePath(QStringLiteral("access_denied.png"))));
        QSignalSpy finished(screen, &EventAccessDeniedScreen::requestFinished);
        QTest::mouseClick(screen->requestButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        const auto sent = paramsOf(QStringLiteral("access_rule/actor/request/create"));
        QCOMPARE(sent.size(), 1);
        // The default is the opposite of the expected value, so a request that leaves out "modify"
        // fails in both rows.
        QCOMPARE(sent.first().value("modify", !edit), edit);
        QVERIFY(screen->isSent());
        // Once the request is sent the button is gone, so it is asked for again here instead of
        // using the pointer taken earlier.
        QVERIFY(!screen->requestButton());
        QVERIFY(screen->sentPill());
        // The cards are locked now.
        QTest::mouseClick(edit ? screen->viewCard() : screen->editCard(), Qt::LeftButton);
        QCOMPARE(screen->editCard()->isSelected(), edit);
    }

    void accessRequestWithoutWorkspace()
    {
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        auto *screen = window.add(new EventAccessDeniedScreen(QString(), kArchive));
        window.show();
        // requestFinished marks the end of the attempt whether or not anything was sent, so the
        // check for zero requests below does not come too early.
        QSignalSpy finished(screen, &EventAccessDeniedScreen::requestFinished);
        QTest::mouseClick(screen->requestButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(m_toasts, QStringList{"Cannot request access: unknown workspace"});
        QCOMPARE(m_server.countOf(QStringLiteral("access_rule/actor/request/create")), 0);
        // The button stays because no request was made; only a request that succeeded replaces it
        // with the pill.
        QVERIFY(screen->requestButton());
    }

    void accessRequestFailureKeepsTheButton()
    {
        QVERIFY(
            m_server.fault({{"match", "access_rule/actor/request/create"}, {"mode", "status"}}));
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        auto *screen = window.add(new EventAccessDeniedScreen(kWorkspace, kArchive));
        window.show();
        QSignalSpy finished(screen, &EventAccessDeniedScreen::requestFinished);
        QTest::mouseClick(screen->requestButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(m_toasts, QStringList{"Could not send the request. Please try again"});
        // Failure ends in the same signal as success. The button that is still there and the unset
        // sent state tell the two apart and let the user try again.
        QVERIFY(screen->requestButton());
        QVERIFY(!screen->isSent());
    }

    // Without a speech engine the read-aloud button says that it cannot read.
    void readAloudWithoutAnEngineSaysSo()
    {
        // Declared before the window, so the channel is bound when the tab makes its speaker and
        // outlives the tab at the end of the test.
        zeltest::FakeTts tts;
        tts.failing << QStringLiteral("stop") << QStringLiteral("speak");
        auto approval = fetch(kApproval);
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        auto *details = window.add(new EventTabDetails(approval, false, {}, {}));
        window.show();
        QTest::mouseClick(details->speakerButton(), Qt::LeftButton);
        QTRY_COMPARE(m_toasts, QStringList{"Something went wrong"});
        // The click did create a speaker, but its session has ended, so the button is not left in
        // a playing state.
        QVERIFY(details->speaker());
        QVERIFY(!details->speaker()->isActive());
    }

    // Last: the installed call engine stays for the rest of the process.
    void readAloudDisabledDuringACall()
    {
        // Static because the seam keeps the pointer after this test has returned; a local object
        // would leave it dangling.
        static BusyCallKit engine;
        CallKitSeam::install(&engine);
        auto approval = fetch(kApproval);
        ThemedWindow window(ZelBrightness::light, QSize(640, 800));
        auto *details = window.add(new EventTabDetails(approval, false, {}, {}));
        window.show();
        QVERIFY(details->speakerButton()->isEnabled());
        engine.active = true;
        // The button follows this signal, not the flag alone. The slot runs directly, so the check
        // needs no waiting.
        Q_EMIT engine.changed();
        QVERIFY(!details->speakerButton()->isEnabled());
        QTest::mouseClick(details->speakerButton(), Qt::LeftButton);
        // The speaker is made on the first use of the button, so a null pointer shows that the
        // click on the disabled button did not get through.
        QVERIFY(!details->speaker());
        engine.active = false;
        Q_EMIT engine.changed();
        QVERIFY(details->speakerButton()->isEnabled());
    }
};

// Qt Test runs the slots in the order they are declared, which is what keeps the test that
// installs the call engine last.
QTEST_MAIN(TstE2eEventScreen)
#include "tst_e2e_event_screen.moc"
