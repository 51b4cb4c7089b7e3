/*
 * Keeps the process-wide site, session token and version, and builds server addresses from them.
 * Address builders go through apiCurrentUrl, which prefers the current site and otherwise asks a
 * callback for the default, so a change of site takes effect at the next call. The callbacks for
 * the default address and the device identifier must be installed before they are needed; without
 * them the calls throw. The state has no lock, so calls from several threads need outside
 * ordering.
 */
#include "api/config.h"

#include "api/http/url_path.h"
#include "models/model_hooks.h"
#include "utils/bounded_json.h"
#include "utils/redact.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>

#include <stdexcept>

namespace zel {

namespace {

struct State
{
    std::optional<QString> site;
    std::optional<QString> token;
    std::optional<QString> version;
};

State &state()
{
    static State s;
    return s;
}

// Outside State: a test's reset keeps the facade's settings reachable.
std::function<QString()> &baseUrlSource()
{
    // A function-local static is built on first use, so code that runs during static
    // initialisation can already reach it.
    static std::function<QString()> source;
    return source;
}

std::function<QCoro::Task<QString>()> &deviceIdSource()
{
    static std::function<QCoro::Task<QString>()> source;
    return source;
}

// The records address their stored files through the configuration's site.
[[maybe_unused]] const bool kFileUrlPassedToRecords = [] {
    // Runs during static initialisation for its side effect; the constant only gives the lambda a
    // place to run.
    ModelHooks::setFileUrl(&Config::fileUrl);
    return true;
}();

} // namespace

std::optional<QString> Config::currentSite()
{
    return state().site;
}

void Config::setCurrentSite(std::optional<QString> site)
{
    state().site = std::move(site);
}

std::optional<QString> Config::sessionToken()
{
    return state().token;
}

void Config::setSessionToken(std::optional<QString> token)
{
    // A missing or empty token has nothing to register and is just stored, which ends the session
    // as hasSession sees it.
    if (token && !token->isEmpty()) {
        // Both forms are registered before the token is stored below, so sessionToken() does not
        // hand out a token whose forms are still unregistered.
        rememberSecret(*token);
        // The token travels decoded too: "userId|token" in the socket's sub-protocol.
        const Json inner = parseJsonBounded(QByteArray::fromBase64(token->toUtf8()).toStdString());
        const auto secret = inner.find("token");
        // A decoded text without a string "token" field adds no second secret; the token itself is
        // still accepted.
        if (secret != inner.end() && secret->is_string())
            rememberSecret(QString::fromStdString(secret->get_ref<const std::string &>()));
    }
    state().token = std::move(token);
}

bool Config::hasSession()
{
    return state().token && !state().token->isEmpty();
}

void Config::setBaseUrlSource(std::function<QString()> source)
{
    baseUrlSource() = std::move(source);
}

QString Config::apiBaseUrl()
{
    // The callback is asked on each call and its answer is not cached, so changed settings are
    // picked up.
    const auto &source = baseUrlSource();
    if (!source)
        throw std::logic_error("ZelvaroSdk._appSettings has not been initialized");
    return source();
}

QString Config::apiCurrentUrl()
{
    const auto &site = state().site;
    return site ? *site : apiBaseUrl();
}

QString Config::apiRPC(const std::optional<QString> &site)
{
    // An explicit site replaces the current one for this address only. For a site S the result is
    // S followed by "/api/2.0/rpc".
    return (site ? *site : apiCurrentUrl()) + QLatin1String("/api/2.0/rpc");
}

QString Config::apiRest(const QString &path)
{
    return apiCurrentUrl() + QLatin1String("/api/2.0/rest/") + path;
}

QString Config::apiOld(const QString &path)
{
    // Unlike apiRest, this adds no slash before the path, so the caller's path has to begin with
    // one: "/x" gives "/api/1.0/x".
    return apiCurrentUrl() + QLatin1String("/api/1.0") + path;
}

QString Config::pathSegment(const QString &value)
{
    return encodePathSegment(value);
}

QString Config::fileUrl(const QString &fileName, const QString &bucket)
{
    // The name may hold "/": each part is its own segment.
    const QString name = encodePathSegments(fileName);
    if (bucket == QLatin1String("livekit"))
        return apiCurrentUrl() + QLatin1String("/api/1.0/sip/download/") + name;
    return apiCurrentUrl() + QLatin1String("/api/1.0/download/") + name;
}

QString Config::actorUrl(const QString &workspaceId, const QString &actorId, bool isChat)
{
    // Both identifiers are encoded before use, so a "/" inside one cannot add a path level.
    const QString workspace = encodePathSegment(workspaceId);
    const QString actor = encodePathSegment(actorId);
    if (isChat)
        return apiCurrentUrl() + QLatin1String("/chats/") + workspace +
               QLatin1String("/list/chats/") + actor + QLatin1String("?tab=chat");
    return apiCurrentUrl() + QLatin1String("/actors_graph/") + workspace + QLatin1String("/view/") +
           actor;
}

void Config::setDeviceIdSource(std::function<QCoro::Task<QString>()> source)
{
    deviceIdSource() = std::move(source);
}

QCoro::Task<QString> Config::deviceId()
{
    const auto &source = deviceIdSource();
    // This is a plain function that returns the callback's task, so a missing callback throws at
    // the call itself and not when the task is awaited.
    if (!source)
        throw std::logic_error("No storage keeps the device identifier");
    return source();
}

QCoro::Task<QString> Config::getAppVersion()
{
    auto &s = state();
    // The first answer is kept: an application version set later is not seen until resetForTest
    // clears the state. An empty version falls back to the one fixed at build time.
    if (!s.version) {
        QString version = QCoreApplication::applicationVersion();
        if (version.isEmpty())
            version = QStringLiteral(ZEL_APP_VERSION);
        s.version = version;
    }
    // A copy: QCoro 0.8 moves from a non-const lvalue handed to co_return.
    co_return QString(*s.version);
}

void Config::resetForTest()
{
    state() = State{};
}

} // namespace zel
