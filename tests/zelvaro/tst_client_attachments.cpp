// A person's way through an event's files in the client as the program starts
// it (the runner's window, the application library's own entry, the dev
// server): the event's information screen, its files tab, adding a file
// through the file dialog, renaming it, the PDF in the media viewer, then the
// next file, a picture, zoomed.
#include "../support/mapped_library.h"
#include "client_start.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"
#include "kit_segmented_tabs.h"

#include "actor_card_event.h"
#include "bottom_action_sheet.h"
#include "core/routing/zel_router.h"
#include "providers/zel.h"
#include "screens/attachments/attachment_row.h"
#include "screens/attachments/attachments_widget.h"
#include "screens/home/home_screen.h"
#include "screens/info/event_info_screen.h"
#include "smart_list.h"
#include "smart_list_element.h"
#include "widgets/media_viewer/file_viewer.h"
#include "widgets/media_viewer/gallery_viewer.h"
#include "widgets/media_viewer/image_preview_screen.h"
#include "zel_floating_button.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zeltest::homeScreen;

namespace {
constexpr int kStartMs = 90000; // a sanitized build starts slowly
// Bound for each wait after the client has started.
constexpr int kFlowMs = 30000;
const QString kWorkspace = QStringLiteral("ws-acme");
const QString kEvent = QStringLiteral("acme-event-kickoff");

// Null while home or the row does not exist yet, so it can serve directly as the condition of a
// repeated wait. Rows without an actor are skipped.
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

// Goes from the data to the view: the title picks the attachment, and its id as a string is the
// key of its row, so id 42 is looked up as "42". Null means either that no attachment has the
// title or that the list has no row for it at the moment.
AttachmentRow *fileRow(AttachmentsWidget *files, const QString &title)
{
    for (const Attachment &a : files->controller()->items()) {
        if (a.title != title)
            continue;
        SmartListElement *e = files->list()->rowFor(QString::number(a.id));
        return e ? e->findChild<AttachmentRow *>() : nullptr;
    }
    return nullptr;
}

// Looks at the last of the open sheets and at its current panel. Null while no menu is up, so
// callers can repeat the call until the entry appears.
MenuItemView *entryOf(QWidget *window, const QString &title)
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

// A dialog that was closed but not yet deleted is still among the top-level widgets, hence the
// visibility test.
QFileDialog *openFileDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *d = qobject_cast<QFileDialog *>(w);
        if (d && d->isVisible())
            return d;
    }
    return nullptr;
}

// A shown dialog of the class, found by name (its module is not linked here).
QDialog *shownDialogOf(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *d = qobject_cast<QDialog *>(w);
        // Compares by class name, which also accepts subclasses. A cast to the print dialog's type
        // would need its library linked in, and that would load it at the start and break the
        // check that it is not loaded before printing.
        if (d && d->isVisible() && d->inherits(className))
            return d;
    }
    return nullptr;
}
} // namespace

// One long slot walks through the whole flow, and each step builds on the one before: the renamed
// file is the one added, and the picture is reached from the open PDF.
class TestClientAttachments : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::TestClient> m_alice;
    QTemporaryDir m_home;
    // Holds the file to be added. It lives as long as the test object, so the file stays in place
    // while the client reads it.
    QTemporaryDir m_files;
    std::unique_ptr<EngineWindow> m_window;

private Q_SLOTS:
    void initTestCase()
    {
        const QString started =
            zeltest::startClient(m_server, m_alice, m_home, m_window, 1, kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY2(zeltest::waitForRealtime(kStartMs), "the realtime socket did not connect");
        // An event card in the list shows that home has received its data as well as been created.
        QTRY_VERIFY_WITH_TIMEOUT(
            homeScreen() && !homeScreen()->findChildren<ActorCardEvent *>().isEmpty(), kStartMs);
    }

    void cleanupTestCase()
    {
        // The window is closed before the server it is connected to.
        m_window.reset();
        m_alice.reset();
        m_server.reset();
    }

    void addRenameThenViewThePdfAndZoomThePicture()
    {
        homeScreen()->onTabSelected(0);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(kEvent), kFlowMs);
        // The shared pointer is copied, so the actor stays valid even if its row is rebuilt or
        // removed. The window is kept for the same reason, as the root of the later searches.
        const std::shared_ptr<ZelActor> actor = rowOf(kEvent)->actor();
        QWidget *window = rowOf(kEvent)->window();

        // The event's information screen, its third tab.
        ZelRouter &router = ZelRouter::instance();
        // The route carries a query, but screenPath() is expected to give the path without it.
        router.push(QStringLiteral("/event/info?routeFrom=home"), actor);
        QTRY_COMPARE_WITH_TIMEOUT(router.screenPath(), QStringLiteral("/event/info"), kFlowMs);
        EventInfoScreen *info = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((info = window->findChild<EventInfoScreen *>()), kFlowMs);
        auto *tabs = info->findChild<KitSegmentedTabs *>(QStringLiteral("eventInfoTabs"));
        QVERIFY(tabs);
        // value(2) gives an empty title when there are fewer than three tabs, so the comparison
        // fails instead of reading past the end.
        QCOMPARE(tabs->tabs().value(2), QStringLiteral("Attachments"));
        // The tabs are parts of one widget, so the click needs the third tab's own rectangle.
        // Without a position it would land in the middle of the widget.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        auto *files = info->findChild<AttachmentsWidget *>();
        QVERIFY(files);
        // The row of a file the event already has shows that the list is loaded before anything is
        // added.
        QTRY_VERIFY_WITH_TIMEOUT(files->isVisible() && fileRow(files, u"brand-guide.pdf"_qs),
                                 kFlowMs);

        // Add a file: the add button, "File", the file dialog.
        const QString path = m_files.filePath(QStringLiteral("agenda.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("1. Welcome\n2. Scope\n");
        // Closed before the dialog opens, so the content is on disk when the client reads it.
        f.close();
        QVERIFY(files->addButton());
        // Aims at the button's own rectangle, which need not be in the middle of its widget.
        QTest::mouseClick(files->addButton(), Qt::LeftButton, {},
                          files->addButton()->buttonRect().center());
        MenuItemView *fileEntry = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((fileEntry = entryOf(window, QStringLiteral("File"))), kFlowMs);
        fileEntry->click();
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openFileDialog()), kFlowMs);
        // This is the object name of the name field in Qt's own file dialog; a platform dialog has
        // no such child widget.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // The full path is typed, so it does not matter which folder the dialog starts in.
        name->clear();
        QTest::keyClicks(name, path);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(fileRow(files, u"agenda.txt"_qs), kFlowMs);
        // Exactly one call: the file must not be attached twice.
        QCOMPARE(zeltest::recordedCount(*m_server, QStringLiteral("attachment/attach")), 1);

        // Rename it from its menu.
        AttachmentRow *added = fileRow(files, u"agenda.txt"_qs);
        // The menu is opened by key, which goes to the row once it has the focus.
        added->setFocus();
        QTest::keyClick(added, Qt::Key_Menu);
        MenuItemView *rename = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((rename = entryOf(window, QStringLiteral("Rename"))), kFlowMs);
        rename->click();
        QTRY_VERIFY_WITH_TIMEOUT(files->renameDialog(), kFlowMs);
        auto *field =
            files->renameDialog()->findChild<QLineEdit *>(QStringLiteral("attachmentRenameField"));
        // The field starts empty, so the text typed below is the whole new title and nothing has
        // to be cleared first.
        QVERIFY(field && field->text().isEmpty());
        QTest::keyClicks(field, QStringLiteral("kickoff-agenda.txt"));
        QTest::mouseClick(
            files->renameDialog()->findChild<QPushButton *>(QStringLiteral("attachmentRenameOk")),
            Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(fileRow(files, u"kickoff-agenda.txt"_qs), kFlowMs);
        // The old title has to be gone too, which tells a rename from a second entry.
        QVERIFY(!fileRow(files, u"agenda.txt"_qs));

        // The PDF in the viewer, with its pages; the viewer's library is opened
        // by the first PDF shown, not by the start.
        QVERIFY(!zeltest::libraryMapped(QStringLiteral("media_viewer_kinds")));
        AttachmentRow *guide = fileRow(files, u"brand-guide.pdf"_qs);
        QVERIFY(guide);
        QTest::mouseClick(guide, Qt::LeftButton);
        GalleryViewerPage *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = window->findChild<GalleryViewerPage *>()), kFlowMs);
        GalleryViewer *gallery = page->viewer();
        QCOMPARE(gallery->titleLabel()->text(), QStringLiteral("brand-guide.pdf"));
        QWidget *pdf = gallery->currentPage()->viewer();
        // The class is checked by name, so the test needs no link to the library that is loaded on
        // demand.
        QVERIFY(pdf->inherits("zel::PdfPreviewScreen"));
        QVERIFY(zeltest::libraryMapped(QStringLiteral("media_viewer_kinds")));
        QPdfView *view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = pdf->findChild<QPdfView *>(QStringLiteral("pdfView"))),
                                 kFlowMs);
        QCOMPARE(view->document()->pageCount(), 3);
        // Saved to the system's temporary folder rather than m_files, so the picture outlives the
        // run. The result of saving is not checked.
        window->grab().save(QDir::temp().filePath(QStringLiteral("client_viewer_pdf.png")));

        // Printing opens the print modules on its first use: its dialog comes up.
        QVERIFY(!zeltest::libraryMapped(QStringLiteral("printing_impl")));
        QVERIFY(!zeltest::libraryMapped(QStringLiteral("Qt6PrintSupport")));
        auto *print = pdf->findChild<QPushButton *>(QStringLiteral("pdfPrint"));
        QVERIFY(print);
        QTest::mouseClick(print, Qt::LeftButton);
        QDialog *printDialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((printDialog = shownDialogOf("QPrintDialog")), kFlowMs);
        QVERIFY(zeltest::libraryMapped(QStringLiteral("printing_impl")));
        QVERIFY(zeltest::libraryMapped(QStringLiteral("Qt6PrintSupport")));
        // Rejecting ends the dialog without printing. It has to be gone before the keys below are
        // sent to the gallery.
        printDialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialogOf("QPrintDialog"), kFlowMs);

        // The next file is the cover picture; zoomed, the gallery holds still.
        QTest::keyClick(gallery, Qt::Key_Right);
        // The title is compared without a wait, so the gallery has to change files at once on the
        // key.
        QCOMPARE(gallery->titleLabel()->text(), QStringLiteral("cover.jpg"));
        auto *picture = qobject_cast<ImagePreviewScreen *>(gallery->currentPage()->viewer());
        QVERIFY(picture);
        // The picture may arrive after its page is shown, and the zoom is tried once it is there.
        QTRY_VERIFY_WITH_TIMEOUT(picture->hasImage(), kFlowMs);
        const QPoint at = picture->rect().center();
        QTest::mouseDClick(picture, Qt::LeftButton, {}, at);
        // The double click has to lead to a scale of 3. The value is polled, so it may be reached
        // gradually.
        QTRY_VERIFY_WITH_TIMEOUT(qFuzzyCompare(picture->scale(), 3.0), kFlowMs);
        QVERIFY(gallery->isZoomed());
        const int index = gallery->currentIndex();
        // The same key that moved from the PDF to the picture must now leave the index as it was.
        QTest::keyClick(gallery, Qt::Key_Right);
        QCOMPARE(gallery->currentIndex(), index);
        window->grab().save(QDir::temp().filePath(QStringLiteral("client_viewer_zoomed.png")));

        // Escape is pressed with the picture still zoomed and must close the whole viewer, not
        // just undo the zoom.
        QTest::keyClick(gallery, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!window->findChild<GalleryViewerPage *>(), kFlowMs);
        router.pop();
        QTRY_VERIFY_WITH_TIMEOUT(router.screenPath() != QStringLiteral("/event/info"), kFlowMs);
    }
};

// Provides main() with a QApplication, which the widgets need.
QTEST_MAIN(TestClientAttachments)
#include "tst_client_attachments.moc"
