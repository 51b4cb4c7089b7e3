/*
 * Holds the theme, language and push preferences and keeps storage, localization and listeners in
 * step with them. The setters write the preference to storage before they publish it through
 * setState, which signals real differences only. A language passes through m_source, which settles
 * the locale in force, then through ZelL10n::applyLocale, and only then into the state. The static
 * function members stand between these methods and the platform, the server and the theme store,
 * so each can be swapped. Switching push on hands all stored sessions to registerPushToken.
 */
#include "providers/settings_notifier.h"

#include "api/api_failure.h"
#include "api/config.h"
#include "api/rpc/zel_api.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "utils/logger.h"
#include "zel_l10n.h"

#include <QLocale>

namespace zel {

std::function<QStringList()> Settings::systemLocales = [] {
    return QLocale::system().uiLanguages();
};

// The default source answers with two empty optionals, which makes setPush(true) return early
// until another source is installed.
std::function<QCoro::Task<Settings::PushTokens>()> Settings::pushTokens =
    []() -> QCoro::Task<Settings::PushTokens> { co_return Settings::PushTokens{}; };

std::function<QCoro::Task<>(QString, QString, QString, QString)> Settings::pushTokenCreate =
    [](QString token, QString voipToken, QString site, QString sessionToken) -> QCoro::Task<> {
    // setPush passes a missing VoIP token as an empty string; it is turned back into "no value"
    // for the server call.
    auto call = zelApi().pushToken.create(
        std::move(token), voipToken.isEmpty() ? std::nullopt : std::optional(voipToken),
        std::move(site), std::move(sessionToken));
    co_await std::move(call);
};

std::function<QCoro::Task<>(QString, QString)> Settings::pushTokenDelete =
    [](QString site, QString sessionToken) -> QCoro::Task<> {
    auto call = zelApi().pushToken.remove(std::move(site), std::move(sessionToken));
    co_await std::move(call);
};

std::function<QCoro::Task<std::optional<QString>>()> Settings::themeRead = [] {
    return Storage::themeGet();
};

std::function<QCoro::Task<>(QString)> Settings::themeWrite = [](QString theme) {
    return Storage::themeSet(std::move(theme));
};

Settings::Settings()
{
    // A stored tag that names no supported language is dropped from the store.
    connect(&m_source, &ZelLanguageSource::userLanguageRejected, this,
            [](const QString &) { Storage::settings().remove(QLatin1String(Storage::kLanguage)); });
}

Settings::~Settings() = default;

QLocale Settings::qLocaleOf(const ZelLocale &locale) const
{
    // Only the parts that are present are joined: "zh", "Hant" and "TW" give "zh-Hant-TW", and
    // without a script "zh-TW".
    QStringList parts{locale.language};
    if (!locale.script.isEmpty())
        parts << locale.script;
    if (!locale.country.isEmpty())
        parts << locale.country;
    return QLocale(parts.join(QLatin1Char('-')));
}

void Settings::setState(ZelSettings state)
{
    // Setting an equal state emits nothing, so callers may publish without comparing first.
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT changed();
}

QCoro::Task<> Settings::init()
{
    const std::optional<QString> theme = co_await Storage::themeGet();
    // Anything other than "dark", a missing preference included, means light.
    const bool dark = theme && *theme == QLatin1String("dark");
    const std::optional<QString> language = co_await Storage::languageGet();
    // Done on the first run only; later lists arrive through didChangeLocales, which this flag
    // opens. The system's list goes in before the user's language, so a fallback to the system has
    // languages to choose from.
    if (!m_observing) {
        m_observing = true;
        m_source.setSystemLanguages(systemLocales());
    }
    // The source drops a tag that names no supported locale and follows the system.
    m_source.setUserLanguage(language.value_or(QString()));
    const bool follow = m_source.followsSystem();
    const ZelLocale locale = m_source.locale();
    ZelL10n::applyLocale(locale);
    const std::optional<bool> push = co_await Storage::pushGet();
    // The copy is taken after the last co_await and published without another, so no other
    // coroutine on this thread can change m_state in between.
    ZelSettings next = m_state;
    next.brightness = dark ? ZelBrightness::dark : ZelBrightness::light;
    next.locale = qLocaleOf(locale);
    next.followSystem = follow;
    next.isPushEnabled = push;
    setState(next);
}

QCoro::Task<> Settings::toggleTheme()
{
    AsyncLock::Guard guard = co_await m_themeLock.acquire();
    const std::optional<QString> stored = co_await themeRead();
    // The toggle starts from the stored value, not from m_state. Nothing stored counts as light,
    // so the first toggle gives "dark".
    const QString next = stored && *stored == QLatin1String("dark") ? QStringLiteral("light")
                                                                    : QStringLiteral("dark");
    co_await themeWrite(next);
    setState(
        m_state.copyWith({.brightness = next == QLatin1String("dark") ? ZelBrightness::dark
                                                                      : ZelBrightness::light}));
}

QCoro::Task<> Settings::setLocale(std::optional<ZelLocale> locale)
{
    // A locale that cannot be resolved is treated like none: the stored tag is cleared and the
    // system is followed.
    std::optional<ZelLocale> resolved = locale ? ZelL10n::resolve(*locale) : std::nullopt;
    if (resolved)
        co_await Storage::languageSet(ZelL10n::tag(*resolved));
    else
        co_await Storage::languageClear();
    m_source.setUserLanguage(resolved ? ZelL10n::tag(*resolved) : QString());
    // Read back from the source because, without a user language, the result depends on the
    // system's list.
    const ZelLocale inForce = m_source.locale();
    ZelL10n::applyLocale(inForce);
    setState(
        m_state.copyWith({.followSystem = !resolved.has_value(), .locale = qLocaleOf(inForce)}));
}

void Settings::didChangeLocales(const QStringList &locales)
{
    // Observed from init on: init reads the system's list itself.
    if (!m_observing)
        return;
    // The list is recorded even while a chosen language is in force, so that a later
    // setLocale(std::nullopt) picks from the current one.
    m_source.setSystemLanguages(locales);
    if (!m_state.followSystem)
        return;
    const ZelLocale inForce = m_source.locale();
    ZelL10n::applyLocale(inForce);
    setState(m_state.copyWith({.locale = qLocaleOf(inForce)}));
}

QCoro::Task<> Settings::setPush(bool on)
{
    if (on) {
        // One of the two tokens is enough to go on. With neither, the method returns before
        // storage and state are touched, so the earlier push choice stands.
        const PushTokens tokens = co_await pushTokens();
        // Without a token of this device there is nothing to register.
        if (!tokens.first && !tokens.second)
            co_return;
        std::vector<Session> sessions = co_await Storage::db().getSessionsAll();
        const QString push = tokens.first.value_or(QString());
        const QString voip = tokens.second.value_or(QString());
        auto create = [push, voip](QString site, QString token) {
            return pushTokenCreate(push, voip, std::move(site), std::move(token));
        };
        auto drop = [](QString site) { return Storage::db().deleteSessionBySite(std::move(site)); };
        auto task = registerPushToken(create, Config::sessionToken().value_or(QString()), drop,
                                      std::move(sessions));
        co_await std::move(task);
    } else {
        const std::vector<Session> sessions = co_await Storage::db().getSessionsAll();
        for (const Session &session : sessions) {
            // Each site has its own guard: one server that fails must not keep the token
            // registered on the others, nor stop the choice from being stored as off.
            try {
                co_await pushTokenDelete(session.site, session.token);
            } catch (...) {
                slog().info(QStringLiteral("setPush error: ") +
                            errorText(std::current_exception()));
            }
        }
    }
    co_await Storage::pushSet(on);
    setState(m_state.copyWith({.isPushEnabled = on}));
}

void Settings::resetForTest()
{
    // Assigned directly, so changed() is not emitted. Clearing m_observing makes the next init
    // read the system's languages again.
    m_state = ZelSettings{};
    m_observing = false;
    m_source.setUserLanguage(QString());
    m_source.setSystemLanguages({});
}

QCoro::Task<> registerPushToken(std::function<QCoro::Task<>(QString, QString)> create,
                                QString currentToken,
                                std::function<QCoro::Task<>(QString)> deleteSessionBySite,
                                std::vector<Session> sessions)
{
    // Each session that is handled adds to exactly one counter. Three sessions, one accepted, one
    // foreign and refused, one timed out, are reported as 3 in total with ok 1, dropped 1 and
    // failed 1.
    qint64 ok = 0, failed = 0, dropped = 0;
    for (const Session &session : sessions) {
        const bool foreign = session.token != currentToken;
        // The exception is carried out of the handler because co_await is not allowed inside a
        // catch block, and dropping a session has to be awaited.
        std::exception_ptr error;
        try {
            co_await create(session.site, session.token);
            ++ok;
            continue;
        } catch (...) {
            error = std::current_exception();
        }
        const ApiFailure failure = ApiFailure::from(error);
        // Only an explicit refusal by the server removes a session. A network failure says nothing
        // about its validity, so the session stays and counts as failed.
        if (foreign && failure.isRpc() && failure.reason() == QLatin1String("notAuthorized")) {
            co_await deleteSessionBySite(session.site);
            ++dropped;
        } else {
            slog().info(QStringLiteral("setPush error: ") + errorText(error));
            ++failed;
        }
    }
    ZelAnalytics::instance().track(
        ZelEvents::pushTokenRegistered(qint64(sessions.size()), ok, dropped, failed));
}

} // namespace zel
