// The event editor's primary button: creating an event (with its sharing,
// files and links) or saving the changes of one, with the partial failures
// each can end in.

#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "core/actor_open/actor_commands.h"
#include "core/guard/guarded.h"
#include "core/routing/app_route.h"
#include "core/routing/zel_router.h"
#include "core/services/actors_service.h"
#include "core/services/links_service.h"
#include "editor_dates.h"
#include "event_create_edit_screen.h"
#include "kit_form_field.h"
#include "models/zel_actor.h"
#include "providers/zel.h"
#include "screens/event/event_telemetry.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "utils/zel_utils.h"
#include "widgets/ui/loader_service.h"
#include "zel_localization_scope.h"
#include "zel_page.h"

#include <QLineEdit>
#include <QScrollArea>

namespace zel {

// Keeps the state flag and the page's loading display in step. save() uses it around its server
// calls, while update() wraps its calls in LoaderService::show().
void EventCreateEditScreen::setSaving(bool saving)
{
    m_state.saving = saving;
    m_page->setLoading(saving);
}

void EventCreateEditScreen::submit()
{
    EventTelemetry::control(QStringLiteral("submit"), QStringLiteral("event_create"),
                            m_state.editing ? QStringLiteral("edit") : QStringLiteral("create"));
    if (m_state.editing)
        detached(update(), QStringLiteral("event_update"));
    else
        detached(save(), QStringLiteral("event_create"));
}

std::optional<Json> EventCreateEditScreen::dateFields() const
{
    // A field still showing the text made for it sends the instant behind
    // it, so an untouched date is saved exactly as it was.
    return EditorDates::fields(EditorDateValue::secondsOf(m_start->text(), m_state.startValue),
                               EditorDateValue::secondsOf(m_end->text(), m_state.endValue),
                               m_state.scheduleMeeting);
}

bool EventCreateEditScreen::validate()
{
    // The title is the one field checked here; on failure the view scrolls to it, since it may be
    // out of sight when the button is pressed.
    if (m_titleField->validate())
        return true;
    EventTelemetry::createValidationFailed();
    ZelUtils::scrollToFirstError(m_scroll->widget());
    return false;
}

QCoro::Task<> EventCreateEditScreen::save()
{
    if (!validate())
        co_return;
    // The screen may be destroyed while the coroutine is suspended, so after each co_await its
    // members are used only behind a check of this pointer.
    const QPointer<EventCreateEditScreen> self(this);
    const std::optional<Json> fields = dateFields();
    if (!fields)
        co_return; // the start is written by the editor and the picker only
    setSaving(true);
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    // The texts are copied before the first co_await, so nothing later has to read the
    // localization through the widget.
    const QString failedText = t.eventCreateFailed();
    const QString shareFailedText = t.eventCreatedShareFailed();
    const QString linkFailedText = t.eventCreatedLinkFailed();
    QStringList files;
    // onFilePicked() drops results without a file, so there is a value to dereference.
    for (const FilePickerResult &file : m_state.pickedFiles)
        files << *file.file;
    // The ids are taken now, so what is linked later is the selection at the moment of the press.
    QStringList wanted;
    for (const ZelActorRef &ref : m_state.wantedLinks)
        wanted << ref.id;

    std::shared_ptr<ZelActor> created;
    bool partial = false;
    std::exception_ptr error;
    try {
        auto task = zelNotifier().commands().createNewEvent(*fields, descriptionText(), files,
                                                            m_state.shareList, m_title->text(),
                                                            std::nullopt, smartFormChange());
        created = co_await std::move(task);
    } catch (const EventCreatedPartially &partly) {
        // The event exists although a follow-up step failed. The cause is reported and the flow
        // goes on with the actor the exception carries, ending on the event's page with a message.
        reportGuardedFailure(partly.cause(), QStringLiteral("event_create_followup"));
        created = partly.actor();
        partial = true;
    } catch (...) {
        error = std::current_exception();
    }
    // A null result without an exception counts as a failure too.
    if (error || !created) {
        reportGuardedFailure(error, QStringLiteral("event_create"));
        if (self) {
            // The editor stays open with its input, so the user can try again.
            setSaving(false);
            AppToast::toast(this, failedText);
        }
        co_return;
    }

    bool linkFailed = false;
    // Linking needs the id of the created event and so comes second. It runs even if the screen
    // has gone, and a failure is only noted, because the event itself already exists.
    if (!wanted.isEmpty()) {
        try {
            co_await LinksService::instance().link(created->accId, created->id, wanted);
        } catch (...) {
            reportGuardedFailure(std::current_exception(),
                                 QStringLiteral("linked_actors_link_on_create"));
            linkFailed = true;
        }
    }
    if (!self)
        co_return;
    setSaving(false);
    // One message at most: if both follow-ups failed, the sharing one is shown.
    if (partial)
        AppToast::toast(this, shareFailedText);
    else if (linkFailed)
        AppToast::toast(this, linkFailedText);
    // Back from the event must not return to the editor.
    Routes::event.pushReplacement(created);
}

QCoro::Task<> EventCreateEditScreen::update()
{
    if (!validate() || !m_actor)
        co_return;
    const QPointer<EventCreateEditScreen> self(this);
    const std::shared_ptr<ZelActor> actor = m_actor;
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    const QString saveFailedText = t.eventSaveFailed();
    const QString linkFailedText = t.eventSavedLinkFailed();

    std::optional<Json> data;
    if (actor->data && actor->data->is_object()) {
        const std::optional<Json> fields = dateFields();
        // The date fields are laid over a copy, so the event's other keys are sent back as they
        // were and the actor held in memory is not altered.
        data = *actor->data;
        if (fields)
            for (auto it = fields->begin(); it != fields->end(); ++it)
                (*data)[it.key()] = it.value();
    }
    ActorUpdate change{actor->accId,      actor->id,         data,
                       descriptionText(), smartFormChange(), m_title->text()};
    // The links last read from the server and the wanted ones are captured together, before the
    // first co_await, so sync() compares two lists from the same moment.
    const std::optional<QList<ZelLinkedActor>> loaded = m_state.loadedLinks;
    QStringList wanted;
    for (const ZelActorRef &ref : m_state.wantedLinks)
        wanted << ref.id;

    std::exception_ptr error;
    try {
        auto task = LoaderService::show(ActorsService::instance().updateActor(change));
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // A failed update ends here, before the links are touched, and the editor stays open.
        reportGuardedFailure(error, QStringLiteral("event_update"));
        if (self)
            AppToast::toast(this, saveFailedText);
        co_return;
    }

    // Links never loaded stay as they are on the server.
    if (loaded) {
        try {
            auto task = LoaderService::show(
                LinksService::instance().sync(actor->accId, actor->id, *loaded, wanted));
            co_await std::move(task);
        } catch (...) {
            // Kept for after the handler: C++ allows no co_await inside a catch block, and the
            // reload below has to be awaited.
            error = std::current_exception();
        }
        if (error) {
            reportGuardedFailure(error, QStringLiteral("linked_actors_sync"));
            if (self) {
                AppToast::toast(this, linkFailedText);
                // Reads the server's links again but keeps the user's selection, so the next save
                // compares that selection with what the server holds now.
                co_await loadLinkedActors(true);
            }
            co_return;
        }
    }
    // Without this check a screen closed in the meantime would cause some other page to be popped.
    if (self)
        ZelRouter::instance().pop();
}

QCoro::Task<> EventCreateEditScreen::loadSmartFormTitle()
{
    if (!m_actor || m_actor->appId.isEmpty() || m_actor->accId.isEmpty())
        co_return;
    const QPointer<EventCreateEditScreen> self(this);
    const QString accId = m_actor->accId;
    const QString appId = m_actor->appId;
    auto task = guardedAsync([accId, appId] { return zelApi().pages.scriptGet(accId, appId); },
                             QStringLiteral("smart_form_script_get"));
    const auto script = co_await std::move(task);
    // The user may have removed the form or chosen another script during the wait. The title is
    // applied only while the draft still names the script it was asked for.
    if (!self || !script || !m_state.currentSmartForm ||
        m_state.currentSmartForm->appId != script->id)
        co_return;
    m_state.currentSmartForm = m_state.currentSmartForm->copyWith(
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, script->title);
    refresh();
}

} // namespace zel
