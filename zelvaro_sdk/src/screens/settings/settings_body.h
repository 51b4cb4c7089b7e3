#pragma once

#include "kit_list_row.h"
#include "zel_widget.h"

#include <QLabel>

#include <functional>
#include <optional>

namespace zel {

class StreamSwitch;

// A one-line value in the body style and the secondary text colour.
class SettingsValueText : public QLabel
{
    Q_OBJECT
public:
    explicit SettingsValueText(QString text, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
};

// The settings list: who is signed in, the preferences, the account group.
// It holds no state: the screen hands it everything, and rows with a control
// id report their tap before calling back.
class SettingsBody : public ZelWidget
{
    Q_OBJECT
public:
    struct Input
    {
        qint64 saId = 0;
        QString name;
        QString login;
        QString workspaceName;
        bool pushOn = false;
        bool dark = false;
        QString version; // empty until known
        std::function<void()> onWorkspace;
        std::function<void(bool)> onPushChange;
        std::function<void(bool)> onDarkChange;
        std::function<void()> onReportCallProblem;
        std::function<void()> onAccount;
        std::function<void()> onLogout;
        std::function<void()> onNotificationSettings;
        std::function<void()> onWhatsNew;
        std::function<void()> onLanguage;
        std::optional<int> workspacesCount;
    };
    explicit SettingsBody(Input input, QWidget *parent = nullptr);

    // The row of a control id ("profile", "workspace", …) or a fixed name
    // ("notifications", "dark_theme", "language", "version").
    KitListRow *row(const QString &id) const;
    StreamSwitch *pushSwitch() const { return m_push; }
    StreamSwitch *darkSwitch() const { return m_dark; }

private:
    KitListRow *addRow(const QString &id, KitListRow *row);
    // A row ending in a switch bound to one flag of the input and its change handler.
    KitListRow::Options switchRow(StreamSwitch **control, bool Input::*state,
                                  std::function<void(bool)> Input::*change, const char *name);
    std::function<void()> reported(const QString &control, std::function<void()> action);

    Input m_in;
    QHash<QString, KitListRow *> m_rows;
    StreamSwitch *m_push = nullptr;
    StreamSwitch *m_dark = nullptr;
};

} // namespace zel
