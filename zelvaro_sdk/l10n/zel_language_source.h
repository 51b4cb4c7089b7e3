#pragma once

#include "zel_locale.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace engine {
class Engine;
}

namespace zel {

// Decides the language the client shows from two inputs: the system's
// preferred languages (reported by the engine) and the user's saved choice,
// which the settings feed in through setUserLanguage from the preferences
// store. While there is no usable choice the source follows the system.
class ZelLanguageSource : public QObject
{
    Q_OBJECT
public:
    // Reads the engine's preferred languages now and on every change; a null
    // engine leaves the system list empty until setSystemLanguages is called.
    explicit ZelLanguageSource(engine::Engine *engine = nullptr, QObject *parent = nullptr);

    // The user's saved language as a stored tag; an empty text follows the
    // system. A tag that names no supported locale is dropped: the source
    // follows the system and reports it through userLanguageRejected, so the
    // store can clear it.
    void setUserLanguage(const QString &tag);
    // The system's preferred languages, most preferred first ("de-AT", "en-US").
    void setSystemLanguages(const QStringList &languages);

    bool followsSystem() const { return m_userTag.isEmpty(); }
    QStringList systemLanguages() const { return m_system; }
    ZelLocale locale() const { return m_locale; }

Q_SIGNALS:
    void localeChanged(const zel::ZelLocale &locale);
    void userLanguageRejected(const QString &tag);

private:
    void update();

    QPointer<engine::Engine> m_engine;
    QStringList m_system;
    QString m_userTag;
    ZelLocale m_locale{QStringLiteral("en"), {}, {}};
};

} // namespace zel
