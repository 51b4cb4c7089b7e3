#pragma once

#include "zel_widget.h"

#include <QCoro/QCoroTask>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace zel {

class KitListRow;

// The account list: avatar, name, the profile rows and the delete section.
class AccountBody : public ZelWidget
{
    Q_OBJECT
public:
    AccountBody(qint64 saId, QString name, QString login, std::function<void()> onDelete,
                QWidget *parent = nullptr);
    QLabel *nameValue() const { return m_nameValue; }
    QLabel *loginValue() const { return m_loginValue; }
    KitListRow *deleteRow() const { return m_delete; }

protected:
    void applyTheme() override;

private:
    QLabel *m_name;
    QLabel *m_nameValue = nullptr;
    QLabel *m_loginValue = nullptr;
    QList<QLabel *> m_captions;
    KitListRow *m_delete = nullptr;
};

// The screen of "/settings/account": follows the session's user.
class SettingsAccountScreen : public ZelWidget
{
    Q_OBJECT
public:
    explicit SettingsAccountScreen(QWidget *parent = nullptr);
    AccountBody *body() const { return m_body; }

private:
    void rebuild();
    // Asks the server for a confirmation token under the loader, then opens
    // the confirmation with it.
    QCoro::Task<> startDelete();

    QWidget *m_content;
    AccountBody *m_body = nullptr;
};

// The screen of "/settings/account/delete_confirm": the consequences, the
// acknowledgement and the final confirmation. The token lives only here and
// in the route's query.
class SettingsAccountDeleteConfirmScreen : public ZelWidget
{
    Q_OBJECT
public:
    explicit SettingsAccountDeleteConfirmScreen(QString confirmToken, QWidget *parent = nullptr);
    bool acknowledged() const { return m_ack; }
    QCheckBox *checkBox() const { return m_check; }
    QWidget *acknowledgeLine() const { return m_line; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void confirmFinished(bool ok);

protected:
    void applyTheme() override;

private:
    void setAcknowledged(bool on);
    QCoro::Task<> confirm();

    QString m_token;
    bool m_ack = false;
    QCheckBox *m_check;
    QWidget *m_line;
    QPushButton *m_delete;
    QPushButton *m_cancel;
    QLabel *m_warning = nullptr;
    QList<QLabel *> m_texts;
    QWidget *m_warningBox = nullptr;
    QWidget *m_willBox = nullptr;
};

// The screen of "/settings/account/delete_result": the request was accepted;
// both its back action and Done go to "/".
class SettingsAccountDeleteResultScreen : public ZelWidget
{
    Q_OBJECT
public:
    explicit SettingsAccountDeleteResultScreen(QWidget *parent = nullptr);
    QPushButton *doneButton() const { return m_done; }

protected:
    void applyTheme() override;

private:
    QPushButton *m_done;
    QWidget *m_badge;
    QLabel *m_heading;
    QList<QLabel *> m_texts;
};

} // namespace zel
