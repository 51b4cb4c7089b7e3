/*
 * Sends an authentication request over a method channel and returns the answer as text. Each
 * request validates the scheme, then arms an observer on the engine's lifecycle signal; the next
 * resume disconnects it and sends a clean-up call that the request does not wait for. A new
 * request replaces the earlier observer, and the destructor removes it. The implementation in use
 * sits in a replaceable process-wide pointer.
 */
#include "core/zelvaro_sdk_platform.h"

#include "core/app_binding.h"
#include "core/channel_call.h"
#include "engine/engine.h"
#include "utils/detached.h"

#include <QRegularExpression>

#include <stdexcept>

namespace zel {

namespace {
std::unique_ptr<ZelvaroSdkPlatform> &platform()
{
    static std::unique_ptr<ZelvaroSdkPlatform> p = std::make_unique<MethodChannelZelvaroSdk>();
    return p;
}
} // namespace

ZelvaroSdkPlatform &ZelvaroSdkPlatform::instance()
{
    return *platform();
}

void ZelvaroSdkPlatform::setInstance(std::unique_ptr<ZelvaroSdkPlatform> p)
{
    // Destroys the previous implementation, so references from instance() end here. The new one
    // must not be null.
    platform() = std::move(p);
}

struct MethodChannelZelvaroSdk::Observer
{
    QMetaObject::Connection connection;
};

// Defaulted here, where Observer is complete: unique_ptr needs the full type to destroy it.
MethodChannelZelvaroSdk::MethodChannelZelvaroSdk() = default;

MethodChannelZelvaroSdk::~MethodChannelZelvaroSdk()
{
    removeResumeObserver();
}

bool MethodChannelZelvaroSdk::resumeObserverRegistered() const
{
    // After a resume the Observer object remains, but its disconnected connection converts to
    // false.
    return m_observer && bool(m_observer->connection);
}

void MethodChannelZelvaroSdk::removeResumeObserver()
{
    if (!m_observer)
        return;
    QObject::disconnect(m_observer->connection);
    m_observer.reset();
}

void MethodChannelZelvaroSdk::registerResumeObserver()
{
    removeResumeObserver();
    engine::Engine *engine = AppBinding::engine();
    // Without an engine there is no resume to watch; the request itself still goes ahead.
    if (!engine)
        return;
    m_observer = std::make_unique<Observer>();
    // The engine is the context object, so the connection ends with it. The captured this stays
    // valid because the destructor disconnects first.
    m_observer->connection = QObject::connect(
        engine, &engine::Engine::lifecycleStateChanged, engine,
        [this](engine::AppLifecycleState state) {
            if (state != engine::AppLifecycleState::Resumed)
                return;
            // Lets the native side cancel a browser session left unfinished.
            QObject::disconnect(m_observer->connection);
            // The coroutine lambda captures nothing: captures would live in the closure object,
            // which is gone by the time a suspended coroutine resumes.
            detached(
                []() -> QCoro::Task<> {
                    try {
                        co_await invokeChannelMethod(channelName,
                                                     QStringLiteral("authCleanUpDanglingCalls"));
                    } catch (const MissingPluginException &) {
                        // Nothing answers on the desktop.
                    }
                }(),
                QStringLiteral("zone"));
        });
}

QCoro::Task<QString> MethodChannelZelvaroSdk::authAuthenticate(QString url,
                                                               QString callbackUrlScheme)
{
    // A lower-case letter must come first: "myapp" and "my.app+1" pass, while "MyApp", "1app" and
    // an empty string are refused.
    static const QRegularExpression scheme(QStringLiteral("^[a-z][a-z0-9+.-]*$"));
    if (!scheme.match(callbackUrlScheme).hasMatch())
        throw std::invalid_argument(
            "Invalid argument (callbackUrlScheme): must be a valid URL scheme");
    // Comes after the check, so a refused scheme leaves an earlier observer untouched.
    registerResumeObserver();
    engine::ValueMap args;
    args.emplace_back(engine::Value("url"), engine::Value(url));
    args.emplace_back(engine::Value("callbackUrlScheme"), engine::Value(callbackUrlScheme));
    args.emplace_back(engine::Value("preferEphemeral"), engine::Value(false));
    const engine::Value answer = co_await invokeChannelMethod(
        channelName, QStringLiteral("authAuthenticate"), engine::Value(std::move(args)));
    // An answer that holds no string gives a null QString instead of an error.
    const auto *text = answer.get<std::string>();
    co_return text ? QString::fromStdString(*text) : QString();
}

} // namespace zel
