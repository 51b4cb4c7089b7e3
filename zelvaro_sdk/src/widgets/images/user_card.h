#pragma once

#include "models/zel_user.h"
#include "zel_widget.h"

#include <functional>

class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;

namespace zel {

class ContextMenu;
class ZelAvatar;

// A user in a people list: avatar, nickname (at most 100 characters shown)
// and e-mail, a ticked box when selected. A tap runs the tap action; the
// app's context menu (secondary click, menu key, long press) lifts the row and
// offers "Info", which opens the user's information screen.
class UserCard : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kNickLength = 100;
    static constexpr int kAvatarSize = 40;

    UserCard(ZelUser user, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);

    // What "Info" does: opens the user's information (user id and record).
    // The default pushes the user route with the record passed along.
    using InfoOpener = std::function<void(qint64 userId, const ZelUser &user)>;
    static void setInfoOpener(InfoOpener opener);
    static void openUserInfo(qint64 userId, const ZelUser &user);

    static QString nickText(const ZelUser &user);
    const ZelUser &user() const { return m_user; }
    // The menu's tag: the user id as text.
    QString menuTag() const { return QString::number(m_user.id); }
    QAction *infoAction() const { return m_info; }
    ContextMenu *contextMenu() const { return m_menu; }
    QLabel *nickLabel() const { return m_nick; }
    QLabel *emailLabel() const { return m_email; }
    // The ticked box of a selected card (null until the card is first selected).
    QCheckBox *checkBox() const { return m_check; }
    // Shows or hides the ticked box in place.
    void setSelected(bool selected);
    bool isSelected() const;

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void elide();

    ZelUser m_user;
    QString m_nickText;
    ZelAvatar *m_avatar;
    QLabel *m_nick;
    QLabel *m_email = nullptr;
    QCheckBox *m_check = nullptr;
    QHBoxLayout *m_row = nullptr;
    QAction *m_info;
    ContextMenu *m_menu = nullptr;
};

} // namespace zel
