#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace engine {
class Engine;
}

namespace zel {

class CallKit;

enum class UpdatePlatform { windows, unsupported };
QString updatePlatformName(UpdatePlatform platform);

// The only mode this client knows: nothing in front of the page.
enum class UpdateGateMode { none };

struct UpdateDecision
{
    UpdateGateMode mode = UpdateGateMode::none;
    QString currentVersion;
    std::optional<QString> targetVersion;

    QString toString() const;
    bool operator==(const UpdateDecision &) const { return true; }
};

// The remote-configuration keys of a platform.
struct UpdateConfigKeys
{
    QString minSupported;
    QString recommended;
    static UpdateConfigKeys of(UpdatePlatform platform);
};

using UpdateValueReader = std::function<std::optional<QString>(const QString &key)>;

// The update policy: always mode none. It still reads the two keys of a
// supported platform when the running version parses.
UpdateDecision decideUpdate(const QString &currentVersion,
                            const std::function<void(const QString &key)> &onMalformed,
                            UpdatePlatform platform, const UpdateValueReader &readValue);

// The dismissed version of an update prompt ("update_prompt_dismissed_version").
class SharedPrefsUpdatePromptStore
{
public:
    virtual ~SharedPrefsUpdatePromptStore() = default;
    virtual std::optional<QString> dismissedVersion() const;
};

// Remote configuration: only reachable once an application of the service has
// been initialised, which this client never does.
class RemoteConfigUpdateSource
{
public:
    virtual ~RemoteConfigUpdateSource() = default;
    // Whether a configuration instance exists (an initialised application).
    virtual bool config() const { return false; }
    virtual void refresh() { (void)config(); }
};

// Hands a dropped failure of a prompt step to the analytics error reporting.
void reportPromptFailure(const std::exception_ptr &error, const QString &label);

// The update gate's lifecycle: started once by the first gate shown, evaluated
// again on each resume, and the call-active flag the prompts read.
class UpdateGateController : public QObject
{
    Q_OBJECT
public:
    struct Deps
    {
        RemoteConfigUpdateSource *source = nullptr;
        UpdatePlatform platform = UpdatePlatform::windows;
        std::function<QCoro::Task<QString>()> packageVersion;
        SharedPrefsUpdatePromptStore *store = nullptr;
        // Tells of every change of the call state.
        CallKit *callEngine = nullptr;
        std::function<bool()> isCallActive;
        // Reports the application's lifecycle (resumed); may give none.
        std::function<engine::Engine *()> lifecycle;
    };
    explicit UpdateGateController(Deps deps, QObject *parent = nullptr);
    ~UpdateGateController() override;

    QCoro::Task<> start();
    QCoro::Task<> evaluate();
    QCoro::Task<> onResume();

    bool isStarted() const { return m_started; }
    bool callActive() const { return m_callActive; }
    UpdateGateMode mode() const { return m_mode; }
    const UpdateDecision &decision() const { return m_decision; }
    int evaluations() const { return m_evaluations; }
    const QString &packageVersionText() const { return m_packageVersion; }
    const std::optional<QString> &dismissedVersion() const { return m_dismissed; }

    // The running version as the package reports it.
    static QCoro::Task<QString> packageVersion();

Q_SIGNALS:
    void changed();

private:
    bool safeCallActive();
    void synchronize();

    Deps m_deps;
    UpdateDecision m_decision;
    bool m_callActive = false;
    bool m_started = false;
    bool m_versionRead = false;
    QString m_packageVersion;
    std::optional<QString> m_dismissed;
    UpdateGateMode m_mode = UpdateGateMode::none;
    int m_evaluations = 0;
    QPointer<QObject> m_lifecycleSource;
};

// The process-wide gate, created on first use with the call engine.
UpdateGateController &appUpdateGate();

} // namespace zel
