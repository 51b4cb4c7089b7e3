#pragma once

#include "zel_widget.h"

#include <QCoro/QCoroTask>

#include <functional>

class QLabel;
class QPushButton;

namespace zel {

class KitPill;
class ZelIcon;

// One of the two roles a user may ask for: a card with an icon, a title and a
// description; selected, it is tinted and checked. Without a tap action it
// no longer reacts.
class EventRoleCard : public ZelWidget
{
    Q_OBJECT
public:
    EventRoleCard(QString title, QString description, QString icon, bool selected,
                  std::function<void()> onTap, QWidget *parent = nullptr);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setTap(std::function<void()> onTap);

protected:
    void paintEvent(QPaintEvent *event) override;
    void applyTheme() override;

private:
    bool m_selected;
    QLabel *m_title;
    QLabel *m_description;
    ZelIcon *m_icon;
    ZelIcon *m_check;
};

// Shown instead of the event screen when the server refuses access: it says
// so, shows the actor's id, and lets the user ask the editors for view or
// edit access once.
class EventAccessDeniedScreen : public ZelWidget
{
    Q_OBJECT
public:
    enum class Role { view, modify };

    EventAccessDeniedScreen(QString accId, QString actorId, QWidget *parent = nullptr);

    // Sends the request for the chosen role (under the loader overlay).
    QCoro::Task<> requestAccess();

    bool isSent() const { return m_sent; }
    Role role() const { return m_role; }
    EventRoleCard *viewCard() const { return m_viewCard; }
    EventRoleCard *editCard() const { return m_editCard; }
    // None after the request was sent.
    QPushButton *requestButton() const { return m_button; }
    // None before the request was sent.
    KitPill *sentPill() const { return m_pill; }
    QLabel *heading() const { return m_heading; }

Q_SIGNALS:
    // A request finished (sent, refused or not sent).
    void requestFinished();

protected:
    void applyTheme() override;

private:
    void choose(Role role);
    void markSent();

    QString m_accId;
    QString m_actorId;
    bool m_sent = false;
    Role m_role = Role::view;
    QLabel *m_heading;
    QLabel *m_body;
    QLabel *m_roleLabel;
    EventRoleCard *m_viewCard;
    EventRoleCard *m_editCard;
    QPushButton *m_button;
    KitPill *m_pill = nullptr;
    QWidget *m_actionSlot;
};

} // namespace zel
