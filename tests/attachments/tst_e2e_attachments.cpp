// An actor's file list against the dev server: glyphs by kind, who gets the
// add button, the row menu (share, copy link, rename, remove), adding a file
// through the picker, the upload and attach failures, and the viewer opened
// from a row among the loaded files only.
#include "Zelvaro/kit_bindings.h"
#include "api/rpc/zel_api.h"
#include "api_rpc/rpc_test_support.h"
#include "bottom_action_sheet.h"
#include "core/app_binding.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "providers/zel.h"
#include "screens/attachments/attachment_row.h"
#include "screens/attachments/attachments_widget.h"
#include "screens/attachments/upload_and_attach.h"
#include "smart_list.h"
#include "smart_list_element.h"
#include "utils/app_toast.h"
#include "view_fixture.h"
#include "widgets/media_viewer/gallery_viewer.h"
#include "widgets/media_viewer/preview_download.h"
#include "zel_floating_button.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"

#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace zel;
using namespace zeltest;

namespace {
// Every actor is fetched from this workspace, and the detach request must carry it as accId.
const QString kWorkspace = QStringLiteral("ws-acme");

// Clicks through the native window at the widget's centre, so Qt picks the receiver as it does for
// a real click, and a sheet lying on top would get it. The window must be shown already. A null
// widget fails the case, but the return leaves only this helper and the caller goes on.
void clickIn(QWidget *window, QWidget *w)
{
    QVERIFY(w);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      w->mapTo(window, w->rect().center()));
}
} // namespace

// Each case fetches an actor, shows its AttachmentsWidget and waits for loaded() before it touches
// a row. Results are read from three sides: the widget, the requests the server recorded, and the
// lists below, which the handlers set up in initTestCase fill. init() empties those lists, so a
// case can compare them whole.
class TstE2eAttachments : public QObject
{
    Q_OBJECT
    SignedInServer m_server;
    // Analytics events as text lines, written by the server fixture and parsed by controls() and
    // uploads().
    QStringList m_events;
    QStringList m_toasts;
    QStringList m_shared;
    // The paths the file selector will answer with. A case fills this before it taps File.
    QStringList m_picks;
    // Stands in for the platform side of the channels; owned by this object as a QObject child.
    engine::ChannelBus *m_bus = nullptr;
    QTemporaryDir m_dir;

    // Waits for the server's answer. A failure is logged and gives null.
    std::shared_ptr<ZelActor> fetch(const QString &id)
    {
        QString error;
        auto actor = awaitValue(zelApi().actor.actorGet(kWorkspace, id), &error);
        if (!actor)
            qWarning() << error;
        return actor.value_or(nullptr);
    }
    // Finds the item by title in the loaded data, then its row widget by id. Gives null when the
    // title is not among the loaded items or has no row, so cases also poll it to wait for a
    // reload. With equal titles the first one wins.
    AttachmentRow *rowOf(AttachmentsWidget *w, const QString &title)
    {
        const QList<Attachment> items = w->controller()->items();
        for (const Attachment &a : items) {
            if (a.title != title)
                continue;
            SmartListElement *e = w->list()->rowFor(QString::number(a.id));
            return e ? e->findChild<AttachmentRow *>() : nullptr;
        }
        return nullptr;
    }
    // An empty list never counts as loaded, so this cannot be used to wait for the empty state;
    // the remove case checks the controller itself.
    static bool loaded(AttachmentsWidget *w)
    {
        return w->controller()->state() != SmartListState::loading && w->controller()->count() > 0;
    }
    // Opens the row's menu from the keyboard and returns the topmost sheet. The sheet is looked up
    // right after the key, so it has to open at once. Null means no row, no sheet, or a sheet with
    // other content.
    BottomActionSheet *openMenu(ThemedWindow &window, AttachmentRow *row)
    {
        if (!row)
            return nullptr;
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Menu);
        const auto sheets = ZelModalSheet::openSheets(window.root.get());
        return sheets.isEmpty() ? nullptr
                                : qobject_cast<BottomActionSheet *>(sheets.last()->content());
    }
    // Searches only the panel now shown and wants the exact title. The sheet must not be null.
    MenuItemView *entry(BottomActionSheet *sheet, const QString &title)
    {
        for (MenuItemView *v : sheet->currentPanel()->entries())
            if (v->item().title == title)
                return v;
        return nullptr;
    }
    // The controls used, in order, taken from the ui_control events. Other events are skipped.
    QStringList controls() const
    {
        QStringList out;
        for (const QString &e : m_events) {
            if (!e.startsWith(QLatin1String("capture ui_control")))
                continue;
            // Returning the offending event alone makes the caller's comparison fail and print it.
            if (!e.contains(QLatin1String("screen=attachments")))
                return {QStringLiteral("wrong screen: ") + e};
            // "control=" is 8 characters long, so the name starts at at + 8 and runs to the next
            // comma: "control=copy_link,..." gives "copy_link".
            const int at = e.indexOf(QLatin1String("control="));
            out << e.mid(at + 8).section(u',', 0, 0);
        }
        return out;
    }
    QStringList uploads() const { return m_events.filter(QStringLiteral("attachment_upload")); }
    // Parameters of the recorded calls to exactly this method, in the order recorded.
    QList<Json> recordedParams(const QString &method) const
    {
        QList<Json> out;
        for (const auto &r : m_server.recorded())
            if (r.method == method)
                out << r.params;
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelPlatformSettings::instance().setDisableAnimations(true);
        QVERIFY(m_server.start());
        m_server.recordAnalytics(&m_events);
        ZelState state;
        // Alice is the signed-in user in all cases; her rights decide between the kickoff event,
        // which she owns, and the archive, which she may only read.
        ZelUser alice;
        alice.id = 1;
        alice.saId = 501;
        alice.nick = QStringLiteral("Alice Martin");
        state.user = alice;
        zelNotifier().setStateForTest(state);
        zel_app::bindKitServices();
        // Messages are collected instead of drawn, so cases can compare the exact list of toasts.
        AppToast::setPresenter([this](QWidget *, const QString &m) { m_toasts << m; });
        m_bus = new engine::ChannelBus(this);
        // The app talks to the client side of the bus while the handlers below answer on the
        // platform side, so no native plugin is involved.
        AppBinding::setMessenger(m_bus->clientSide());
        // The channel object is a temporary; the handler stays registered on the messenger after
        // it is gone.
        engine::MethodChannel(m_bus->platformSide(), QStringLiteral("zelvaro/sharing"))
            .setMethodCallHandler([this](const engine::MethodCall &call,
                                         std::unique_ptr<engine::MethodResult> result) {
                // A call without a text is stored as an empty string, so it still shows up in the
                // count.
                const engine::Value *text = call.arguments.find("text");
                m_shared << (text ? text->toQString() : QString());
                result->success(engine::Value("copied"));
            });
        engine::MethodChannel(m_bus->platformSide(), QStringLiteral("zelvaro/file_selector"))
            .setMethodCallHandler(
                [this](const engine::MethodCall &, std::unique_ptr<engine::MethodResult> result) {
                    // Reads m_picks when the call arrives, so the answer is whatever the case has
                    // set by then. An empty list goes back as an empty selection.
                    engine::ValueList list;
                    for (const QString &p : m_picks)
                        list.emplace_back(p);
                    result->success(engine::Value(std::move(list)));
                });
    }
    void cleanup()
    {
        // No page's download outlives its case.
        PreviewDownloader::resetForTest();
        // Runs the event loop briefly, so that work still queued from this case is handled before
        // the next one starts.
        QTest::qWait(20);
    }
    // The lists are emptied after prepare(), so events that arrive while the server is being
    // prepared do not count for the case.
    void init()
    {
        QVERIFY(m_server.prepare());
        m_events.clear();
        m_toasts.clear();
        m_shared.clear();
        m_picks.clear();
    }

    void rowGlyphsByKind()
    {
        ThemedWindow window(ZelBrightness::light, QSize(480, 1400));
        auto *w = window.add(new AttachmentsWidget(fetch(QStringLiteral("acme-event-kickoff"))));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(w), 15000);
        // In this list pdf, text, csv and html share the document glyph, whereas the message tiles
        // give text the plain file glyph. Only the unregistered type falls back to the plain one
        // here.
        const QList<QPair<QString, const char *>> expected = {
            {"brand-guide.pdf", "files__file_document.svg"},
            {"cover.jpg", "files__file_image.svg"},
            {"meeting-notes.txt", "files__file_document.svg"},
            {"budget.csv", "files__file_document.svg"},
            {"landing.html", "files__file_document.svg"},
            {"chime.wav", "files__file_audio.svg"},
            {"teaser.mp4", "files__file_video.svg"},
            {"scene.zmodel", "files__file.svg"},
        };
        for (const auto &[title, glyph] : expected) {
            AttachmentRow *row = rowOf(w, title);
            // Names the file in the failure, since all rows go through the same line.
            QVERIFY2(row, qPrintable(title));
            QCOMPARE(row->icon()->assetPath(), ZelIconAssets::packagePath(glyph));
            QVERIFY(row->height() >= AttachmentRow::kMinHeight);
        }
        QCOMPARE(rowOf(w, QStringLiteral("meeting-notes.txt"))->sizeLabel()->text(),
                 QStringLiteral("26 B"));
        // Alice owns the event: she may add files.
        QVERIFY(w->addButton());
        QVERIFY(w->addButton()->isVisible());
        // Leaves a picture of the list in the temp directory for a person to look at. The result
        // of save is not checked, so a failed write does not fail the case.
        window.root->grab().save(QDir::temp().filePath(QStringLiteral("attachments_list.png")));
    }

    void readerSeesNoAddButtonButTheWholeMenu()
    {
        auto archive = fetch(QStringLiteral("acme-event-archive"));
        QVERIFY(archive);
        // These two checks guard the premise: if Alice could modify the archive or owned it, a
        // missing add button would prove nothing.
        QVERIFY(!archive->privs.modify);
        QVERIFY(!archive->isOwner());
        ThemedWindow window(ZelBrightness::light, QSize(480, 700));
        auto *w = window.add(new AttachmentsWidget(archive));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(w), 15000);
        // The button does not exist at all for a reader; it is not merely hidden.
        QVERIFY(!w->addButton());
        BottomActionSheet *sheet = openMenu(window, rowOf(w, QStringLiteral("scan-120.txt")));
        QVERIFY(sheet);
        QCOMPARE(sheet->levels().first().title, std::optional<QString>(u"scan-120.txt"_qs));
        QStringList titles;
        for (MenuItemView *v : sheet->currentPanel()->entries())
            titles << v->item().title;
        // Compares the order as well as the titles. Rename and Remove are offered although the
        // modify right is missing.
        QCOMPARE(titles, (QStringList{"Share", "Copy link", "Rename", "Remove"}));
        QCOMPARE(controls(), QStringList{"menu"});
    }

    void shareAndCopyLink()
    {
        ThemedWindow window(ZelBrightness::light, QSize(480, 900));
        auto *w = window.add(new AttachmentsWidget(fetch(QStringLiteral("acme-event-kickoff"))));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(w), 15000);
        AttachmentRow *row = rowOf(w, QStringLiteral("cover.jpg"));
        QVERIFY(row);
        // Taken from the row itself, so the shared text and the clipboard are compared with the
        // address the row really uses.
        const QString url = row->attachment().url();
        QVERIFY(url.startsWith(m_server.site()));

        BottomActionSheet *sheet = openMenu(window, row);
        QVERIFY(sheet);
        clickIn(window.root.get(), entry(sheet, QStringLiteral("Share")));
        QTRY_COMPARE(m_shared.size(), 1);
        QCOMPARE(m_shared.first(), QStringLiteral("cover.jpg\n") + url);

        // The menu is opened afresh for the second action; the earlier sheet pointer is not used
        // again.
        sheet = openMenu(window, row);
        QVERIFY(sheet);
        clickIn(window.root.get(), entry(sheet, QStringLiteral("Copy link")));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), url);
        // Exactly one toast for both actions together.
        QCOMPARE(m_toasts, QStringList{"copied"});
        // Each opening records "menu" before the chosen action, hence four entries. The events may
        // arrive late, so the comparison is retried.
        QTRY_COMPARE(controls(), (QStringList{"menu", "share", "menu", "copy_link"}));
    }

    void renameStartsEmptyAndSendsBlanksAsTyped()
    {
        ThemedWindow window(ZelBrightness::light, QSize(480, 900));
        auto *w = window.add(new AttachmentsWidget(fetch(QStringLiteral("acme-event-kickoff"))));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(w), 15000);
        // Runs one rename from menu to closed dialog and returns false at the first step that
        // fails; QVERIFY returns no value and cannot be used in a lambda that gives a bool. It
        // looks for budget.csv each time, so it works only until a rename succeeds.
        auto rename = [&](const QString &typed, bool ok) -> bool {
            BottomActionSheet *sheet = openMenu(window, rowOf(w, QStringLiteral("budget.csv")));
            if (!sheet)
                return false;
            clickIn(window.root.get(), entry(sheet, QStringLiteral("Rename")));
            // The dialog does not have to be there right after the click, so it is waited for.
            if (!QTest::qWaitFor([&] { return w->renameDialog() != nullptr; }))
                return false;
            QDialog *dialog = w->renameDialog();
            auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("attachmentRenameField"));
            if (!field || !field->text().isEmpty())
                return false; // starts empty, not with the current title
            QTest::keyClicks(field, typed);
            QTest::mouseClick(
                dialog->findChild<QPushButton *>(ok ? QStringLiteral("attachmentRenameOk")
                                                    : QStringLiteral("attachmentRenameCancel")),
                Qt::LeftButton);
            // Waiting for the dialog to close lets the next call start from a clean state.
            return QTest::qWaitFor([&] { return w->renameDialog() == nullptr; });
        };
        // Nothing typed, or cancelled: nothing is sent.
        QVERIFY(rename(QString(), true));
        QVERIFY(rename(QStringLiteral("ignored.csv"), false));
        // An absent request cannot be waited for, so this gives a wrongly sent one time to arrive
        // before the count is taken.
        QTest::qWait(100);
        QCOMPARE(recordedParams(QStringLiteral("attachment/update")).size(), 0);
        // Blanks go as typed; the server refuses them and the list keeps its items.
        QVERIFY(rename(QStringLiteral("   "), true));
        QTRY_COMPARE(recordedParams(QStringLiteral("attachment/update")).size(), 1);
        QVERIFY(recordedParams(QStringLiteral("attachment/update")).first()["title"] == "   ");
        // Leaves time for the refusal, and any reload after it, to reach the list before the row
        // is looked up.
        QTest::qWait(200);
        QVERIFY(rowOf(w, QStringLiteral("budget.csv")));
        QVERIFY(m_toasts.isEmpty());
        // A real title: sent, and the reloaded list shows it.
        QVERIFY(rename(QStringLiteral("budget-2027.csv"), true));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(w, QStringLiteral("budget-2027.csv")), 15000);
        QVERIFY(!rowOf(w, QStringLiteral("budget.csv")));
        // One per call of the helper: the empty, the cancelled, the blank and the real title. The
        // event marks the menu choice, not a request sent.
        QCOMPARE(controls().count(QStringLiteral("rename")), 4);
    }

    void removeDetachesAndTheLastLeavesTheEmptyState()
    {
        auto chat = fetch(QStringLiteral("acme-p2p-1-2"));
        QVERIFY(chat);
        ThemedWindow window(ZelBrightness::light, QSize(480, 700));
        auto *w = window.add(new AttachmentsWidget(chat));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(w), 15000);
        // The chat must hold a single file, or removing one would not lead to the empty state.
        QCOMPARE(w->controller()->count(), 1);
        BottomActionSheet *sheet = openMenu(window, rowOf(w, QStringLiteral("plan.txt")));
        QVERIFY(sheet);
        MenuItemView *remove = entry(sheet, QStringLiteral("Remove"));
        QVERIFY(remove);
        // Without a question.
        clickIn(window.root.get(), remove);
        QTRY_COMPARE(recordedParams(QStringLiteral("attachment/detach")).size(), 1);
        const Json params = recordedParams(QStringLiteral("attachment/detach")).first();
        QVERIFY(params["accId"] == kWorkspace.toStdString());
        QVERIFY(params["actorId"] == "acme-p2p-1-2");
        // Both parts are needed: a count of zero also occurs while a list is still loading.
        QTRY_VERIFY_WITH_TIMEOUT(w->controller()->state() == SmartListState::finish &&
                                     w->controller()->count() == 0,
                                 15000);
        QWidget *empty = w->findChild<QWidget *>(QStringLiteral("attachmentsEmpty"));
        QVERIFY(empty);
        QTRY_VERIFY(empty->isVisible());
        QVERIFY(empty->findChild<QLabel *>());
        // The empty state may hold several labels, so it is enough that one of them has the text.
        bool titled = false;
        for (QLabel *l : empty->findChildren<QLabel *>())
            titled = titled || l->text() == u"No files yet"_qs;
        QVERIFY(titled);
        QCOMPARE(controls(), (QStringList{"menu", "remove"}));
    }

    void addFileThroughThePicker()
    {
        const QString path = m_dir.filePath(QStringLiteral("agenda.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("1. Welcome\n");
        // The content must be on disk before the picker hands out the path.
        f.close();
        m_picks = {path};
        ThemedWindow window(ZelBrightness::light, QSize(480, 900));
        auto *w = window.add(new AttachmentsWidget(fetch(QStringLiteral("acme-group-design"))));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(w), 15000);
        clickIn(window.root.get(), w->addButton());
        const auto sheets = ZelModalSheet::openSheets(window.root.get());
        QCOMPARE(sheets.size(), 1);
        auto *picker = qobject_cast<BottomActionSheet *>(sheets.first()->content());
        clickIn(window.root.get(), entry(picker, QStringLiteral("File")));
        // The row appears only after the file was uploaded, attached and loaded into the list, so
        // this one wait covers the whole chain.
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(w, QStringLiteral("agenda.txt")), 15000);
        QCOMPARE(recordedParams(QStringLiteral("attachment/attach")).size(), 1);
        // The analytics event may come in later than the row, so it is waited for separately.
        QTRY_COMPARE(uploads().size(), 1);
        QVERIFY2(uploads().first().contains(QLatin1String("result=ok")),
                 qPrintable(uploads().first()));
        QVERIFY(uploads().first().contains(QLatin1String("surface=attachments")));
        QVERIFY(m_toasts.isEmpty());
        // Choosing File in the sheet adds no control event of its own.
        QCOMPARE(controls(), QStringList{"add_file"});
    }

    // A rule is a fault given to the server as JSON, and the reason is the beginning expected in
    // the upload event. The row without a rule injects nothing: it picks a path where no file
    // exists, so the failure arises before any server fault.
    void uploadOrAttachFailing_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QString>("reason");
        QTest::newRow("upload") << QByteArray(R"({"match": "POST /api/2.0/rest/upload",
            "mode": "status", "status": 500})")
                                << "upload:";
        QTest::newRow("attach") << QByteArray(R"({"match": "attachment/attach",
            "mode": "rpcError", "reason": "accessDenied", "message": "no"})")
                                << "attach:accessDenied";
        QTest::newRow("not a file") << QByteArray() << "upload:";
    }
    void uploadOrAttachFailing()
    {
        QFETCH(QByteArray, rule);
        QFETCH(QString, reason);
        if (!rule.isEmpty())
            QVERIFY(m_server.fault(Json::parse(rule.toStdString())));
        // missing.bin is never created; fail.txt is written just below. The inner block ends the
        // life of the QFile, which closes it and writes the byte out before the picker is used.
        const QString path = rule.isEmpty() ? m_dir.filePath(QStringLiteral("missing.bin"))
                                            : m_dir.filePath(QStringLiteral("fail.txt"));
        if (!rule.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        m_picks = {path};
        ThemedWindow window(ZelBrightness::light, QSize(480, 900));
        auto *w = window.add(new AttachmentsWidget(fetch(QStringLiteral("acme-group-design"))));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(w), 15000);
        // Kept for the last check: a failed add must leave the number of items unchanged.
        const int before = w->controller()->count();
        clickIn(window.root.get(), w->addButton());
        auto *picker = qobject_cast<BottomActionSheet *>(
            ZelModalSheet::openSheets(window.root.get()).first()->content());
        clickIn(window.root.get(), entry(picker, QStringLiteral("File")));
        QTRY_COMPARE_WITH_TIMEOUT(m_toasts, QStringList{"Something went wrong"}, 15000);
        QTRY_COMPARE(uploads().size(), 1);
        const QString event = uploads().first();
        QVERIFY2(event.contains(QLatin1String("result=failed")), qPrintable(event));
        // Takes what follows the first "reason=" up to the next comma:
        // "reason=attach:accessDenied,..." gives "attach:accessDenied".
        const QString sent = event.section(QStringLiteral("reason="), 1).section(u',', 0, 0);
        // The stage, then the failure's reason (or "client"): never the stage alone.
        QVERIFY2(sent.startsWith(reason), qPrintable(event));
        // "upload:" has 7 characters, so for those rows the event must say more, as in
        // "upload:client". The attach row already expects 19 characters including its reason, and
        // passes by the second half of the condition.
        QVERIFY2(sent.size() > reason.size() || reason.size() > 7, qPrintable(event));
        QCOMPARE(w->controller()->count(), before);
    }

    void openingARowPagesOnlyThroughLoadedFiles()
    {
        ThemedWindow window(ZelBrightness::light, QSize(480, 700));
        auto *w = window.add(new AttachmentsWidget(fetch(QStringLiteral("acme-event-archive"))));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(w), 15000);
        // The first page of the 120 files.
        QCOMPARE(w->controller()->count(), 30);
        // The archive lists its highest numbers first, so after 120, 119 and 118 this file is at
        // index 3, within the first page.
        AttachmentRow *row = rowOf(w, QStringLiteral("scan-117.txt"));
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        auto *page = window.root->findChild<GalleryViewerPage *>();
        QVERIFY(page);
        // The viewer gets the 30 loaded files, not all 120, and opening it does not make the list
        // load more.
        QCOMPARE(page->viewer()->attachments().size(), w->controller()->count());
        QCOMPARE(page->viewer()->currentIndex(), 3);
        QCOMPARE(page->viewer()->attachments().at(3).title, QStringLiteral("scan-117.txt"));
        // A plain click on the row opens the file directly; no "menu" event comes before it.
        QCOMPARE(controls(), QStringList{"open_file"});
    }
};

QTEST_MAIN(TstE2eAttachments)
#include "tst_e2e_attachments.moc"
