#pragma once

#include "models/zel_user.h"
#include "zel_widget.h"

#include <QList>

class QLineEdit;
class QPushButton;
class QScrollArea;

namespace zel {

class ZelTextField;

// The last step of a new group chat: the title field, the chosen people (in
// the order chosen, not removable here) and Create, which is enabled while
// the title holds any character. Create closes the popup and creates the
// group with the title as typed.
class ChatCreateGroupDone : public ZelWidget
{
    Q_OBJECT
public:
    explicit ChatCreateGroupDone(QList<ZelUser> users, QWidget *parent = nullptr);

    const QList<ZelUser> &users() const { return m_users; }
    QPushButton *createButton() const { return m_create; }
    QLineEdit *titleEditor() const { return m_title; }
    ZelTextField *titleField() const { return m_field; }
    QScrollArea *peopleArea() const { return m_people; }

    // Error text of the title, or empty.
    static QString validateTitle(const QString &title, const QString &requiredText);

Q_SIGNALS:
    // Create was pressed: the popup closes and the group is created.
    void createRequested(const QString &title, const QList<zel::ZelUser> &users);

protected:
    void retranslate() override;

private:
    void create();

    QList<ZelUser> m_users;
    QPushButton *m_create;
    QLineEdit *m_title;
    ZelTextField *m_field;
    QScrollArea *m_people;
};

} // namespace zel
