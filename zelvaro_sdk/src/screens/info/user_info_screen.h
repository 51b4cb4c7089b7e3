#pragma once

#include "core/routing/nav_queries.h"
#include "models/zel_user.h"
#include "zel_widget.h"

#include <QPoint>

#include <optional>

class QLabel;

namespace zel {

class InfoBox;
class PageInfoAppBar;

// A user's name, avatar, phone number and e-mail address, with chat, meeting
// and call. The user comes along with the route; without one the page shows a
// loading placeholder.
class UserInfoScreen : public ZelWidget
{
    Q_OBJECT
public:
    UserInfoScreen(std::optional<ZelUser> user, NavUserInfoQ query, QWidget *parent = nullptr);
    ~UserInfoScreen() override;

    const std::optional<ZelUser> &user() const { return m_user; }
    PageInfoAppBar *header() const { return m_header; }
    InfoBox *box() const { return m_box; }
    // The phone and e-mail values, when shown.
    QLabel *phoneLabel() const { return m_phone; }
    QLabel *emailLabel() const { return m_email; }

    void chat();
    void meeting();
    void call();
    // Opens a contact address of the user through the safe opener.
    static void openContact(const QString &scheme, const QString &value);

protected:
    void applyTheme() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *contactValue(const QString &scheme, const QString &value);
    void cancelPendingOpen();

    std::optional<ZelUser> m_user;
    NavUserInfoQ m_query;
    PageInfoAppBar *m_header = nullptr;
    InfoBox *m_box = nullptr;
    QLabel *m_phone = nullptr;
    std::optional<QPoint> m_pressAt; // where a press on a contact value began
    quint64 m_pendingOpen = 0;       // the click's open, until no double click can follow
    QLabel *m_email = nullptr;
};

} // namespace zel
