#pragma once

#include "models/zel_settings.h"
#include "providers/async_lock.h"
#include "zel_language_source.h"
#include "zel_locale.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

struct Session;

// The interface preferences: theme brightness, interface language (or the
// system's) and the push choice. It decides the language through one
// ZelLanguageSource, which the root view's localization scope follows.
class Settings : public QObject
{
    Q_OBJECT
public:
    Settings();
    ~Settings() override;

    const ZelSettings &state() const { return m_state; }
    // The locale in force as the localization core names it.
    ZelLocale zelLocale() const { return m_source.locale(); }
    ZelLanguageSource &languageSource() { return m_source; }

    // Loads theme, language and push once the root view has drawn.
    QCoro::Task<> init();
    QCoro::Task<> toggleTheme();
    // None follows the system's languages.
    QCoro::Task<> setLocale(std::optional<ZelLocale> locale);
    QCoro::Task<> setPush(bool on);
    // The system's preferred languages changed.
    void didChangeLocales(const QStringList &locales);

    // The platform's preferred languages, most preferred first; replaceable.
    static std::function<QStringList()> systemLocales;

    // Push tokens of this device: (push token, VoIP token). None on this
    // desktop platform; the local-notification issue replaces the source.
    using PushTokens = std::pair<std::optional<QString>, std::optional<QString>>;
    static std::function<QCoro::Task<PushTokens>()> pushTokens;
    // Server calls of the push-token methods ("push_token/create" and
    // "push_token/delete" on the named site with that site's session);
    // replaceable (tests).
    static std::function<QCoro::Task<>(QString token, QString voipToken, QString site,
                                       QString sessionToken)>
        pushTokenCreate;
    static std::function<QCoro::Task<>(QString site, QString sessionToken)> pushTokenDelete;
    // The stored "theme" preference; replaceable (tests).
    static std::function<QCoro::Task<std::optional<QString>>()> themeRead;
    static std::function<QCoro::Task<>(QString theme)> themeWrite;

    // Back to the initial state (tests).
    void resetForTest();

Q_SIGNALS:
    void changed();

private:
    void setState(ZelSettings state);
    QLocale qLocaleOf(const ZelLocale &locale) const;

    ZelSettings m_state;
    ZelLanguageSource m_source;
    bool m_observing = false;
    // Toggles read and then write the preference: one at a time, or two quick
    // toggles would read the same value and store the same result.
    AsyncLock m_themeLock;
};

// Registers the push token with every server holding a session; drops stored
// sessions a server refuses as "notAuthorized" unless they are the current
// one, and reports "push_token_registered".
QCoro::Task<> registerPushToken(std::function<QCoro::Task<>(QString site, QString token)> create,
                                QString currentToken,
                                std::function<QCoro::Task<>(QString site)> deleteSessionBySite,
                                std::vector<Session> sessions);

} // namespace zel
