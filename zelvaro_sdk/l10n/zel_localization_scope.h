#pragma once

#include "zel_locale.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace zel {

class AppLocalizations;
class ZelLanguageSource;

// The localization scope of a window: it holds the catalogue of the window's
// locale, loaded through the delegate. On a change of locale it makes the
// locale the one in force, sets the application's layout direction (right to
// left for Arabic, Persian, Hebrew and Urdu) and sends QEvent::LanguageChange
// to every widget under its root, so each open view reads its texts again.
class ZelLocalizationScope : public QObject
{
    Q_OBJECT
public:
    // Attaches a scope to root (as its child object), with the locale in force.
    explicit ZelLocalizationScope(QWidget *root);
    ~ZelLocalizationScope() override;

    // The scope of a widget: the nearest one on its parent chain, or none.
    static ZelLocalizationScope *of(const QWidget *widget);

    const ZelLocale &locale() const { return m_locale; }
    const AppLocalizations &l10n() const { return *m_l10n; }

    // Takes the locale (always a supported one) and tells every view under the root.
    void setLocale(const ZelLocale &locale);
    // Follows the locale that a language source decides from now on.
    void follow(ZelLanguageSource *source);

Q_SIGNALS:
    void localeChanged(const zel::ZelLocale &locale);

private:
    QWidget *m_root;
    ZelLocale m_locale;
    std::unique_ptr<AppLocalizations> m_l10n;
};

// How every view reaches its texts: the catalogue of the nearest scope above
// the widget, or the language in force (ZelL10n::current) when there is none.
namespace ZelL10nContext {
const AppLocalizations &l10n(const QWidget *widget);
}

} // namespace zel
