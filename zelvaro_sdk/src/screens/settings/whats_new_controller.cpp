/*
 * Shows the release-note sheet, on its own or from the settings, and stores the note's version as
 * seen once the sheet is closed. Both entry points await the package version, pick a note and pass
 * it to present(), which runs the sheet with a WhatsNewSession. The first close of that session
 * sends the closing event and calls back into persist(). m_presenting keeps a second sheet from
 * opening; it is tested before and after the version read, as another call may have opened one
 * meanwhile.
 */
#include "screens/settings/whats_new_controller.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/callkit/engine/call_kit.h"
#include "core/storage/storage.h"
#include "screens/settings/app_version.h"
#include "screens/settings/update_gate_controller.h"

#include <QPointer>
#include <QWidget>

namespace zel {

namespace {
const QString kSeenKey = QStringLiteral("whats_new_seen_version");

// Gives false without a predicate and nullopt when it throws, so the caller decides what an
// unknown state means. The step is part of the reported label: "call" gives
// "whats_new_call_state_failed".
std::optional<bool> guardedFlag(const std::function<bool()> &predicate, const char *step)
{
    try {
        return predicate ? predicate() : false;
    } catch (...) {
        reportPromptFailure(std::current_exception(), QStringLiteral("whats_new_") +
                                                          QLatin1String(step) +
                                                          QStringLiteral("_state_failed"));
        return std::nullopt;
    }
}
} // namespace

std::optional<QString> SharedPrefsWhatsNewStore::lastSeenVersion() const
{
    const QVariant v = Storage::settings().value(kSeenKey);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void SharedPrefsWhatsNewStore::setLastSeenVersion(const QString &version)
{
    Storage::settings().setValue(kSeenKey, version);
}

WhatsNewSession::WhatsNewSession(ReleaseNote note, std::function<void(const QString &)> persist)
    : m_note(std::move(note))
    , m_persist(std::move(persist))
{}

// Each showing before the close sends an event, even for a page shown earlier; after the close
// nothing more is recorded.
void WhatsNewSession::pageShown(int index)
{
    if (m_closed)
        return;
    m_pages.insert(index);
    ZelAnalytics::instance().track(ZelEvents::whatsNewPage(index));
}

// The first close wins. present() closes with skip once the sheet has ended, which does nothing if
// the sheet already closed the session as done. The flag is set before tracking and persisting, so
// a nested call returns at once.
void WhatsNewSession::close(WhatsNewCloseAction action)
{
    if (m_closed)
        return;
    m_closed = true;
    ZelAnalytics::instance().track(ZelEvents::whatsNewClosed(
        action == WhatsNewCloseAction::done ? QStringLiteral("done") : QStringLiteral("skip"),
        pagesSeen()));
    // Both actions store the version, so a skipped note counts as seen too.
    if (m_persist)
        m_persist(m_note.version);
}

WhatsNewController::WhatsNewController(Deps deps)
    : m_deps(std::move(deps))
{
    // present() calls the sheet without testing it, so an empty one is replaced here.
    if (!m_deps.sheet)
        m_deps.sheet = showWhatsNewSheet;
}

// A missing reader and a failed read both give nullopt; only the failure is reported.
QCoro::Task<std::optional<QString>> WhatsNewController::readVersion()
{
    try {
        if (!m_deps.packageVersion)
            co_return std::nullopt;
        auto read = m_deps.packageVersion();
        co_return co_await std::move(read);
    } catch (...) {
        reportPromptFailure(std::current_exception(), QStringLiteral("whats_new_version_failed"));
    }
    co_return std::nullopt;
}

// Returns nullopt only when a sheet is already open at the call. Otherwise the decision comes
// back, after the sheet has ended if one was shown, and also when the note could not be shown
// because the context was gone.
QCoro::Task<std::optional<WhatsNewDecision>> WhatsNewController::maybeShowAuto(QWidget *context)
{
    if (m_presenting)
        co_return std::nullopt;
    // The widget may be destroyed during the version read; the pointer is then null and no sheet
    // is opened.
    QPointer<QWidget> ctx(context);
    auto read = readVersion();
    const std::optional<QString> current = co_await std::move(read);
    // Stays empty when the store is absent or fails, so decideWhatsNew treats both like a version
    // never stored.
    std::optional<QString> seen;
    try {
        if (m_deps.store)
            seen = m_deps.store->lastSeenVersion();
    } catch (...) {
        reportPromptFailure(std::current_exception(), QStringLiteral("whats_new_store_failed"));
    }
    // A failing check counts as true: never interrupt on an unknown state.
    const bool call = guardedFlag(m_deps.callActive, "call").value_or(true);
    const bool gate = guardedFlag(m_deps.updateGate, "gate").value_or(true);
    WhatsNewDecision decision = decideWhatsNew(call, seen, current, gate, m_deps.notes);
    if (decision.note && ctx && !m_presenting) {
        auto shown = present(ctx, *decision.note, WhatsNewTrigger::autoCheck);
        co_await std::move(shown);
    }
    co_return decision;
}

// Leaves out the call, gate and seen-version checks of maybeShowAuto, so a note already seen can
// be opened again.
QCoro::Task<> WhatsNewController::showFromSettings(QWidget *context)
{
    if (m_presenting)
        co_return;
    QPointer<QWidget> ctx(context);
    auto read = readVersion();
    const std::optional<QString> current = co_await std::move(read);
    const std::optional<ReleaseNote> note = newestNote(current, m_deps.notes);
    if (note && ctx && !m_presenting) {
        auto shown = present(ctx, *note, WhatsNewTrigger::settings);
        co_await std::move(shown);
    }
}

QCoro::Task<> WhatsNewController::present(QWidget *context, ReleaseNote note,
                                          WhatsNewTrigger trigger)
{
    m_presenting = true;
    // The sheet gets a plain pointer, valid until this coroutine ends; it must not use the session
    // after its own task has finished.
    auto session = std::make_shared<WhatsNewSession>(
        note, [this](const QString &version) { persist(version); });
    ZelAnalytics::instance().track(ZelEvents::whatsNewShown(trigger == WhatsNewTrigger::autoCheck
                                                                ? QStringLiteral("auto")
                                                                : QStringLiteral("settings")));
    // Held back so that the flag is cleared and the session closed before the error goes on to the
    // caller. Otherwise m_presenting would stay true and block every later sheet.
    std::exception_ptr error;
    try {
        auto shown = m_deps.sheet(context, note, session.get());
        co_await std::move(shown);
    } catch (...) {
        error = std::current_exception();
    }
    m_presenting = false;
    session->close(WhatsNewCloseAction::skip);
    if (error)
        std::rethrow_exception(error);
}

// Runs inside the session's close(), so store errors are reported here and do not escape into it.
// With 2.0.0 stored, closing a 1.9.0 note writes nothing, and neither does 2.0.0 again. If either
// version does not parse, the comparison is skipped and the new one is written.
void WhatsNewController::persist(const QString &version)
{
    try {
        if (!m_deps.store)
            return;
        const std::optional<AppVersion> stored =
            AppVersion::tryParse(m_deps.store->lastSeenVersion());
        const std::optional<AppVersion> next = AppVersion::tryParse(version);
        // The seen version only grows.
        if (stored && next && !(*stored < *next))
            return;
        m_deps.store->setLastSeenVersion(version);
    } catch (...) {
        reportPromptFailure(std::current_exception(), QStringLiteral("whats_new_store_failed"));
    }
}

WhatsNewController &appWhatsNew()
{
    // Created on first use and not deleted, so the reference stays valid. The call check holds if
    // either the gate's cached flag or the call engine's current answer says so.
    static auto *controller = new WhatsNewController(WhatsNewController::Deps{
        releaseNotes(),
        std::make_shared<SharedPrefsWhatsNewStore>(),
        [] { return UpdateGateController::packageVersion(); },
        [] { return appUpdateGate().callActive() || CallKit::instance().IsActiveCall(); },
        [] { return false; },
        showWhatsNewSheet,
    });
    return *controller;
}

} // namespace zel
