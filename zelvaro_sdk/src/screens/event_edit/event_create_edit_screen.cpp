/*
 * Lays out the event editor and keeps its changing blocks in step with m_state. buildForm()
 * creates the lasting fields and empty slots; refresh() fills the slots with newly built blocks.
 * Handlers in those blocks change m_state and call refresh() again, as do theme and notifier
 * changes. A null actor means a new event, with participants and attachments; an existing event
 * loads its links and the title of its smart form in the background. Callbacks that may outlive
 * the screen hold it through a QPointer.
 */
#include "event_create_edit_screen.h"

#include "app_localizations.h"
#include "core/guard/guarded.h"
#include "core/routing/zel_router.h"
#include "core/services/links_service.h"
#include "date_time_picker.h"
#include "editor_dates.h"
#include "editor_switch.h"
#include "kit_choice_segments.h"
#include "kit_field_label.h"
#include "kit_flat_sections.h"
#include "kit_form_field.h"
#include "kit_section.h"
#include "models/zel_actor.h"
#include "providers/zel.h"
#include "screens/event/event_telemetry.h"
#include "script_picker_widget.h"
#include "smart_form_editor_block.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "utils/zel_utils.h"
#include "widgets/access/users_popups.h"
#include "widgets/linked_actors/actor_picker_widget.h"
#include "widgets/linked_actors/linked_actors_block.h"
#include "widgets/sheets/bottom_action_sheet.h"
#include "widgets/sheets/file_picker_menu.h"
#include "widgets/sheets/file_picker_preview.h"
#include "zel_avatar.h"
#include "zel_flow_layout.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_modal_sheet.h"
#include "zel_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zel {

namespace {
// A slot whose content is built anew on every refresh.
QVBoxLayout *slotIn(QVBoxLayout *column)
{
    // The nested layout holds a place in the column, so a block built later still appears between
    // its neighbours.
    auto *slot = new QVBoxLayout;
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    column->addLayout(slot);
    return slot;
}

void replaceIn(QVBoxLayout *slot, QWidget *next)
{
    while (QLayoutItem *item = slot->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // The old section may be the one whose button is calling.
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands the layout item to the caller. Deleting it frees the item only; its
        // widget goes separately through deleteLater().
        delete item;
    }
    if (next)
        slot->addWidget(next);
}

// The title field as the form's error search sees it.
class TitleField : public KitFormField, public FormFieldState
{
public:
    using KitFormField::KitFormField;
    bool hasError() const override { return showsError(); }
};

QString userName(const ZelUser &user)
{
    return user.nick.isEmpty() ? user.login : user.nick;
}
} // namespace

EventCreateEditScreen::EventCreateEditScreen(std::shared_ptr<ZelActor> actor, QWidget *parent,
                                             Clock *clock)
    : ZelWidget(parent)
    , m_actor(std::move(actor))
    , m_clock(clock)
    , m_title(new QLineEdit(this))
    , m_start(new QLineEdit(this))
    , m_end(new QLineEdit(this))
{
    setObjectName(QStringLiteral("EventCreateEditScreen"));
    const Clock &time = m_clock ? *m_clock : Clock::system();
    // Read once, so the default start and the default end are derived from the same moment.
    m_state.openingTime = time.now().toLocalTime();
    // Fixed for the life of the screen: it decides which slots buildForm() creates and whether
    // submit() creates or updates.
    m_state.editing = bool(m_actor);

    QString description;
    if (m_state.editing) {
        m_title->setText(m_actor->title());
        description = m_actor->description;
        const QDateTime start = QDateTime::fromSecsSinceEpoch(m_actor->startDateSeconds);
        const QDateTime end = QDateTime::fromSecsSinceEpoch(m_actor->endDateSeconds);
        // Text and instant are stored as a pair. An event at 10:00:37 shows 10:00, and
        // dateFields() still sends the 37 seconds as long as that text is unchanged.
        m_state.startValue = EditorDateValue{EditorDates::format(start), start};
        m_state.endValue = EditorDateValue{EditorDates::format(end), end};
        m_start->setText(m_state.startValue->text);
        m_end->setText(m_state.endValue->text);
        // The editor shows what the event is; saving keeps it a meeting.
        if (m_actor->data && m_actor->data->is_object()) {
            const Json *meeting = jr::find(*m_actor->data, "scheduleMeeting");
            // A missing or non-boolean entry counts as false; the type is tested before the value
            // is read.
            m_state.scheduleMeeting = meeting && meeting->is_boolean() && meeting->get<bool>();
        }
        m_state.initialSmartForm = SmartFormDraft::fromEvent(m_actor->appId, m_actor->appSettings);
        // The initial draft stays untouched as the baseline against which smartFormChange()
        // compares the current one.
        m_state.currentSmartForm = m_state.initialSmartForm;
    } else {
        // No instant is kept for this text, so saving parses it: an editor opened at 10:07:42
        // starts the event at 10:07:00. The end stays empty for now and would be saved equal to
        // the start.
        m_start->setText(EditorDates::format(m_state.openingTime));
        // The current user opens the list of participants; with no user in the state the list
        // starts empty.
        if (const std::optional<ZelUser> &me = zelNotifier().state().user)
            m_state.shareList << AccessUserWithPrivs{*me, AccessUserPrivs::VMR()};
    }

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("event-editor-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_form = buildForm();
    // Has to follow buildForm(), which creates the description field.
    setDescriptionText(description);
    m_scroll->setWidget(m_form);
    column->addWidget(m_scroll, 1);
    // Added beside the scroll area, not inside it, so the buttons stay visible while the form
    // scrolls.
    column->addWidget(buildBottomBar());

    const AppLocalizations &t = ZelL10nContext::l10n(this);
    ZelPage::Options options;
    options.title = m_state.editing ? t.eventEditTitle() : t.eventNewTitle();
    options.maxWidth = 840;
    options.leadingAction = [] { ZelRouter::instance().pop(); };
    m_page = new ZelPage(body, options);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    // The blocks read the current user and workspace from the notifier, so a change there calls
    // for a rebuild. The connection ends with the screen.
    connect(&zelNotifier(), &Zel::changed, this, [this] { refresh(); });
    // Fills the slots that buildForm() left empty.
    refresh();
    if (m_state.editing) {
        // Only an existing event has links and a script to ask for. Neither load is waited for, so
        // the form can be used before they finish.
        detached(loadLinkedActors(), QStringLiteral("linked_actors_load"));
        detached(loadSmartFormTitle(), QStringLiteral("smart_form_script_get"));
    }
}

EventCreateEditScreen::~EventCreateEditScreen() = default;

QString EventCreateEditScreen::descriptionText() const
{
    return m_descriptionField->text();
}

void EventCreateEditScreen::setDescriptionText(const QString &text)
{
    m_descriptionField->setText(text);
}

// Gives -1 when there is no user, so callers can compare ids without a null check.
qint64 EventCreateEditScreen::currentUserId() const
{
    const std::optional<ZelUser> &me = zelNotifier().state().user;
    return me ? me->id : -1;
}

QWidget *EventCreateEditScreen::buildForm()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_mode = new KitChoiceSegments(
        m_state.scheduleMeeting,
        {{false, zelIconPath("general__calendar_1.svg"), t.eventKindEvent()},
         {true, zelIconPath("media__camera_video.svg"), t.eventKindMeeting()}},
        [this](const QVariant &value) { onModeChanged(value.toBool()); });
    m_mode->setObjectName(QStringLiteral("event-mode"));
    column->addWidget(m_mode);
    column->addSpacing(20);

    const QString required = t.eventTitleRequired();
    KitFormField::Options title;
    title.hint = t.eventTitleHint();
    // The line edits belong to the screen and are lent to the form fields, so saving and the date
    // picker work on them directly.
    title.controller = m_title;
    // The message is captured by value because the validator runs long after buildForm() has
    // returned.
    title.validator = [required](const QString &text) {
        return text.isEmpty() ? required : QString();
    };
    m_titleField = new TitleField(title);
    m_titleField->setObjectName(QStringLiteral("event-title"));
    column->addWidget(m_titleField);
    column->addSpacing(20);

    column->addWidget(new KitFieldLabel(t.eventDateTime()));
    auto dateField = [this](QLineEdit *controller, const QString &hint, bool end) {
        KitFormField::Options o;
        o.hint = hint;
        o.controller = controller;
        // No typing: the text comes from EditorDates::format() alone, which keeps it in the form
        // that parse() expects.
        o.readOnly = true;
        auto *icon = new ZelIcon(zelIconPath("general__calendar_1.svg"), 20);
        auto *suffix = new QWidget;
        auto *row = new QHBoxLayout(suffix);
        row->setContentsMargins(12, 0, 12, 0);
        row->addWidget(icon, 0, Qt::AlignCenter);
        o.suffix = suffix;
        o.onTap = [this, end] { tapDate(end); };
        return new KitFormField(o);
    };
    m_startField = dateField(m_start, t.eventStarts(), false);
    m_startField->setObjectName(QStringLiteral("event-start"));
    column->addWidget(m_startField);
    column->addSpacing(8);
    m_endField = dateField(m_end, t.eventEnds(), true);
    m_endField->setObjectName(QStringLiteral("event-end"));
    column->addWidget(m_endField);
    column->addSpacing(20);

    // These blocks exist for new events only. refresh() tests the slot pointer and skips a block
    // that has no slot.
    if (!m_state.editing)
        m_shareSlot = slotIn(column);

    KitFormField::Options description;
    description.label = t.eventDescription();
    description.hint = t.eventDescriptionHint();
    description.maxLines = 8;
    description.minLines = 4;
    m_descriptionField = new KitFormField(description);
    m_descriptionField->setObjectName(QStringLiteral("event-description"));
    column->addWidget(m_descriptionField);
    column->addSpacing(20);

    if (!m_state.editing)
        m_attachSlot = slotIn(column);
    m_linksSlot = slotIn(column);
    m_smartSlot = slotIn(column);
    column->addStretch(1);

    auto *form = new KitFlatSections(inner);
    form->setObjectName(QStringLiteral("event-editor-form"));
    auto *padded = new QWidget;
    auto *pad = new QVBoxLayout(padded);
    pad->setContentsMargins(20, 20, 20, 20);
    pad->addWidget(form);
    return padded;
}

QWidget *EventCreateEditScreen::buildBottomBar()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_bottomBar = new QWidget;
    // applyTheme() selects the bar by this name in its style sheet, so the two must change
    // together.
    m_bottomBar->setObjectName(QStringLiteral("event-editor-actions"));
    auto *row = new QHBoxLayout(m_bottomBar);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(12);
    row->addStretch(1);
    m_cancel = new QPushButton(t.commonCancel());
    m_cancel->setObjectName(QStringLiteral("event-editor-cancel"));
    m_cancel->setMinimumSize(88, 44);
    m_submit = new QPushButton(m_state.editing ? t.commonSave() : t.eventCreate());
    m_submit->setObjectName(QStringLiteral("event-editor-submit"));
    m_submit->setMinimumSize(96, 44);
    m_submit->setProperty("zelFilled", true);
    row->addWidget(m_cancel);
    row->addWidget(m_submit);
    connect(m_cancel, &QPushButton::clicked, this, [] {
        EventTelemetry::control(QStringLiteral("cancel"), QStringLiteral("event_create"));
        ZelRouter::instance().pop();
    });
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    return m_bottomBar;
}

void EventCreateEditScreen::applyTheme()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, zel().surface);
    setPalette(pal);
    setAutoFillBackground(true);
    const QString border = zel().divider.q().name(QColor::HexArgb);
    // The border is tied to the bar's own name, so it does not appear on the buttons. Their radius
    // of 22 is half their minimum height of 44, which gives round ends.
    m_bottomBar->setStyleSheet(
        QStringLiteral("#event-editor-actions { border-top: 1px solid %1; }"
                       " QPushButton { border-radius: 22px; padding: 0 20px; }")
            .arg(border));
    // The sections take their colours when they are built.
    refresh();
}

// Builds the blocks anew from m_state, so a handler has to change the state before it calls this.
// The mode, title, date and description widgets are left alone, and typed text survives each
// rebuild.
void EventCreateEditScreen::refresh()
{
    if (m_shareSlot) {
        m_shareHost = buildShareBlock();
        replaceIn(m_shareSlot, m_shareHost);
    }
    if (m_attachSlot) {
        m_attachHost = buildAttachmentsBlock();
        replaceIn(m_attachSlot, m_attachHost);
    }
    QWidget *links = buildLinksBlock();
    replaceIn(m_linksSlot, links);
    QWidget *smart = buildSmartFormBlock();
    replaceIn(m_smartSlot, smart);
}

// ---- Dates and mode

void EventCreateEditScreen::trySetEndDate()
{
    // An end that is already set, by the event or by the user, is never overwritten.
    if (!m_end->text().isEmpty())
        return;
    // Half an hour after the editor opened: 10:07 gives 10:37.
    m_end->setText(EditorDates::format(m_state.openingTime.addSecs(30 * 60)));
}

void EventCreateEditScreen::tapDate(bool end)
{
    // Filled before the picker opens, so the picker starts from this end and the field shows it
    // even if the user cancels.
    if (end)
        trySetEndDate();
    showDateTimePicker(end ? m_end : m_start);
}

void EventCreateEditScreen::showDateTimePicker(QLineEdit *controller)
{
    const QPointer<QLineEdit> target(controller);
    const QPointer<EventCreateEditScreen> self(this);
    const bool end = controller == m_end;
    // Used only for the opening value. The callback picks the member again through self, because
    // this reference would dangle if the screen were gone by then.
    std::optional<EditorDateValue> &kept = end ? m_state.endValue : m_state.startValue;
    DateTimePicker::open(
        this, EditorDateValue::valueOf(controller->text(), kept),
        [self, target, end](QDateTime chosen) {
            if (!self || !target)
                return;
            // The text alone would lose which reading of a repeated hour was picked.
            const EditorDateValue value{EditorDates::format(chosen), chosen};
            (end ? self->m_state.endValue : self->m_state.startValue) = value;
            // The field must receive exactly the text stored with the value, or secondsOf() would
            // ignore the kept instant and parse the text.
            target->setText(value.text);
        },
        m_clock);
}

void EventCreateEditScreen::onModeChanged(bool meeting)
{
    EventTelemetry::control(QStringLiteral("mode"), QStringLiteral("event_create"),
                            meeting ? QStringLiteral("meeting") : QStringLiteral("event"));
    // Choosing a mode also gives the event an end if it has none yet.
    trySetEndDate();
    m_state.scheduleMeeting = meeting;
    // The segments are updated directly. No refresh() is needed, since none of the rebuilt blocks
    // reads scheduleMeeting.
    m_mode->setCurrent(meeting);
}

// ---- Participants

QWidget *EventCreateEditScreen::buildShareUser(const AccessUserWithPrivs &entry)
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    auto *chip = new QPushButton;
    chip->setObjectName(QStringLiteral("share-user-%1").arg(entry.user.id));
    chip->setFlat(true);
    chip->setMinimumHeight(44);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setToolTip(EventEditorState::roleLabel(entry.privs, t));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(8);
    auto *avatar = new ZelAvatar(entry.user.saId, 32);
    // The avatar and the name let mouse events through, so a click on either reaches the button
    // beneath.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(avatar);
    const QString name = entry.user.id == currentUserId() ? t.eventYou() : userName(entry.user);
    auto *label = zelMakeLabel(name);
    label->setObjectName(QStringLiteral("share-user-name"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label);
    // A QPushButton takes its size hint from its own text and icon, not from a layout placed
    // inside it, so the width is added up here: avatar 32, spacing 8, the name and 8 to spare. A
    // name 60 wide gives 108.
    chip->setMinimumWidth(32 + 8 + label->sizeHint().width() + 8);
    // Copied, because entry refers to an element of the share list, which may change before the
    // chip is clicked or the popup answers.
    const ZelUser user = entry.user;
    const AccessUserPrivs privs = entry.privs;
    const QPointer<EventCreateEditScreen> self(this);
    connect(chip, &QPushButton::clicked, this, [self, user, privs] {
        if (!self)
            return;
        showSingleUserAccessPopup(
            self,
            [self, user](AccessUserPrivs next) {
                // Checked again, since the popup may answer after the screen has gone.
                if (self)
                    self->onUserPrivs(user, next);
            },
            privs, user);
    });
    return chip;
}

QWidget *EventCreateEditScreen::buildShareBlock()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    // The old chips are about to be deleted by replaceIn(), so their pointers must not stay in the
    // list.
    m_shareChips.clear();
    auto *chips = new QWidget;
    auto *flow = new ZelFlowLayout(chips, 16, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const AccessUserWithPrivs &entry : m_state.shareList) {
        QWidget *chip = buildShareUser(entry);
        m_shareChips << chip;
        flow->addWidget(chip);
    }
    m_invite = new QPushButton(t.eventInvite());
    m_invite->setObjectName(QStringLiteral("event-invite"));
    m_invite->setFlat(true);
    m_invite->setMinimumSize(44, 44);
    m_invite->setIcon(editorIcon("custom_icons__profile_plus.svg", 20, zel().primary.accent.q()));
    flow->addWidget(m_invite);
    const QPointer<EventCreateEditScreen> self(this);
    connect(m_invite, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        QSet<qint64> ids;
        // Collected at the click, so the popup receives the participants as they are at that
        // moment.
        for (const AccessUserWithPrivs &entry : self->m_state.shareList)
            ids.insert(entry.user.id);
        const auto &workspace = zelNotifier().state().workspace;
        showMultiUsersAccessPopup(
            self, ids,
            [self](QList<ZelUser> users, AccessUserPrivs privs) {
                if (self)
                    self->onInvited(users, privs);
            },
            workspace ? workspace->id : QString());
    });
    return new KitSection(t.eventParticipants(), nullptr, chips, QMargins(16, 16, 16, 16),
                          QMargins(0, 4, 0, 4));
}

void EventCreateEditScreen::onInvited(const QList<ZelUser> &users, const AccessUserPrivs &privs)
{
    // The picker's sheet stays open for its caller to close.
    const QList<ZelModalSheet *> sheets = ZelModalSheet::openSheets(window());
    // last() needs a non-empty list, and the sheet may already have been closed.
    if (!sheets.isEmpty())
        sheets.last()->dismiss();
    m_state.invite(users, privs);
    refresh();
}

void EventCreateEditScreen::onUserPrivs(const ZelUser &user, const AccessUserPrivs &privs)
{
    m_state.applyPrivs(user, privs, currentUserId());
    refresh();
}

// ---- Attachments

QWidget *EventCreateEditScreen::buildAttachmentsBlock()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    // As with the chips, the previous rows are on their way out, and the list is filled again
    // below.
    m_fileRows.clear();
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QPointer<EventCreateEditScreen> self(this);
    for (int i = 0; i < m_state.pickedFiles.size(); ++i) {
        const FilePickerResult &file = m_state.pickedFiles[i];
        auto *row = new QPushButton;
        row->setObjectName(QStringLiteral("picked-file-%1").arg(i));
        row->setFlat(true);
        row->setMinimumHeight(44);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        h->setSpacing(12);
        auto *preview = new FilePickerPreview(file);
        preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(preview);
        auto *name = zelMakeLabel(file.name());
        // With its width hint ignored, a long file name cannot widen the row; the stretch gives it
        // whatever the preview and the size leave over.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        zelStyleLabel(name, zelText().bodyMedium.withWeight(500), zel().textPrimary);
        h->addWidget(name, 1);
        auto *size = zelMakeLabel(file.humanSize());
        size->setAttribute(Qt::WA_TransparentForMouseEvents);
        zelStyleLabel(size, zelText().bodySmall, zel().textSecondary);
        // The spacer is -4, set against the row's spacing of 12 to bring the name and the size 8
        // apart.
        h->addSpacing(8 - 12);
        h->addWidget(size);
        // The index stays right because adding and removing a file both rebuild the rows.
        connect(row, &QPushButton::clicked, this, [self, i] {
            if (self)
                self->openFileMenu(i);
        });
        m_fileRows << row;
        column->addWidget(row);
    }
    m_addFile = new QPushButton(t.eventAttachmentsAdd());
    m_addFile->setObjectName(QStringLiteral("event-attach-add"));
    m_addFile->setFlat(true);
    m_addFile->setMinimumSize(44, 44);
    m_addFile->setIcon(editorIcon("files__attachment.svg", 18, zel().primary.accent.q()));
    connect(m_addFile, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        showFilePickerMenu(self, [self](FilePickerResult result) {
            if (self)
                self->onFilePicked(result);
        });
    });
    column->addWidget(m_addFile, 0, Qt::AlignLeft);
    return new KitSection(t.eventAttachmentsTitle(), nullptr, box, QMargins(16, 16, 16, 16),
                          QMargins(0, 4, 0, 4));
}

void EventCreateEditScreen::onFilePicked(const FilePickerResult &result)
{
    // A result without a file is dropped here, since save() dereferences the file of each entry.
    if (!result.file)
        return;
    m_state.pickedFiles << result;
    refresh();
}

void EventCreateEditScreen::openFileMenu(int index)
{
    // Guards against a row whose index no longer fits the list.
    if (index < 0 || index >= m_state.pickedFiles.size())
        return;
    // The menu action holds a copy and not the index, so a list that changes while the menu is
    // open cannot make it remove a different file.
    const FilePickerResult file = m_state.pickedFiles[index];
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    MenuItem remove;
    remove.title = t.eventAttachmentRemove();
    remove.svgIcon = zelIconPath("general__trash.svg");
    remove.color = zel().error.solid;
    const QPointer<EventCreateEditScreen> self(this);
    remove.action = [self, file] {
        if (self)
            self->removeFile(file);
    };
    detached(showBottomMenu(this, {remove}), QStringLiteral("event_file_menu"));
}

void EventCreateEditScreen::removeFile(const FilePickerResult &file)
{
    // Finds the first equal entry, so a file picked twice loses one row at a time. A file that is
    // already gone gives -1 and nothing happens.
    const qsizetype at = m_state.pickedFiles.indexOf(file);
    if (at < 0)
        return;
    m_state.pickedFiles.removeAt(at);
    refresh();
}

// ---- Linked actors

QWidget *EventCreateEditScreen::buildLinksBlock()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    // An existing event's links can be changed only once they have been loaded: until then the
    // wanted list says nothing about the server, and update() has no baseline to compare it with.
    const bool editable = !m_state.editing || m_state.loadedLinks.has_value();
    const QPointer<EventCreateEditScreen> self(this);
    LinkedActorsBlock::Fields f;
    f.actors = m_state.wantedLinks;
    f.loading = m_state.linksLoading;
    f.error = m_state.linksError;
    // A new event has nothing to load, so it gets no retry.
    if (m_state.editing)
        f.onRetry = [self] {
            if (self)
                detached(self->loadLinkedActors(), QStringLiteral("linked_actors_load"));
        };
    if (m_state.linksUnsupported)
        f.notice = t.linkedServerUnsupported();
    if (editable) {
        f.onRemove = [self](const ZelActorRef &ref) {
            if (!self)
                return;
            // Removal is by id and touches the state only; the server learns of it when the event
            // is saved.
            self->m_state.wantedLinks.removeIf(
                [&](const ZelActorRef &wanted) { return wanted.id == ref.id; });
            self->refresh();
        };
        // A server without support for links is given no add action, while links already chosen
        // can still be removed.
        if (!m_state.linksUnsupported)
            f.onAdd = [self] {
                if (!self)
                    return;
                const auto &workspace = zelNotifier().state().workspace;
                // Looked up at the click, since the workspace may have changed or gone after the
                // block was built.
                if (!workspace)
                    return;
                QSet<qint64> forms;
                for (const SystemForm &form : workspace->systemForms)
                    forms.insert(form.id);
                // The ids already wanted go to the picker together with those of the workspace's
                // system forms.
                QSet<QString> linked;
                for (const ZelActorRef &ref : self->m_state.wantedLinks)
                    linked.insert(ref.id);
                showActorPickerPopup(
                    self, workspace->id, forms,
                    [self](const ZelActorRef &ref) {
                        if (self)
                            self->onActorPicked(ref);
                    },
                    linked);
            };
    }
    m_linksBlock = new LinkedActorsBlock(f);
    m_linksBlock->setObjectName(QStringLiteral("event-editor-links"));
    return m_linksBlock;
}

void EventCreateEditScreen::onActorPicked(const ZelActorRef &ref)
{
    // The block is rebuilt only when addWantedLink() returns true.
    if (m_state.addWantedLink(ref))
        refresh();
}

// Shows the loading state, asks the server, then stores either the links or the failure. With
// keepSelection only the baseline in loadedLinks is replaced and the user's wanted list stays,
// which update() needs after a failed sync.
QCoro::Task<> EventCreateEditScreen::loadLinkedActors(bool keepSelection)
{
    // An actor not (yet) known to the server has no links to ask for.
    if (!m_actor || m_actor->id.isEmpty() || m_actor->accId.isEmpty())
        co_return;
    const QPointer<EventCreateEditScreen> self(this);
    // The outcome of an earlier attempt is cleared before the wait, so a retry shows loading and
    // not the old error. Links loaded earlier are kept, and remain the baseline if this attempt
    // fails.
    m_state.linksLoading = true;
    m_state.linksError.reset();
    m_state.linksUnsupported = false;
    refresh();
    // Holds the actor alive while the request runs, even if the screen is destroyed.
    const std::shared_ptr<ZelActor> actor = m_actor;
    std::exception_ptr error;
    std::optional<QList<ZelLinkedActor>> loaded;
    try {
        loaded = co_await LinksService::instance().linkedActors(actor->accId, actor->id);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // The failure is reported whether or not the screen still exists; only the lines that
        // touch its members depend on self.
        const ApiFailure failure =
            reportGuardedFailure(error, QStringLiteral("linked_actors_load"));
        if (!self)
            co_return;
        m_state.linksLoading = false;
        // A server that lacks the feature leads to a notice, while other failures set an error
        // text.
        if (failure.kind() == ApiFailureKind::unsupportedServer)
            m_state.linksUnsupported = true;
        else
            m_state.linksError = ZelL10nContext::l10n(this).linkedLoadFailed();
        refresh();
        co_return;
    }
    if (!self)
        co_return;
    m_state.loadedLinks = loaded;
    // On an ordinary load the wanted links start out equal to the server's, so saving without a
    // change leaves nothing to add or remove.
    if (!keepSelection) {
        m_state.wantedLinks.clear();
        for (const ZelLinkedActor &link : *loaded)
            m_state.wantedLinks << link.actor;
    }
    m_state.linksLoading = false;
    refresh();
}

// ---- Smart form

QList<SmartFormParticipant> EventCreateEditScreen::smartFormParticipants() const
{
    QList<SmartFormParticipant> out;
    // A new event takes its participants from the share list being edited. An existing one has no
    // share block here, so the access list of its actor is used.
    if (!m_state.editing) {
        for (const AccessUserWithPrivs &entry : m_state.shareList)
            out << SmartFormParticipant{entry.user.id, userName(entry.user),
                                        entry.user.type == QLatin1String("group")};
        return out;
    }
    // m_actor is set whenever editing is true, so it needs no null check.
    for (const AccessUser &entry : m_actor->access)
        out << SmartFormParticipant{entry.userId, entry.name,
                                    entry.userType == QLatin1String("group")};
    return out;
}

std::optional<SmartFormChange> EventCreateEditScreen::smartFormChange() const
{
    // The qualifier is required: inside the class the member of the same name hides the free
    // function.
    return zel::smartFormChange(m_state.currentSmartForm, m_state.initialSmartForm,
                                smartFormParticipants());
}

QWidget *EventCreateEditScreen::buildSmartFormBlock()
{
    const QPointer<EventCreateEditScreen> self(this);
    std::function<void()> onPick;
    const auto &workspace = zelNotifier().state().workspace;
    const std::optional<qint64> scripts =
        workspace ? workspace->formIdScripts() : std::optional<qint64>();
    // Without a workspace or a form id for scripts, onPick stays empty and is passed to the block
    // that way.
    if (scripts) {
        // The id and the form are copied, so the callback does not depend on a workspace that may
        // have been replaced by the time it runs.
        const QString accId = workspace->id;
        const qint64 formId = *scripts;
        onPick = [self, accId, formId] {
            if (!self)
                return;
            showScriptPickerPopup(
                self, accId,
                [self](const ZelActorRef &script) {
                    if (self)
                        self->onScriptPicked(script);
                },
                formId);
        };
    }
    m_smartBlock = new SmartFormEditorBlock(
        m_state.currentSmartForm, smartFormParticipants(),
        [self](std::optional<SmartFormDraft> draft) {
            if (self)
                self->setSmartForm(std::move(draft));
        },
        onPick, m_clock);
    return m_smartBlock;
}

void EventCreateEditScreen::setSmartForm(std::optional<SmartFormDraft> draft)
{
    m_state.currentSmartForm = std::move(draft);
    // This replaces the block that may be calling right now, which works because replaceIn()
    // defers the deletion of old widgets.
    refresh();
}

void EventCreateEditScreen::onScriptPicked(const ZelActorRef &script)
{
    // Passing through setSmartForm() stores the new draft and rebuilds the block in one step.
    setSmartForm(EventEditorState::draftForScript(m_state.currentSmartForm, script));
}

} // namespace zel
