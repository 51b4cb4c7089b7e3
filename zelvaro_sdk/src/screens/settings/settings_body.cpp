/*
 * Builds the settings list in one pass, in the constructor, from the values and callbacks its
 * owner passes in. Options become rows, addRow registers them by id, and groups stack them in a
 * single column. Handlers wrapped by reported send an analytics event before calling the owner;
 * the two switches come from switchRow, which asks the owner for the opposite of the stored flag.
 * Nothing here writes the stored input after construction, so a changed setting shows up once the
 * owner builds a new list.
 */
#include "screens/settings/settings_body.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "kit_large_title.h"
#include "kit_list_group.h"
#include "kit_list_row.h"
#include "screens/workspaces/streams_dialog.h"
#include "zel_avatar.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_theme_context.h"

#include <QEvent>
#include <QVBoxLayout>

namespace zel {

// The version row creates this label without a parent, so the styling done here can't yet see the
// theme it will sit in; changeEvent repeats it when the parent is set.
SettingsValueText::SettingsValueText(QString text, QWidget *parent)
    : QLabel(std::move(text), parent)
{
    // QLabel detects rich text by itself; plain format shows characters such as < in the value
    // literally.
    setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("settingsValueText"));
    restyle();
}

void SettingsValueText::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Styling itself changes the style: only a new parent (a new theme scope)
    // restyles. The list is rebuilt when the theme changes.
    if (event->type() == QEvent::ParentChange)
        restyle();
}

void SettingsValueText::restyle()
{
    zelStyleLabel(this, ZelThemeContext::zelText(this).bodyMedium,
                  ZelThemeContext::zel(this).textSecondary);
}

SettingsBody::SettingsBody(Input input, QWidget *parent)
    : ZelWidget(parent)
    , m_in(std::move(input))
{
    setObjectName(QStringLiteral("SettingsBody"));
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(16);
    column->addWidget(new KitLargeTitle(l10n.settingsTitle()));

    // Who is signed in.
    KitListRow::Options profile;
    profile.leading = new ZelAvatar(m_in.saId, 48);
    profile.title = m_in.name;
    profile.subtitle = m_in.login;
    profile.chevron = true;
    profile.emphasised = true;
    // This row and the account row below share onAccount; their differing ids let analytics tell
    // which one was tapped.
    profile.onTap = reported(QStringLiteral("profile"), m_in.onAccount);
    auto *profileRow = addRow(QStringLiteral("profile"), new KitListRow(profile));
    column->addWidget(new KitListGroup(QString(), QString(), {profileRow}));

    KitListRow::Options workspace;
    workspace.iconPath = zelIconPath("general__briefcase.svg");
    workspace.title = m_in.workspaceName.isEmpty() ? l10n.settingsWorkspace() : m_in.workspaceName;
    // An empty optional means the count isn't known. Zero is treated the same way and leaves the
    // row without a value, while 3 is handed to the localised text.
    if (m_in.workspacesCount && *m_in.workspacesCount != 0)
        workspace.value = l10n.settingsWorkspacesCount(*m_in.workspacesCount);
    workspace.chevron = true;
    workspace.onTap = reported(QStringLiteral("workspace"), m_in.onWorkspace);
    auto *workspaceRow = addRow(QStringLiteral("workspace"), new KitListRow(workspace));
    column->addWidget(new KitListGroup(l10n.settingsWorkspace(), QString(), {workspaceRow}));

    // Preferences: the switches flip to the opposite of what they show.
    KitListRow::Options push =
        switchRow(&m_push, &Input::pushOn, &Input::onPushChange, "settings_push_switch");
    push.iconPath = zelIconPath("general__notification.svg");
    push.title = l10n.settingsNotifications();
    auto *pushRow = addRow(QStringLiteral("notifications"), new KitListRow(push));

    KitListRow::Options notif;
    notif.iconPath = zelIconPath("custom_icons__timer.svg");
    notif.title = l10n.notificationsSettingsTitle();
    notif.chevron = true;
    notif.onTap = reported(QStringLiteral("notification_settings"), m_in.onNotificationSettings);
    auto *notifRow = addRow(QStringLiteral("notification_settings"), new KitListRow(notif));

    KitListRow::Options dark =
        switchRow(&m_dark, &Input::dark, &Input::onDarkChange, "settings_dark_switch");
    dark.iconPath = zelIconPath("general__mode_dark.svg");
    dark.title = l10n.settingsDarkTheme();
    auto *darkRow = addRow(QStringLiteral("dark_theme"), new KitListRow(dark));

    KitListRow::Options language;
    language.iconPath = zelIconPath("custom_icons__globe.svg");
    language.title = l10n.settingsLanguage();
    language.value = l10n.languageCurrent();
    language.chevron = true;
    // Passed without the reported wrapper, so a tap here sends no control event from this class.
    language.onTap = m_in.onLanguage;
    auto *languageRow = addRow(QStringLiteral("language"), new KitListRow(language));
    column->addWidget(new KitListGroup(l10n.settingsPreferences(), QString(),
                                       {pushRow, notifRow, darkRow, languageRow}));

    KitListRow::Options account;
    account.iconPath = zelIconPath("communication__profile.svg");
    account.title = l10n.accountTitle();
    account.chevron = true;
    account.onTap = reported(QStringLiteral("account"), m_in.onAccount);
    auto *accountRow = addRow(QStringLiteral("account"), new KitListRow(account));

    KitListRow::Options report;
    report.iconPath = zelIconPath("interface__attention_circle.svg");
    report.title = l10n.settingsReportCallProblem();
    report.onTap = reported(QStringLiteral("report_call_problem"), m_in.onReportCallProblem);
    auto *reportRow = addRow(QStringLiteral("report_call_problem"), new KitListRow(report));

    KitListRow::Options whatsNew;
    whatsNew.iconPath = zelIconPath("general__gift.svg");
    whatsNew.title = l10n.settingsWhatsNew();
    whatsNew.chevron = true;
    whatsNew.onTap = reported(QStringLiteral("whats_new"), m_in.onWhatsNew);
    auto *whatsNewRow = addRow(QStringLiteral("whats_new"), new KitListRow(whatsNew));

    KitListRow::Options version;
    version.iconPath = zelIconPath("interface__information_circle.svg");
    version.title = l10n.settingsVersion();
    // The text is empty until the owner knows the version, so the label can start blank and be
    // filled by a later list. The row has no tap handler.
    version.trailing = new SettingsValueText(m_in.version);
    auto *versionRow = addRow(QStringLiteral("version"), new KitListRow(version));

    KitListRow::Options logout;
    logout.iconPath = zelIconPath("interface__exit.svg");
    logout.title = l10n.settingsLogOut();
    logout.destructive = true;
    logout.onTap = reported(QStringLiteral("logout"), m_in.onLogout);
    auto *logoutRow = addRow(QStringLiteral("logout"), new KitListRow(logout));
    column->addWidget(
        new KitListGroup(l10n.accountTitle(), QString(),
                         {accountRow, reportRow, whatsNewRow, versionRow, logoutRow}));
    column->addStretch(1);
}

// The member pointers pick which flag and which handler of m_in the row serves, so one function
// covers both switches. They are read at tap time: with dark true, a tap calls
// onDarkChange(false). Since the flag stays as it was, a second tap on the same list asks for
// false again.
KitListRow::Options SettingsBody::switchRow(StreamSwitch **control, bool Input::*state,
                                            std::function<void(bool)> Input::*change,
                                            const char *name)
{
    *control = new StreamSwitch(m_in.*state);
    (*control)->setObjectName(QLatin1String(name));
    // Both the switch and its row flip to the opposite of what the row shows.
    const auto flip = [this, state, change] {
        // Calling an empty std::function throws, so a switch without a handler does nothing.
        if (m_in.*change)
            (m_in.*change)(!(m_in.*state));
    };
    connect(*control, &StreamSwitch::toggleRequested, this, flip);
    KitListRow::Options row;
    row.trailing = *control;
    row.onTap = flip;
    return row;
}

// Id "profile" gives the object name "settings_row_profile". Ids must be unique: inserting one
// twice makes row() return the later widget.
KitListRow *SettingsBody::addRow(const QString &id, KitListRow *row)
{
    row->setObjectName(QStringLiteral("settings_row_") + id);
    m_rows.insert(id, row);
    return row;
}

// An unknown id yields a null pointer, so callers must check.
KitListRow *SettingsBody::row(const QString &id) const
{
    return m_rows.value(id);
}

// The returned handler owns copies of the id and the action, so it doesn't depend on the
// arguments' lifetime. Tracking comes first and happens even when no action was set.
std::function<void()> SettingsBody::reported(const QString &control, std::function<void()> action)
{
    return [control, action = std::move(action)] {
        ZelAnalytics::instance().track(ZelEvents::uiControl(QStringLiteral("settings"), control));
        if (action)
            action();
    };
}

} // namespace zel
