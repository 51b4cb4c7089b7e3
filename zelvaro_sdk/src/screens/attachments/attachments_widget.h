#pragma once

#include "models/attachment.h"
#include "models/zel_actor.h"
#include "smart_list_controller.h"
#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>

#include <QDialog>

namespace zel {

class SmartList;
class ZelFloatingButton;

using AttachmentListController = SmartListController<Attachment>;

// The files attached to an actor, paged from the server under day headers.
// A click opens the media viewer over the loaded files; the row menu shares,
// copies the link, renames or removes a file; the add button (only for the
// owner or who may modify the actor) uploads and attaches one. Every server
// call names the actor's workspace.
class AttachmentsWidget : public ZelWidget
{
    Q_OBJECT
public:
    explicit AttachmentsWidget(std::shared_ptr<ZelActor> actor, QWidget *parent = nullptr);

    const std::shared_ptr<ZelActor> &actor() const { return m_actor; }
    AttachmentListController *controller() const { return m_controller; }
    SmartList *list() const { return m_list; }
    // None when the user may not add files.
    ZelFloatingButton *addButton() const { return m_add; }
    // The rename dialog while it is open.
    QDialog *renameDialog() const { return m_renameDialog; }

    // What the share entry hands to the share sheet: the title and the address.
    static QString shareTextFor(const Attachment &attachment);

    void openFile(const Attachment &attachment);
    void showMenu(const Attachment &attachment);
    void addFile();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void retranslate() override;

private:
    static QCoro::Task<QList<Attachment>> loadPage(std::shared_ptr<ZelActor> actor, int offset,
                                                   int limit);
    static QCoro::Task<> renameOnServer(QPointer<AttachmentsWidget> self, Attachment attachment,
                                        QString title);
    static QCoro::Task<> removeOnServer(QPointer<AttachmentsWidget> self, Attachment attachment);
    static QCoro::Task<> uploadPicked(QPointer<AttachmentsWidget> self, QString path);
    void track(const char *control);
    void share(const Attachment &attachment);
    void copyLink(const Attachment &attachment);
    void rename(const Attachment &attachment);
    void placeAddButton();

    std::shared_ptr<ZelActor> m_actor;
    AttachmentListController *m_controller;
    SmartList *m_list;
    ZelFloatingButton *m_add = nullptr;
    QPointer<QDialog> m_renameDialog;
};

} // namespace zel
