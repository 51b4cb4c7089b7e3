#pragma once

#include "zel_widget.h"

#include <QPointer>

#include <memory>

namespace zel {

class ZelActor;

// An actor's avatar: its picture when it has one, else the initials of a
// group chat's title, else the user's avatar (the other participant's for a
// one-to-one chat). It follows the actor's changes. For an API user's actor
// the avatar stands in a stack that does not clip, and with the badge flag an
// "API" tag is placed 2 px before its start edge and 5 px above its top.
class ZelAvatarActor : public ZelWidget
{
    Q_OBJECT
public:
    ZelAvatarActor(std::shared_ptr<ZelActor> actor, double size, bool badge = true,
                   QWidget *parent = nullptr);
    ~ZelAvatarActor() override;

    enum class Kind { picture, initials, user };
    struct Choice
    {
        Kind kind = Kind::user;
        QString picture;  // picture
        QString title;    // initials
        qint64 saId = -1; // user
        bool apiUser = false;
        bool operator==(const Choice &) const = default;
    };
    // Which avatar an actor gets.
    static Choice choiceFor(const ZelActor &actor);

    const Choice &choice() const { return m_choice; }
    QWidget *avatar() const { return m_avatar; }
    // The "API" tag, when shown; it lives beside the avatar in its parent, so
    // the avatar's box does not clip it.
    QWidget *badge() const { return m_badge; }
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild(bool force);
    void placeBadge();

    std::shared_ptr<ZelActor> m_actor;
    double m_size;
    bool m_badgeFlag;
    quint64 m_listener = 0;
    Choice m_choice;
    QWidget *m_avatar = nullptr;
    QPointer<QWidget> m_badge;
};

} // namespace zel
