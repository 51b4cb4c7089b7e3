/*
 * Keeps the shown locale in step with its two inputs: each setter stores its input and calls
 * update(), which recomputes the locale and signals only a real change.
 */
#include "zel_language_source.h"

#include "zel_l10n.h"

#include "engine/engine.h"

namespace zel {

ZelLanguageSource::ZelLanguageSource(engine::Engine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
    if (engine) {
        m_system = engine->preferredLanguages();
        connect(engine, &engine::Engine::localesChanged, this,
                &ZelLanguageSource::setSystemLanguages);
    }
    // Assigned directly, so the initial locale raises no localeChanged; it has to be read through
    // locale().
    m_locale = ZelL10n::resolveList(m_system);
}

void ZelLanguageSource::setUserLanguage(const QString &tag)
{
    if (!tag.isEmpty() && !ZelL10n::fromTag(tag)) {
        m_userTag.clear();
        Q_EMIT userLanguageRejected(tag);
    } else {
        m_userTag = tag;
    }
    update();
}

void ZelLanguageSource::setSystemLanguages(const QStringList &languages)
{
    m_system = languages;
    update();
}

void ZelLanguageSource::update()
{
    // The dereference relies on setUserLanguage() having kept only tags that fromTag() knows.
    const ZelLocale next =
        followsSystem() ? ZelL10n::resolveList(m_system) : *ZelL10n::fromTag(m_userTag);
    if (next == m_locale)
        return;
    m_locale = next;
    Q_EMIT localeChanged(m_locale);
}

} // namespace zel
