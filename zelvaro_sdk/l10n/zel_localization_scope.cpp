/*
 * Keeps the texts of a widget tree in step with one locale. A scope is a direct child object of
 * its root widget, and views find it by walking up their parents, falling back to the global
 * language when no scope is found. setLocale resolves the request, makes it global, swaps the
 * catalogue and then sends LanguageChange events, so handlers that look up texts already get the
 * new ones. Texts registered through translated are set by an event filter that reacts to those
 * same events.
 */
#include "zel_localization_scope.h"
#include "zel_translated.h"

#include "app_localizations.h"
#include "app_localizations_delegate.h"
#include "zel_l10n.h"
#include "zel_language_source.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace zel {

// The header declares m_locale before m_l10n, so the catalogue is loaded from a locale that is
// already set; swapping the two members would read it uninitialised.
ZelLocalizationScope::ZelLocalizationScope(QWidget *root)
    : QObject(root)
    , m_root(root)
    , m_locale(ZelL10n::currentLocale())
    , m_l10n(AppLocalizationsDelegate::instance().load(m_locale))
{
    setObjectName(QStringLiteral("zel_localization_scope"));
}

ZelLocalizationScope::~ZelLocalizationScope() = default;

ZelLocalizationScope *ZelLocalizationScope::of(const QWidget *widget)
{
    // The search starts at the widget itself. Looking at direct children only matters: a recursive
    // search from an ancestor could find a scope that belongs to a different branch. A null widget
    // skips the loop and gives nullptr.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *scope =
                w->findChild<ZelLocalizationScope *>(QString(), Qt::FindDirectChildrenOnly))
            return scope;
    return nullptr;
}

void ZelLocalizationScope::setLocale(const ZelLocale &locale)
{
    const ZelLocale resolved =
        ZelL10n::resolve(locale).value_or(ZelLocale{QStringLiteral("en"), {}, {}});
    // Applied before the comparison below, so the global language is set again even when this
    // scope already has the locale and sends no events.
    ZelL10n::applyLocale(resolved);
    if (resolved == m_locale)
        return;
    // The new catalogue is held aside until it is known to exist, because l10n() dereferences
    // m_l10n without a check.
    auto loaded = AppLocalizationsDelegate::instance().load(resolved);
    if (!loaded)
        return;
    m_locale = resolved;
    m_l10n = std::move(loaded);
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setLayoutDirection(ZelL10n::layoutDirection(m_locale));
    // Windows parented to the root are among its descendants, so dialogs hear it too.
    QEvent event(QEvent::LanguageChange);
    // The root gets its own event because findChildren returns descendants only.
    QCoreApplication::sendEvent(m_root, &event);
    // A view may rebuild on the event and free widgets that are still listed.
    const auto found = m_root->findChildren<QWidget *>();
    const QList<QPointer<QWidget>> widgets(found.cbegin(), found.cend());
    for (const QPointer<QWidget> &w : widgets) {
        if (!w)
            continue;
        QEvent childEvent(QEvent::LanguageChange);
        QCoreApplication::sendEvent(w, &childEvent);
    }
    // Emitted last, so listeners run after the widgets have handled their events.
    Q_EMIT localeChanged(m_locale);
}

void ZelLocalizationScope::follow(ZelLanguageSource *source)
{
    // Connecting covers later changes only; the call below takes over the locale the source has
    // now.
    connect(source, &ZelLanguageSource::localeChanged, this, &ZelLocalizationScope::setLocale);
    setLocale(source->locale());
}

const AppLocalizations &ZelL10nContext::l10n(const QWidget *widget)
{
    if (ZelLocalizationScope *scope = ZelLocalizationScope::of(widget))
        return scope->l10n();
    return ZelL10n::current();
}

namespace {
// Sets a widget's texts again on each language change it receives.
class TranslatedTexts : public QObject
{
public:
    // Being a child of the widget, the filter dies with it, so m_widget needs no null check.
    TranslatedTexts(QWidget *widget, std::function<void(const AppLocalizations &)> apply)
        : QObject(widget)
        , m_widget(widget)
        , m_apply(std::move(apply))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::LanguageChange)
            m_apply(ZelL10nContext::l10n(m_widget));
        // False lets the event go on to the widget's own handler, which runs after the texts were
        // set.
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void(const AppLocalizations &)> m_apply;
};
} // namespace

void ZelL10nContext::translated(QWidget *widget,
                                std::function<void(const AppLocalizations &)> apply)
{
    // Must run before the move below: a moved-from std::function may be empty, and calling an
    // empty one throws.
    apply(l10n(widget));
    new TranslatedTexts(widget, std::move(apply));
}

} // namespace zel
