/*
 * Connects a paged list controller, its rows and the server calls that change an actor's files.
 * Rows call back into openFile() and showMenu(), whose entries start the share, copy, rename and
 * remove steps. Rename, remove and upload run as detached static coroutines that hold only a weak
 * pointer to the widget and check it again after waiting. Each of them changes the list only once
 * the server has accepted, first locally by id or by adding the record, then with a refresh.
 */
#include "screens/attachments/attachments_widget.h"

#include "api/api_failure.h"
#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "bottom_action_sheet.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "file_picker_menu.h"
#include "kit_empty_state.h"
#include "screens/attachments/attachment_row.h"
#include "screens/attachments/upload_and_attach.h"
#include "smart_list.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "widgets/dialogs/show_media_viewer.h"
#include "widgets/media_viewer/platform_share.h"
#include "zel_floating_button.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

namespace {
const Logger &attachmentsLog()
{
    return Logger::named(QStringLiteral("Attachments"));
}

// The asset of the record's own glyph, for the menu's heading.
QString glyphAsset(FileGlyph glyph)
{
    // Tables share the document glyph with PDF and text files, while archives fall through to the
    // plain file glyph.
    switch (glyph) {
    case FileGlyph::image:
        return zelIconPath("files__file_image.svg");
    case FileGlyph::videoCamera:
        return zelIconPath("files__file_video.svg");
    case FileGlyph::audioTrack:
        return zelIconPath("files__file_audio.svg");
    case FileGlyph::pdfDocument:
    case FileGlyph::textDocument:
    case FileGlyph::table:
        return zelIconPath("files__file_document.svg");
    case FileGlyph::globe:
        return zelIconPath("custom_icons__globe.svg");
    case FileGlyph::archive:
    case FileGlyph::genericFile:
        break;
    }
    return zelIconPath("files__file.svg");
}

} // namespace

// A null actor is replaced by a default one, so m_actor is never null and the other methods read
// it without a check.
AttachmentsWidget::AttachmentsWidget(std::shared_ptr<ZelActor> actor, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(actor ? std::move(actor) : std::make_shared<ZelActor>())
{
    setObjectName(QStringLiteral("AttachmentsWidget"));
    // The row callbacks are stored outside this object, so they hold a weak pointer and do nothing
    // once the widget is gone.
    QPointer<AttachmentsWidget> self(this);
    m_controller = new AttachmentListController(
        [self](const Attachment &a, const Attachment *, const Attachment *) -> QWidget * {
            return new AttachmentRow(
                a,
                [self, a] {
                    if (self)
                        self->openFile(a);
                },
                [self, a] {
                    if (self)
                        self->showMenu(a);
                });
        },
        [actor = m_actor](int offset, int limit) -> QCoro::Task<QList<Attachment>> {
            // loadPage() gets its own shared reference, which keeps the actor alive during the
            // request even if this widget is destroyed.
            auto page = loadPage(actor, offset, limit);
            co_return co_await std::move(page);
        },
        [](const Attachment &a) {
            // Local time decides the day a file belongs to: one added at 23:30 UTC falls on the
            // next day for a user one hour ahead.
            return QDateTime::fromSecsSinceEpoch(a.createdAt).toLocalTime();
        },
        SmartListType::attachments, {}, this);

    const AppLocalizations &t = ZelL10nContext::l10n(parent);
    SmartList::Options options;
    options.padding = QMargins(0, 8, 0, 96); // room for the add button
    options.chat = false;
    options.dayHeaders = true;
    options.cacheExtent = 10000;
    options.emptyView = new KitEmptyState(zelIconPath("files__file.svg"), t.attachmentsEmptyTitle(),
                                          t.attachmentsEmptyHint());
    options.emptyView->setObjectName(QStringLiteral("attachmentsEmpty"));
    m_list = new SmartList(m_controller, options, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    // For other users m_add stays null, which placeAddButton() and callers of addButton() must
    // allow for.
    if (m_actor->privs.modify || m_actor->isOwner()) {
        m_add = new ZelFloatingButton([this] { addFile(); }, zelIconPath("files__upload.svg"),
                                      t.attachmentsAdd(), this);
        m_add->setObjectName(QStringLiteral("attachmentsAdd"));
        // The button is not in the layout; it floats over the list, so it has to be on top and is
        // positioned by placeAddButton().
        m_add->raise();
    }
    // Loading starts last, when the controller already has its list.
    m_controller->refresh();
}

QCoro::Task<QList<Attachment>> AttachmentsWidget::loadPage(std::shared_ptr<ZelActor> actor,
                                                           int offset, int limit)
{
    // An actor not stored on a server (a draft, a sample) has no files to ask for.
    if (actor->id.isEmpty() || actor->accId.isEmpty())
        co_return {};
    // The server call takes the limit before the offset, the reverse of this method's own order. A
    // failure is not caught here and passes to whoever awaits the page.
    auto call = zelApi().attachment.list(actor->accId, actor->id, limit, offset);
    const RpcAttachmentList page = co_await std::move(call);
    co_return page.attachments;
}

QString AttachmentsWidget::shareTextFor(const Attachment &attachment)
{
    return attachment.title + u'\n' + attachment.url();
}

void AttachmentsWidget::track(const char *control)
{
    ZelAnalytics::instance().track(
        ZelEvents::uiControl(QStringLiteral("attachments"), QString::fromLatin1(control)));
}

void AttachmentsWidget::openFile(const Attachment &attachment)
{
    track("open_file");
    // The viewer pages only through what is loaded, from this file's place.
    const QList<Attachment> loaded = m_controller->items();
    // Matching is by id, since the row holds a copy of the record. If the file is no longer
    // loaded, the index stays 0 and the viewer starts at the first one.
    int index = 0;
    for (int i = 0; i < loaded.size(); ++i) {
        if (loaded.at(i).id == attachment.id) {
            index = i;
            break;
        }
    }
    showMediaViewer(this, loaded, index);
}

void AttachmentsWidget::showMenu(const Attachment &attachment)
{
    track("menu");
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    // The sheet's actions run later, so each one carries a copy of the record and checks that the
    // widget still exists.
    QPointer<AttachmentsWidget> self(this);
    QList<MenuItem> items;
    MenuItem share;
    share.title = t.commonShare();
    share.svgIcon = zelIconPath("communication__share_1.svg");
    share.action = [self, attachment] {
        if (self)
            self->share(attachment);
    };
    MenuItem copy;
    copy.title = t.attachmentsCopyLink();
    copy.svgIcon = zelIconPath("files__copy.svg");
    copy.action = [self, attachment] {
        if (self)
            self->copyLink(attachment);
    };
    MenuItem rename;
    rename.title = t.attachmentsRename();
    rename.svgIcon = zelIconPath("general__edit.svg");
    rename.action = [self, attachment] {
        if (self)
            self->rename(attachment);
    };
    MenuItem remove;
    remove.title = t.attachmentsRemove();
    remove.svgIcon = zelIconPath("general__trash.svg");
    remove.color = zel().textDanger;
    remove.action = [self, attachment] {
        if (!self)
            return;
        self->track("remove");
        detached(removeOnServer(self, attachment), QStringLiteral("attachments_remove"));
    };
    items << share << copy << rename << remove;
    detached(showBottomMenu(this, items, attachment.title, glyphAsset(attachment.iconData())),
             QStringLiteral("attachments_menu"));
}

void AttachmentsWidget::share(const Attachment &attachment)
{
    track("share");
    detached(sharePlainText(shareTextFor(attachment)), QStringLiteral("attachments_share"));
}

void AttachmentsWidget::copyLink(const Attachment &attachment)
{
    track("copy_link");
    QGuiApplication::clipboard()->setText(attachment.url());
    AppToast::toast(this, ZelL10nContext::l10n(this).commonCopied());
}

// Opens the dialog without blocking: the method returns at once and the result arrives through the
// accepted signal. The dialog deletes itself on closing, which also resets the weak pointer
// m_renameDialog.
void AttachmentsWidget::rename(const Attachment &attachment)
{
    track("rename");
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("attachmentRenameDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(t.attachmentsNewTitle());
    auto *column = new QVBoxLayout(dialog);
    QLabel *heading = zelMakeLabel(t.attachmentsNewTitle(), dialog);
    column->addWidget(heading);
    // Empty, not the current title.
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("attachmentRenameField"));
    column->addWidget(field);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(t.commonCancel(), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("attachmentRenameCancel"));
    QPushButton *ok = buttons->addButton(t.commonOk(), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("attachmentRenameOk"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    QPointer<AttachmentsWidget> self(this);
    // The field can still be read here, because a dialog that deletes itself on close is only
    // removed later by the event loop. With this widget as context, the handler is not called
    // after the widget's destruction.
    connect(dialog, &QDialog::accepted, this, [self, field, attachment] {
        // As typed: blanks are the server's to judge.
        const QString title = field->text();
        // An empty field just closes the dialog, with no server call.
        if (self && !title.isEmpty())
            detached(renameOnServer(self, attachment, title), QStringLiteral("attachments_rename"));
    });
    m_renameDialog = dialog;
    dialog->open();
    field->setFocus();
}

// Static, with its arguments by value, because the widget may be destroyed while the server
// answers; the coroutine's frame keeps the copies. The caller must pass a live widget, since self
// is read before the first wait and checked only after it.
QCoro::Task<> AttachmentsWidget::renameOnServer(QPointer<AttachmentsWidget> self,
                                                Attachment attachment, QString title)
{
    try {
        auto call = zelApi().attachment.update(self->m_actor->accId, attachment.id, title);
        co_await std::move(call);
    } catch (const ApiFailure &failure) {
        // The row still shows the old title at this point, so a failed call leaves nothing to
        // undo.
        attachmentsLog().warning(QStringLiteral("Rename failed"), failure.toString());
        co_return;
    }
    if (!self)
        co_return;
    // Puts the new title into the loaded record at once; the refresh then fetches the list again
    // from the server.
    self->m_controller->changeWhere([&](const Attachment &a) { return a.id == attachment.id; },
                                    [&](Attachment &a) { a.title = title; });
    self->m_controller->refresh();
}

QCoro::Task<> AttachmentsWidget::removeOnServer(QPointer<AttachmentsWidget> self,
                                                Attachment attachment)
{
    try {
        // Detaching names the actor as well as the file, and takes a list of ids, here with a
        // single one. As in renameOnServer(), the widget must be alive up to the first wait.
        auto call =
            zelApi().attachment.detach(self->m_actor->accId, self->m_actor->id, {attachment.id});
        co_await std::move(call);
    } catch (const ApiFailure &failure) {
        attachmentsLog().warning(QStringLiteral("Remove failed"), failure.toString());
        co_return;
    }
    if (!self)
        co_return;
    self->m_controller->removeWhere([&](const Attachment &a) { return a.id == attachment.id; });
    self->m_controller->refresh();
}

// The picker answers through a callback, possibly after this widget has gone; a result without a
// file starts no upload.
void AttachmentsWidget::addFile()
{
    track("add_file");
    QPointer<AttachmentsWidget> self(this);
    showFilePickerMenu(this, [self](FilePickerResult picked) {
        if (self && picked.file)
            detached(uploadPicked(self, *picked.file), QStringLiteral("attachments_add"));
    });
}

QCoro::Task<> AttachmentsWidget::uploadPicked(QPointer<AttachmentsWidget> self, QString path)
{
    // The ids are copied before the wait, so the upload and the attach step do not depend on the
    // widget.
    const QString accId = self->m_actor->accId;
    const QString actorId = self->m_actor->id;
    auto task = uploadAndAttach(accId, actorId, path);
    const std::optional<Attachment> added = co_await std::move(task);
    if (!self)
        co_return;
    // A failed upload comes back as an empty value. The widget check stands before this one
    // because the toast needs a live widget to show on.
    if (!added) {
        AppToast::toast(self, ZelL10nContext::l10n(self).commonSomethingWentWrong());
        co_return;
    }
    // The returned record is shown right away, before the refresh has its answer.
    self->m_controller->addItems({*added});
    self->m_controller->refresh();
}

void AttachmentsWidget::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    // No layout moves the floating button, so each new size has to place it again.
    placeAddButton();
}

void AttachmentsWidget::placeAddButton()
{
    if (!m_add)
        return;
    // The drawn button (not its shadow room) sits 16 from the bottom and the end.
    m_add->resize(m_add->sizeHint());
    const QRect drawn = m_add->buttonRect();
    // QRect::right() is the last pixel inside, hence the extra 1. In a widget 400 wide with the
    // drawn button at 8 to 63, x is 400 - 16 - 63 - 1 = 320, so the button ends at pixel 383 and
    // leaves 16 free. From right to left x is 16 - 8 = 8, which starts it at 16.
    const int x =
        layoutDirection() == Qt::RightToLeft ? 16 - drawn.left() : width() - 16 - drawn.right() - 1;
    m_add->move(x, height() - 16 - drawn.bottom() - 1);
    m_add->raise();
}

// A new language can change the button's size and the layout direction, and both enter into its
// position.
void AttachmentsWidget::retranslate()
{
    placeAddButton();
}

} // namespace zel
