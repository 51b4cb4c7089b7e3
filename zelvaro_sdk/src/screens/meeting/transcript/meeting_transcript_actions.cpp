// What the transcript panel's header, menu, line actions and composer do:
// copy, share, ask the AI, caption settings and notes.
#include "screens/meeting/transcript/meeting_transcript.h"

#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/channel_call.h"
#include "core/guard/guarded.h"
#include "screens/meeting/captions/caption_settings_sheet.h"
#include "screens/meeting/transcript/ai_call_ask.h"
#include "screens/meeting/transcript/transcript_line.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "widgets/actor_row/row_menu_popup.h"
#include "widgets/zel_icon_assets.h"
#include "widgets/zel_modal_sheet.h"
#include "zel_localization_scope.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zel {

// Builds the popup from menuKeys(), so which actions appear is decided there and this method only
// supplies title and icon. Each entry hands its key to chooseMenu(). Any key other than "ai" and
// "copy" is drawn as share, and chooseMenu() has the same fallback, so a new key needs a branch in
// both.
void MeetingTranscript::openMenu()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    QList<RowMenuPopup::Entry> entries;
    QPointer<MeetingTranscript> self(this);
    auto entry = [&](const QString &title, const char *icon, const QString &key) {
        // The action holds a guarded pointer and its own copy of the key, because it runs after
        // this method has returned and the panel may be gone by then.
        entries.append({title,
                        [self, key] {
                            if (self)
                                self->chooseMenu(key);
                        },
                        zelIconPath(icon), false});
    };
    for (const QString &key : menuKeys()) {
        if (key == QLatin1String("ai"))
            entry(t.aiCallAskTitle(), "material__auto_awesome.svg", key);
        else if (key == QLatin1String("copy"))
            entry(t.transcriptCopyAll(), "material__content_copy.svg", key);
        else
            entry(t.transcriptShare(), "material__share.svg", key);
    }
    // The point (0, height) is the button's lower left corner, so the menu is anchored directly
    // below it.
    RowMenuPopup::open(m_more, m_more->mapToGlobal(QPoint(0, m_more->height())), entries);
}

void MeetingTranscript::chooseMenu(const QString &key)
{
    if (key == QLatin1String("copy"))
        copyAll();
    else if (key == QLatin1String("ai"))
        askAi();
    else
        shareAll();
}

void MeetingTranscript::openCaptionSettings()
{
    ZelAnalytics::instance().track(ZelEvents::transcriptAction(QStringLiteral("settings")));
    detached(showCaptionSettings(this), QStringLiteral("caption settings"));
}

void MeetingTranscript::copyAll()
{
    ZelAnalytics::instance().track(ZelEvents::transcriptAction(QStringLiteral("copy_all")));
    // Takes the store's entries, not the visible ones, so an active search or speaker filter does
    // not shorten the copy. Without a session the list is empty.
    QGuiApplication::clipboard()->setText(
        transcriptPlainText(m_session ? m_session->store().entries() : QList<TranscriptEntry>()));
    AppToast::toast(this, ZelL10nContext::l10n(this).transcriptCopied());
}

void MeetingTranscript::shareAll()
{
    ZelAnalytics::instance().track(ZelEvents::transcriptAction(QStringLiteral("share_all")));
    share(transcriptPlainText(m_session ? m_session->store().entries() : QList<TranscriptEntry>()));
}

// Used for the whole transcript and for single lines. The call runs detached, so the panel can
// close while it is pending.
void MeetingTranscript::share(const QString &text)
{
    QPointer<MeetingTranscript> self(this);
    // The coroutine lambda captures nothing and takes its values as parameters: those are copied
    // into the coroutine frame, while captures would die with the temporary lambda at the first
    // suspension.
    detached(
        [](QPointer<MeetingTranscript> self, QString text) -> QCoro::Task<> {
            auto sharing = guardedAsync(
                [text]() -> QCoro::Task<engine::Value> {
                    engine::ValueMap args;
                    args.emplace_back(engine::Value("text"), engine::Value(text));
                    return invokeChannelMethod(QStringLiteral("zelvaro/sharing"),
                                               QStringLiteral("share"),
                                               engine::Value(std::move(args)));
                },
                QStringLiteral("transcript_share"));
            const std::optional<engine::Value> answer = co_await std::move(sharing);
            // The desktop's share sheet puts the text on the clipboard.
            if (self && answer && answer->toQString() == QLatin1String("copied"))
                AppToast::toast(self, ZelL10nContext::l10n(self).transcriptCopied());
        }(self, text),
        QStringLiteral("transcript share"));
}

// Runs m_onAiAsked only when the sheet reports a posted question and the panel still exists, so a
// dismissed sheet leaves the host untouched.
void MeetingTranscript::askAi()
{
    QPointer<MeetingTranscript> self(this);
    detached(
        [](QPointer<MeetingTranscript> self, QString ws, QString actor) -> QCoro::Task<> {
            auto asking = showAiCallAsk(self, ws, actor);
            const bool posted = co_await std::move(asking);
            if (posted && self && self->m_onAiAsked)
                self->m_onAiAsked();
        }(self, m_workspaceId, m_actorId),
        QStringLiteral("ai call ask"));
}

void MeetingTranscript::openLineActions(const TranscriptEntry &entry)
{
    QPointer<MeetingTranscript> self(this);
    // The actions widget has to exist before the sheet that shows it, so its callback gets a
    // shared holder that is filled once the sheet is open. The entry is captured by value and
    // stays valid if the list changes meanwhile.
    auto held = std::make_shared<QPointer<ZelModalSheet>>();
    auto *actions = new TranscriptLineActions([self, held, entry](const QString &key) {
        if (*held)
            (*held)->dismiss();
        if (self)
            self->lineAction(entry, key);
    });
    *held = ZelModalSheet::open(this, actions, ZelModalSheet::Options{});
}

// The key is tracked with a prefix, so "copy" is recorded as "line_copy". Speaker "Ana" with text
// "Hello" gives "Ana: Hello".
void MeetingTranscript::lineAction(const TranscriptEntry &entry, const QString &action)
{
    ZelAnalytics::instance().track(ZelEvents::transcriptAction(QStringLiteral("line_") + action));
    const QString text = entry.speaker + QStringLiteral(": ") + entry.text;
    if (action == QLatin1String("copy")) {
        QGuiApplication::clipboard()->setText(text);
        AppToast::toast(this, ZelL10nContext::l10n(this).transcriptCopied());
    } else if (action == QLatin1String("share")) {
        share(text);
    }
}

QCoro::Task<> MeetingTranscript::sendNote()
{
    if (!m_noteField)
        co_return;
    const QString text = m_noteField->text().trimmed();
    // Whitespace alone counts as empty, and m_sending rejects a second send while the first is
    // still being saved.
    if (text.isEmpty() || m_sending)
        co_return;
    m_sending = true;
    updateSend();
    QPointer<MeetingTranscript> self(this);
    const QString actorId = m_actorId;
    auto saving = guardedAsync([actorId, text] { return saveNote(actorId, text); },
                               QStringLiteral("transcript_note"));
    const bool saved = co_await std::move(saving);
    // The panel may have been destroyed during the await, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    m_sending = false;
    if (saved) {
        ZelAnalytics::instance().track(ZelEvents::transcriptAction(QStringLiteral("note")));
        m_noteField->clear();
    } else {
        // The field is not cleared on failure, so the user can send the same note again.
        AppToast::toast(this, ZelL10nContext::l10n(this).transcriptNoteFailed());
    }
    updateSend();
}

} // namespace zel
