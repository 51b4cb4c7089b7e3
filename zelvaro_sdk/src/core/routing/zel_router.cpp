#include "core/routing/zel_router.h"

#include "utils/detached.h"
#include "utils/logger.h"
#include "utils/zel_ui_hooks.h"

#include <QStackedWidget>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>

#include <utility>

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

QWidget *ZelRouter::tryBuild(const RoutePage &page) const
{
    try {
        return build(page);
    } catch (...) {
        // A page that cannot be built never enters the stack: kept there, it
        // would be built (and fail) again by every later navigation.
        slog().warning(QLatin1String("[router] The page ") + page.path +
                       QLatin1String(" could not be built"));
        reportUncaught(std::current_exception(), QStringLiteral("router"));
        return nullptr;
    }
}

QWidget *ZelRouter::buildNotFound(const RoutePage &page) const
{
    RoutePage missing = page;
    missing.plainPage = {};
    QWidget *widget = nullptr;
    try {
        widget = m_notFound ? m_notFound(missing) : nullptr;
    } catch (...) {
        reportUncaught(std::current_exception(), QStringLiteral("router"));
    }
    if (!widget)
        widget = new QWidget;
    widget->setProperty("zelRoutePath", page.path);
    return m_wrap ? m_wrap(widget) : widget;
}

void ZelRouter::place(QWidget *widget)
{
    // At the size the stack will give it: a page first shown at its default
    // size lays everything out twice.
    widget->resize(m_host->contentsRect().size());
    m_host->addWidget(widget);
    m_widgets.append(widget);
}

void ZelRouter::dropPagesFrom(int index)
{
    QList<QPointer<QWidget>> dropped;
    while (m_widgets.size() > index)
        dropped.prepend(m_widgets.takeLast());
    release(dropped);
}

void ZelRouter::release(const QList<QPointer<QWidget>> &widgets)
{
    // The pages under the top leave first and the top last: taking the top
    // out first would bring the page below it to the front on its way out,
    // and a page shown again lays itself out again and may load again (after
    // a sign-out, for a session that has ended).
    for (const QPointer<QWidget> &w : widgets) {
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
    // Build what is missing (pages navigated to before the host was set). A
    // page that fails leaves the stack; when none is left, the not-found page
    // stands in for the last one that failed.
    std::optional<RoutePage> failed;
    while (m_widgets.size() < m_stack.size()) {
        if (QWidget *w = tryBuild(m_stack.at(m_widgets.size()))) {
            place(w);
            continue;
        }
        failed = m_stack.takeAt(m_widgets.size());
    }
    if (m_stack.isEmpty() && failed) {
        failed->plainPage = {};
        place(buildNotFound(*failed));
        m_stack.append(std::move(*failed));
    }
    if (!m_widgets.isEmpty() && m_widgets.constLast())
        m_host->setCurrentWidget(m_widgets.constLast());
}

void ZelRouter::go(const QString &location)
{
    // Built before the old pages leave: a page that fails keeps the user where they were.
    enter(resolve(location, {}, false), true);
}

void ZelRouter::push(const QString &location, std::any extra)
{
    enter(resolve(location, std::move(extra), true), false);
}

void ZelRouter::pushPage(const QString &name, std::function<QWidget *()> build)
{
    RoutePage page;
    page.path = name;
    page.pushed = true;
    page.plainPage = std::move(build);
    enter(std::move(page), false);
}

void ZelRouter::enter(RoutePage page, bool replaceAll)
{
    // The page is on the stack while it is built, as a page may read the
    // navigation (whether it can go back, its query) from its constructor.
    // The old pages stay in the host until the new one is built.
    QList<RoutePage> previous;
    QList<QPointer<QWidget>> previousWidgets;
    if (replaceAll) {
        previous = std::exchange(m_stack, {});
        previousWidgets = std::exchange(m_widgets, {});
    }
    m_stack.append(std::move(page));
    if (!m_host) {
        Q_EMIT changed();
        return;
    }
    QWidget *widget = tryBuild(m_stack.constLast());
    if (!widget && (replaceAll ? !previous.isEmpty() : m_stack.size() > 1)) {
        // A page that cannot be built leaves the user on the page they were on.
        if (replaceAll) {
            m_stack = std::move(previous);
            m_widgets = std::move(previousWidgets);
        } else {
            m_stack.removeLast();
        }
        return;
    }
    // With nowhere to stay, the not-found page stands in for it.
    if (!widget)
        widget = buildNotFound(m_stack.constLast());
    release(previousWidgets);
    place(widget);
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
    RoutePage old = std::exchange(m_stack.last(), resolve(location, std::move(extra), pushed));
    if (!m_host) {
        Q_EMIT changed();
        return;
    }
    QPointer<QWidget> oldWidget;
    if (m_widgets.size() == m_stack.size())
        oldWidget = m_widgets.takeLast();
    QWidget *widget = tryBuild(m_stack.constLast());
    if (!widget) {
        // A page that cannot be built leaves the old one in place.
        m_stack.last() = std::move(old);
        if (oldWidget)
            m_widgets.append(oldWidget);
        return;
    }
    // The new page comes to the front before the old one leaves: the page
    // under them never shows in between.
    place(widget);
    showTop();
    release({oldWidget});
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
