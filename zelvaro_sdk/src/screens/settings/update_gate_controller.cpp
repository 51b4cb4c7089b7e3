/*
 * Works out what the update gate puts in front of a page, which for each platform and version is
 * nothing: decideUpdate returns default decisions and synchronize sets mode none. start() runs
 * once, connects the call engine and the lifecycle, reads the dismissed version and then
 * evaluates; each resume evaluates again. An evaluation fetches the package version until one read
 * succeeds, refreshes the call flag and ends in changed(). Failures caught along the way go to
 * analytics through reportPromptFailure, and the run goes on with the values it has.
 */
#include "screens/settings/update_gate_controller.h"

#include "api/api_failure.h"
#include "api/config.h"
#include "core/analytics/zel_analytics.h"
#include "core/app_binding.h"
#include "core/callkit/engine/call_kit.h"
#include "core/storage/storage.h"
#include "engine/engine.h"
#include "screens/settings/app_version.h"
#include "utils/detached.h"

namespace zel {

QString updatePlatformName(UpdatePlatform platform)
{
    return platform == UpdatePlatform::windows ? QStringLiteral("windows")
                                               : QStringLiteral("unsupported");
}

QString UpdateDecision::toString() const
{
    return QStringLiteral("UpdateDecision(none, current=") + currentVersion +
           QStringLiteral(", target=") + targetVersion.value_or(QStringLiteral("null")) +
           QLatin1Char(')');
}

// The suffix is the name from updatePlatformName, so windows gives "min_supported_version_windows"
// and "recommended_version_windows"; changing that name changes the keys.
UpdateConfigKeys UpdateConfigKeys::of(UpdatePlatform platform)
{
    const QString name = updatePlatformName(platform);
    return {QStringLiteral("min_supported_version_") + name,
            QStringLiteral("recommended_version_") + name};
}

// The returned decision is a default one on every path, so its version fields stay empty as well
// and toString() gives "UpdateDecision(none, current=, target=null)".
UpdateDecision decideUpdate(const QString &currentVersion,
                            const std::function<void(const QString &key)> &onMalformed,
                            UpdatePlatform platform, const UpdateValueReader &readValue)
{
    Q_UNUSED(onMalformed)
    if (platform == UpdatePlatform::unsupported)
        return {};
    if (!AppVersion::tryParse(currentVersion))
        return {};
    const UpdateConfigKeys keys = UpdateConfigKeys::of(platform);
    if (readValue) {
        // Read for the record; no value changes the decision.
        (void)readValue(keys.minSupported);
        (void)readValue(keys.recommended);
    }
    return {};
}

std::optional<QString> SharedPrefsUpdatePromptStore::dismissedVersion() const
{
    const QVariant v = Storage::settings().value(QStringLiteral("update_prompt_dismissed_version"));
    // Only an invalid QVariant becomes nullopt; a valid but empty string is still returned as a
    // value.
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

// The reason joins the step's label and the error's type name, as in "update_gate_store_failed
// error=" followed by the type. Callers pass std::current_exception() from inside their catch
// block.
void reportPromptFailure(const std::exception_ptr &error, const QString &label)
{
    ZelAnalytics::instance().recordError(
        error,
        {{QStringLiteral("reason"), label + QStringLiteral(" error=") + errorTypeName(error)}});
}

UpdateGateController::UpdateGateController(Deps deps, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{}

UpdateGateController::~UpdateGateController() = default;

// A missing predicate counts as no call, a throwing one as an active call, so callers get a plain
// bool and need no try block.
bool UpdateGateController::safeCallActive()
{
    try {
        return m_deps.isCallActive ? m_deps.isCallActive() : false;
    } catch (...) {
        // Unknown call state: better not to interrupt a call.
        reportPromptFailure(std::current_exception(),
                            QStringLiteral("update_gate_call_state_failed"));
        return true;
    }
}

QCoro::Task<> UpdateGateController::start()
{
    if (m_started)
        co_return;
    // Set before the first co_await, so a second start() made while the version is still being
    // read returns at once and connects nothing twice.
    m_started = true;
    // Taken before connecting, as the slot below compares against this value and passes on only a
    // flip of the flag.
    m_callActive = safeCallActive();
    if (m_deps.callEngine) {
        connect(m_deps.callEngine, &CallKit::changed, this, [this] {
            const bool active = safeCallActive();
            if (active == m_callActive)
                return;
            m_callActive = active;
            synchronize();
        });
    }
    if (m_deps.source) {
        try {
            (void)m_deps.source->config();
        } catch (...) {
            reportPromptFailure(std::current_exception(),
                                QStringLiteral("update_gate_listener_failed"));
        }
    }
    if (m_deps.lifecycle) {
        engine::Engine *e = m_deps.lifecycle();
        if (e) {
            m_lifecycleSource = e;
            // A slot cannot await, so the resume task is handed to detached() with a label. Having
            // this as context ends the connection when the controller is destroyed.
            connect(e, &engine::Engine::lifecycleStateChanged, this,
                    [this](engine::AppLifecycleState state) {
                        if (state == engine::AppLifecycleState::Resumed)
                            detached(onResume(), QStringLiteral("update_gate_resume"));
                    });
        }
    }
    if (m_deps.store) {
        try {
            // Read once here and not again by evaluate(); a failure leaves m_dismissed empty.
            m_dismissed = m_deps.store->dismissedVersion();
        } catch (...) {
            reportPromptFailure(std::current_exception(),
                                QStringLiteral("update_gate_store_failed"));
        }
    }
    auto evaluation = evaluate();
    co_await std::move(evaluation);
}

QCoro::Task<> UpdateGateController::evaluate()
{
    // After a failed read m_versionRead stays false, so the next resume tries again; after a
    // success the version is kept and not asked for again.
    if (!m_versionRead && m_deps.packageVersion) {
        // The controller may be destroyed while the read is suspended. The pointer is checked
        // after the await and again after the catch, before a member is touched.
        QPointer<UpdateGateController> self(this);
        try {
            auto read = m_deps.packageVersion();
            const QString version = co_await std::move(read);
            if (!self)
                co_return;
            m_packageVersion = version;
            m_versionRead = true;
        } catch (...) {
            reportPromptFailure(std::current_exception(),
                                QStringLiteral("update_gate_version_failed"));
        }
        if (!self)
            co_return;
    }
    const UpdatePlatform platform = m_deps.platform;
    // A local copy of the pointer lets the reader lambda capture the source alone and not the
    // controller.
    RemoteConfigUpdateSource *source = m_deps.source;
    m_decision = decideUpdate(
        m_packageVersion, {}, platform, [source](const QString &) -> std::optional<QString> {
            try {
                if (source && source->config()) {
                    // No value is read from an initialised configuration either.
                }
            } catch (...) {
                reportPromptFailure(std::current_exception(),
                                    QStringLiteral("update_gate_read_failed"));
            }
            return std::nullopt;
        });
    m_callActive = safeCallActive();
    // Counted before synchronize(), so a slot of changed() already sees the new number.
    ++m_evaluations;
    synchronize();
}

// A failed refresh is reported and does not stop the evaluation that follows.
QCoro::Task<> UpdateGateController::onResume()
{
    if (m_deps.source) {
        try {
            m_deps.source->refresh();
        } catch (...) {
            reportPromptFailure(std::current_exception(),
                                QStringLiteral("update_gate_listener_failed"));
        }
    }
    auto evaluation = evaluate();
    co_await std::move(evaluation);
}

// Emits changed() even when the mode stays the same, so listeners run after each evaluation and
// each flip of the call flag.
void UpdateGateController::synchronize()
{
    m_mode = UpdateGateMode::none;
    Q_EMIT changed();
}

QCoro::Task<QString> UpdateGateController::packageVersion()
{
    return Config::getAppVersion();
}

UpdateGateController &appUpdateGate()
{
    // Built once, in this order because the gate takes the other two. They are not deleted here,
    // so references to the gate stay valid until the process ends. The lifecycle is passed as a
    // function, so AppBinding::engine() is asked in start() and not while the gate is being built.
    static auto *source = new RemoteConfigUpdateSource;
    static auto *store = new SharedPrefsUpdatePromptStore;
    static auto *gate = new UpdateGateController(UpdateGateController::Deps{
        source, UpdatePlatform::windows, [] { return UpdateGateController::packageVersion(); },
        store, &CallKit::instance(), [] { return CallKit::instance().IsActiveCall(); },
        [] { return AppBinding::engine(); }});
    return *gate;
}

} // namespace zel
