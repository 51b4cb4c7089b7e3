/*
 * Declares the screen widget that holds the event form and answers its controls. Values that are
 * not plain text are kept in one EventEditorState, m_state, while the title, start and end texts
 * live in their own line edits, so a full picture of the form needs both. The on... and tap...
 * methods are public because popups call them from outside. Saving, updating and loading linked
 * actors are coroutines and can finish after the call that started them has returned. The getters
 * hand out the live widgets and a read-only view of the state.
 */
#pragma once

#include "event_editor_state.h"
#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zel {

// Forward declarations are enough for the pointers here; code that calls into a widget it got from
// a getter has to include that widget's own header.
class Clock;
class KitChoiceSegments;
class KitFormField;
class LinkedActorsBlock;
class SmartFormEditorBlock;
class ZelActor;
class ZelPage;

// The route screen "/event/create": creates an event, or, with an actor,
// edits its title, description, dates, mode, linked actors and smart form.
// Everything stays local until the primary button saves it.
class EventCreateEditScreen : public ZelWidget
{
    Q_OBJECT
public:
    // The actor is shared, so it stays alive as long as the screen holds it. The clock is a raw
    // pointer, which gives no such hold.
    explicit EventCreateEditScreen(std::shared_ptr<ZelActor> actor, QWidget *parent = nullptr,
                                   Clock *clock = nullptr);
    ~EventCreateEditScreen() override;

    // A reference, not a snapshot: it shows later changes and must not be kept longer than the
    // screen.
    const EventEditorState &state() const { return m_state; }
    // Answers from the state's flag and not from m_actor, so the two have to agree.
    bool isEditing() const { return m_state.editing; }

    QLineEdit *titleText() const { return m_title; }
    QLineEdit *startText() const { return m_start; }
    QLineEdit *endText() const { return m_end; }
    QString descriptionText() const;
    void setDescriptionText(const QString &text);
    KitFormField *titleField() const { return m_titleField; }
    KitFormField *startField() const { return m_startField; }
    KitFormField *endField() const { return m_endField; }
    KitChoiceSegments *modeSwitch() const { return m_mode; }
    ZelPage *page() const { return m_page; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *submitButton() const { return m_submit; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The sections; none where the mode has none.
    QWidget *shareSection() const { return m_shareHost; }
    QWidget *attachmentsSection() const { return m_attachHost; }
    LinkedActorsBlock *linksBlock() const { return m_linksBlock; }
    SmartFormEditorBlock *smartFormBlock() const { return m_smartBlock; }
    // The list is a copy but its pointers are not, so a kept copy can point at widgets that have
    // since been deleted.
    QList<QWidget *> shareChips() const { return m_shareChips; }
    QPushButton *inviteButton() const { return m_invite; }
    QList<QWidget *> fileRows() const { return m_fileRows; }
    QPushButton *addFileButton() const { return m_addFile; }

    // The controls' answers (the popups call these).
    void tapDate(bool end);
    void onModeChanged(bool meeting);
    void onInvited(const QList<ZelUser> &users, const AccessUserPrivs &privs);
    void onUserPrivs(const ZelUser &user, const AccessUserPrivs &privs);
    void onFilePicked(const FilePickerResult &result);
    void openFileMenu(int index);
    void removeFile(const FilePickerResult &file);
    void onActorPicked(const ZelActorRef &ref);
    void onScriptPicked(const ZelActorRef &script);
    void setSmartForm(std::optional<SmartFormDraft> draft);

    // The participants the smart form can be shared with.
    QList<SmartFormParticipant> smartFormParticipants() const;
    std::optional<SmartFormChange> smartFormChange() const;

    // The primary button's operations.
    QCoro::Task<> save();
    QCoro::Task<> update();
    QCoro::Task<> loadLinkedActors(bool keepSelection = false);

protected:
    void applyTheme() override;

private:
    QWidget *buildForm();
    QWidget *buildBottomBar();
    void refresh();
    QWidget *buildShareBlock();
    QWidget *buildShareUser(const AccessUserWithPrivs &entry);
    QWidget *buildAttachmentsBlock();
    QWidget *buildLinksBlock();
    QWidget *buildSmartFormBlock();
    void trySetEndDate();
    void showDateTimePicker(QLineEdit *controller);
    void submit();
    bool validate();
    std::optional<Json> dateFields() const;
    QCoro::Task<> loadSmartFormTitle();
    qint64 currentUserId() const;
    void setSaving(bool saving);

    std::shared_ptr<ZelActor> m_actor;
    Clock *m_clock;
    EventEditorState m_state;
    // These three have no initializer, unlike the widgets below, so the constructor must set them
    // before a getter reads them.
    QLineEdit *m_title;
    QLineEdit *m_start;
    QLineEdit *m_end;
    KitFormField *m_titleField = nullptr;
    KitFormField *m_startField = nullptr;
    KitFormField *m_endField = nullptr;
    KitFormField *m_descriptionField = nullptr;
    KitChoiceSegments *m_mode = nullptr;
    ZelPage *m_page = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_form = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_submit = nullptr;
    QWidget *m_bottomBar = nullptr;
    QVBoxLayout *m_shareSlot = nullptr;
    QVBoxLayout *m_attachSlot = nullptr;
    QVBoxLayout *m_linksSlot = nullptr;
    QVBoxLayout *m_smartSlot = nullptr;
    QWidget *m_shareHost = nullptr;
    QWidget *m_attachHost = nullptr;
    LinkedActorsBlock *m_linksBlock = nullptr;
    SmartFormEditorBlock *m_smartBlock = nullptr;
    QList<QWidget *> m_shareChips;
    QPushButton *m_invite = nullptr;
    QList<QWidget *> m_fileRows;
    QPushButton *m_addFile = nullptr;
};

} // namespace zel
