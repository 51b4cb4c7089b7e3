#include "core/routing/zel_router.h"

#include "zel_ui_hooks.h"

#include <QStackedWidget>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>

namespace zel {

ZelRouter &ZelRouter::instance()
{
    static auto *router = new ZelRouter; // lives for the process
    return *router;
}

void ZelRouter::setRoutes(QList<RouteDef> routes)
{
    m_routes = std::move(routes);
}

void ZelRouter::setNotFound(std::function<QWidget *(const RoutePage &)> build)
{
    m_notFound = std::move(build);
}

void ZelRouter::setPageWrapper(std::function<QWidget *(QWidget *)> wrap)
{
    m_wrap = std::move(wrap);
}

void ZelRouter::setHost(QStackedWidget *host)
{
    dropPagesFrom(0);
    m_host = host;
    // The kit's back buttons go back through the router that shows the pages.
    if (host)
        ZelUiHooks::setBackNavigation(
            {[] { return instance().canPop(); }, [] { instance().pop(); }});
    showTop();
}

QString ZelRouter::locationOf(const QString &path, const NavSerializable *query)
{
    QString location = QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
    if (!query)
        return location;
    // Built by hand: an empty value keeps its "=", so "tab=" stays visible.
    QStringList items;
    const QueryMap map = query->toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        items << QString::fromLatin1(QUrl::toPercentEncoding(it.key())) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(it.value()));
    return location + QLatin1Char('?') + items.join(QLatin1Char('&'));
}

RoutePage ZelRouter::parseLocation(const QString &location)
{
    const QUrl url(location, QUrl::StrictMode);
    RoutePage page;
    page.path = url.path(QUrl::FullyDecoded);
    if (page.path.isEmpty())
        page.path = QStringLiteral("/");
    const QUrlQuery q(url);
    for (const auto &[key, value] : q.queryItems(QUrl::FullyDecoded))
        page.query.insert(key, value);
    page.location = location;
    return page;
}

const RouteDef *ZelRouter::find(const QString &path) const
{
    for (const RouteDef &route : m_routes)
        if (route.path == path)
            return &route;
    return nullptr;
}

RoutePage ZelRouter::resolve(const QString &location, std::any extra, bool pushed) const
{
    RoutePage page = parseLocation(location);
    // Redirects may chain, but never for ever: past the limit the last
    // location stands (and shows whatever it names).
    for (int i = 0; i < kRedirectLimit; ++i) {
        const RouteDef *route = find(page.path);
        if (!route || !route->redirect)
            break;
        const std::optional<QString> target = route->redirect();
        if (!target || *target == page.location)
            break;
        page = parseLocation(*target);
    }
    page.extra = std::move(extra);
    page.pushed = pushed;
    return page;
}

QWidget *ZelRouter::build(const RoutePage &page) const
{
    QWidget *widget = nullptr;
    if (page.plainPage)
        widget = page.plainPage();
    else if (const RouteDef *route = find(page.path); route && route->build)
        widget = route->build(page);
    else if (m_notFound)
        widget = m_notFound(page);
    if (!widget)
        widget = new QWidget;
    widget->setProperty("zelRoutePath", page.path);
    return m_wrap ? m_wrap(widget) : widget;
}

void ZelRouter::dropPagesFrom(int index)
{
    // The pages under the top leave first and the top last: taking the top
    // out first would bring the page below it to the front on its way out,
    // and a page shown again lays itself out again and may load again (after
    // a sign-out, for a session that has ended).
    QList<QPointer<QWidget>> dropped;
    while (m_widgets.size() > index)
        dropped.prepend(m_widgets.takeLast());
    for (const QPointer<QWidget> &w : std::as_const(dropped)) {
        if (!w)
            continue;
        if (m_host)
            m_host->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
}

void ZelRouter::showTop()
{
    if (!m_host)
        return;
    // Build what is missing (pages navigated to before the host was set).
    while (m_widgets.size() < m_stack.size()) {
        QWidget *w = build(m_stack.at(m_widgets.size()));
        // At the size the stack will give it: a page first shown at its
        // default size lays everything out twice.
        w->resize(m_host->contentsRect().size());
        m_host->addWidget(w);
        m_widgets.append(w);
    }
    if (!m_widgets.isEmpty() && m_widgets.constLast())
        m_host->setCurrentWidget(m_widgets.constLast());
}

void ZelRouter::go(const QString &location)
{
    RoutePage page = resolve(location, {}, false);
    dropPagesFrom(0);
    m_stack = {std::move(page)};
    showTop();
    Q_EMIT changed();
}

void ZelRouter::push(const QString &location, std::any extra)
{
    m_stack.append(resolve(location, std::move(extra), true));
    showTop();
    Q_EMIT changed();
}

void ZelRouter::pushPage(const QString &name, std::function<QWidget *()> build)
{
    RoutePage page;
    page.path = name;
    page.pushed = true;
    page.plainPage = std::move(build);
    m_stack.append(std::move(page));
    showTop();
    Q_EMIT changed();
}

void ZelRouter::pushReplacement(const QString &location, std::any extra)
{
    if (m_stack.isEmpty()) {
        push(location, std::move(extra));
        return;
    }
    const bool pushed = m_stack.constLast().pushed;
    RoutePage page = resolve(location, std::move(extra), pushed);
    // The new page comes to the front before the old one leaves: the page
    // under them never shows in between.
    QPointer<QWidget> old;
    if (m_widgets.size() == m_stack.size())
        old = m_widgets.takeLast();
    m_stack.last() = std::move(page);
    showTop();
    if (old) {
        if (m_host)
            m_host->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    Q_EMIT changed();
}

void ZelRouter::pop()
{
    if (!canPop())
        return;
    dropPagesFrom(m_stack.size() - 1);
    m_stack.removeLast();
    showTop();
    Q_EMIT changed();
}

QString ZelRouter::screenPath() const
{
    return m_stack.isEmpty() ? QString() : m_stack.constLast().path;
}

QueryMap ZelRouter::currentQuery() const
{
    return m_stack.isEmpty() ? QueryMap() : m_stack.constLast().query;
}

QWidget *ZelRouter::currentPage() const
{
    return m_widgets.isEmpty() ? nullptr : m_widgets.constLast().data();
}

void ZelRouter::resetForTest()
{
    dropPagesFrom(0);
    m_stack.clear();
    m_routes.clear();
    m_notFound = {};
    m_wrap = {};
    m_host = nullptr;
}

} // namespace zel
