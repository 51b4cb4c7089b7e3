#pragma once

#include "view_handle.h"
#include "zel_swipe_action.h"
#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>

#include <functional>
#include <memory>

namespace zel {

class ActorRowCard;
class Clock;
class ContextMenu;
class ZelActor;
class ZelSwipeActions;

// The row of an actor (event, chat or stream) in a list: its card inside the
// row's context menu (secondary click, long press, the menu key), inside the
// swipe actions of the actor. Both end in the quick actions, except copying the
// link, muting and unmuting from the menu, which act here. Screen readers get
// the whole row as one element with one composed label and the actions as its
// custom actions.
class ActorCardEvent : public ZelWidget
{
    Q_OBJECT
public:
    // One entry of the row's context menu.
    struct MenuEntry
    {
        QString id; // "read", "star", "unstar", "copy_link", "mute", "unmute"
        QString title;
        QString svgIcon;
        std::function<void()> action;
    };

    // swipeList: the list the row stands in ("events", "chats"), as analytics names it.
    ActorCardEvent(std::shared_ptr<ZelActor> actor, QString swipeList, QWidget *parent = nullptr);
    ~ActorCardEvent() override;

    const std::shared_ptr<ZelActor> &actor() const { return m_actor; }
    QString swipeList() const { return m_swipeList; }

    // What a click or Return on the row does (the list opens the actor).
    void setOnTap(std::function<void()> onTap);
    // Reads the actor again; the row keeps its swipe state.
    void rebuild();
    int rebuilds() const { return m_rebuilds; }

    QList<MenuEntry> menuEntries();
    // Opens the row's context menu: over the page's quick-action host, or, in
    // a view without one, as a plain list at the row.
    void openMenu();

    QString semanticsLabel() const;
    ZelSwipeActions *swipeActions() const { return m_swipe; }
    ActorRowCard *card() const { return m_card; }
    // Its object name is "actor-list-" + the actor's id; its tag the actor's id.
    ContextMenu *contextMenu() const { return m_menu; }

    // "Now" of the time column (tests fix it).
    static void setClock(Clock *clock);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void applyTheme() override;
    void retranslate() override;

private:
    void runQuickAction(const QString &actionId, ZelSwipeTrigger trigger);
    void copyLink();
    static QCoro::Task<> mute(std::shared_ptr<ZelActor> actor);
    static QCoro::Task<> unmute(std::shared_ptr<ZelActor> actor);

    std::shared_ptr<ZelActor> m_actor;
    QString m_swipeList;
    ActorRowCard *m_card;
    ContextMenu *m_menu;
    ZelSwipeActions *m_swipe;
    std::function<void()> m_onTap;
    quint64 m_listener = 0;
    int m_rebuilds = 0;
    ViewHandle<ActorCardEvent> m_handle{this};
};

} // namespace zel
