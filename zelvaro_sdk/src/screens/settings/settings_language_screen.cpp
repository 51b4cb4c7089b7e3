/*
 * Shows the language choice as a "follow the system" row and a list of languages under their own
 * names. The constructor builds the page and scroll area once; rebuild then replaces the groups
 * inside it from the current settings. A tap goes to select, which stores the choice and leaves
 * the rows alone: the selection mark moves when the settings announce the change and rebuild runs
 * again.
 */
#include "screens/settings/settings_language_screen.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/global_provider.h"
#include "kit_list_group.h"
#include "kit_list_row.h"
#include "providers/settings_notifier.h"
#include "utils/detached.h"
#include "zel_l10n.h"
#include "zel_localization_scope.h"
#include "zel_page.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace zel {

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. Languages with equal names keep the order of supportedLocales.
const QList<LanguageEntry> &languagesByName()
{
    static const QList<LanguageEntry> list = [] {
        QList<LanguageEntry> out;
        for (const ZelLocale &locale : AppLocalizations::supportedLocales())
            out.append({locale, ZelL10n::of(locale).languageCurrent()});
        // Plain code-unit order: no collation, the same on every machine.
        std::stable_sort(out.begin(), out.end(),
                         [](const LanguageEntry &a, const LanguageEntry &b) {
                             // By code units "Z" (0x5A) sorts before "a" (0x61), and "É" (0xC9)
                             // after both.
                             return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
                         });
        return out;
    }();
    return list;
}

SettingsLanguageScreen::SettingsLanguageScreen(QWidget *parent)
    : ZelWidget(parent)
    , m_list(new QWidget)
{
    setObjectName(QStringLiteral("SettingsLanguageScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_list);
    // QScrollArea::setWidget turns background filling on, so this has to come after it.
    m_list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *listLayout = new QVBoxLayout(m_list);
    listLayout->setContentsMargins(0, 8, 0, 24);
    ZelPage::Options options;
    options.title = ZelL10nContext::l10n(this).languageTitle();
    options.maxWidth = 640;
    m_page = new ZelPage(scroll, options);
    m_page->setObjectName(QStringLiteral("languagePage"));
    layout->addWidget(m_page);
    connect(&GlobalProvider::instance().read<Settings>(), &Settings::changed, this,
            &SettingsLanguageScreen::rebuild);
    rebuild();
}

void SettingsLanguageScreen::rebuild()
{
    const Settings &settings = GlobalProvider::instance().read<Settings>();
    const ZelSettings &state = settings.state();
    const ZelLocale inForce = settings.zelLocale();
    const QString tag = ZelL10n::tag(inForce);
    // The system row takes its texts from the locale in force, not from this widget's localization
    // scope.
    const AppLocalizations &own = ZelL10n::of(inForce);

    auto *groups = new QWidget;
    auto *column = new QVBoxLayout(groups);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    KitListRow::Options system;
    system.title = own.languageSystem();
    if (state.followSystem)
        system.subtitle = own.languageCurrent();
    system.selected = state.followSystem;
    system.onTap = [] { select(std::nullopt); };
    m_system = new KitListRow(system);
    m_system->setObjectName(QStringLiteral("language_system"));
    column->addWidget(new KitListGroup(QString(), QString(), {m_system}));

    m_rows.clear();
    std::vector<QWidget *> rows;
    for (const LanguageEntry &entry : languagesByName()) {
        KitListRow::Options o;
        o.title = entry.name;
        // While following the system no language is marked, even the one in force; otherwise the
        // mark goes to the row whose tag equals the current one.
        o.selected = !state.followSystem && ZelL10n::tag(entry.locale) == tag;
        const ZelLocale locale = entry.locale;
        o.onTap = [locale] { select(locale); };
        auto *row = new KitListRow(o);
        row->setObjectName(QStringLiteral("language_") + ZelL10n::tag(entry.locale));
        m_rows << row;
        rows.push_back(row);
    }
    column->addWidget(new KitListGroup(QString(), QString(), rows));
    column->addStretch(1);

    if (m_groups) {
        // replaceWidget returns the old layout item, which the caller must delete; the old widget
        // is separate. That one goes through deleteLater because a tap on one of its rows may have
        // led here, and the row must outlive its own handler.
        delete m_list->layout()->replaceWidget(m_groups, groups);
        m_groups->hide();
        m_groups->deleteLater();
    } else {
        m_list->layout()->addWidget(groups);
    }
    // Added to a shown screen, a new child stays hidden until shown.
    if (m_list->isVisible())
        groups->show();
    m_groups = groups;
    Q_EMIT rebuilt();
}

void SettingsLanguageScreen::retranslate()
{
    if (m_page && m_page->titleLabel())
        m_page->setTitle(ZelL10nContext::l10n(this).languageTitle());
}

// An empty locale means "follow the system" and is tracked as "system".
void SettingsLanguageScreen::select(const std::optional<ZelLocale> &locale)
{
    ZelAnalytics::instance().track(ZelEvents::settingChanged(
        QStringLiteral("language"), locale ? ZelL10n::tag(*locale) : QStringLiteral("system")));
    detached(GlobalProvider::instance().read<Settings>().setLocale(locale),
             QStringLiteral("settings_language"));
}

} // namespace zel
