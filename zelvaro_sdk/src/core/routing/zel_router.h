#pragma once

#include "core/routing/nav_queries.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>

#include <any>
#include <functional>
#include <optional>

namespace zel {

// One page of the navigation stack: the route's path, its decoded query and
// the object passed along in memory.
struct RoutePage
{
    QString path;
    QueryMap query;
    std::any extra;
    // The location as navigated to (path and encoded query).
    QString location;
    // Pushed on top of another page rather than gone to.
    bool pushed = false;
    // A plain page that no location names: it builds its own widget.
    std::function<QWidget *()> plainPage;
};

// A route of the table: where a path leads and whether it redirects first.
struct RouteDef
{
    QString path;
    // None keeps the location; a text sends it there instead.
    std::function<std::optional<QString>()> redirect;
    std::function<QWidget *(const RoutePage &page)> build;
};

// The client's one router: a table of exact paths, redirects, a navigation
// stack of pages shown in a host widget and a not-found page for anything
// else. Every navigation happens on the UI thread.
class ZelRouter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRedirectLimit = 5;

    static ZelRouter &instance();

    void setRoutes(QList<RouteDef> routes);
    void setNotFound(std::function<QWidget *(const RoutePage &page)> build);
    // Wraps every built page (the root view's page frame); identity when unset.
    void setPageWrapper(std::function<QWidget *(QWidget *page)> wrap);
    // The widget that shows the top page; pages are built when it is set.
    void setHost(QStackedWidget *host);
    QStackedWidget *host() const { return m_host; }

    // Navigations build their page first. A page whose build throws is
    // reported to the uncaught-error recorder and never enters the stack: the
    // user stays where they were, or sees the not-found page when there is
    // nowhere to stay.

    // Replaces the whole stack with the location.
    void go(const QString &location);
    // Puts the location on top of the stack with the object passed along.
    void push(const QString &location, std::any extra = {});
    // Puts a plain page, which has no location, on top of the stack; back pops
    // it like any other page. The name stands in the stack's path.
    void pushPage(const QString &name, std::function<QWidget *()> build);
    // Replaces the top page.
    void pushReplacement(const QString &location, std::any extra = {});
    bool canPop() const { return m_stack.size() > 1; }
    void pop();

    const QList<RoutePage> &stack() const { return m_stack; }
    // The path of the visible screen, without query; empty before the first navigation.
    QString screenPath() const;
    // The decoded query of the visible page.
    QueryMap currentQuery() const;
    // The top page's widget (the built page, inside its wrapper).
    QWidget *currentPage() const;

    // path plus the record's fields as an encoded query.
    static QString locationOf(const QString &path, const NavSerializable *query = nullptr);
    // Path and decoded query of a location text.
    static RoutePage parseLocation(const QString &location);

    // Back to a fresh router with no routes (tests).
    void resetForTest();

Q_SIGNALS:
    // The stack changed: a navigation happened.
    void changed();

private:
    ZelRouter() = default;
    RoutePage resolve(const QString &location, std::any extra, bool pushed) const;
    const RouteDef *find(const QString &path) const;
    QWidget *build(const RoutePage &page) const;
    // The page's widget, or none when its build threw (reported as uncaught).
    QWidget *tryBuild(const RoutePage &page) const;
    // The not-found page in the place of a page that could not be built.
    QWidget *buildNotFound(const RoutePage &page) const;
    // Adds a built widget on top of the host's pages.
    void place(QWidget *widget);
    // Builds the page and puts it on top (of nothing, with replaceAll); one
    // that fails is not added.
    void enter(RoutePage page, bool replaceAll);
    void showTop();
    void dropPagesFrom(int index);
    // Takes the widgets out of the host, bottom first, and deletes them.
    void release(const QList<QPointer<QWidget>> &widgets);

    QList<RouteDef> m_routes;
    std::function<QWidget *(const RoutePage &)> m_notFound;
    std::function<QWidget *(QWidget *)> m_wrap;
    QPointer<QStackedWidget> m_host;
    QList<RoutePage> m_stack;
    QList<QPointer<QWidget>> m_widgets; // parallel to m_stack while a host is set
};

} // namespace zel
