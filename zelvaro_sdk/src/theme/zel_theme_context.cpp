#include "zel_theme_context.h"

#include "zel_theme_lerp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace zel {

namespace {
std::shared_ptr<const ZelThemeData> &appThemeSlot()
{
    static std::shared_ptr<const ZelThemeData> theme =
        std::make_shared<const ZelThemeData>(ZelTheme::light());
    return theme;
}
} // namespace

namespace {
// The scope of each widget that holds one (its first, as a search of its
// children would find): views look their theme up on every paint, and a search
// through the children of each ancestor (a list holds hundreds) cost more than
// the painting.
QHash<const QWidget *, ZelThemeScope *> &scopesByRoot()
{
    static QHash<const QWidget *, ZelThemeScope *> scopes;
    return scopes;
}
} // namespace

ZelThemeScope::ZelThemeScope(QWidget *root, ZelThemeData theme)
    : QObject(root)
    , m_root(root)
    , m_theme(std::make_shared<const ZelThemeData>(std::move(theme)))
{
    setObjectName(QStringLiteral("zelThemeScope"));
    if (root && !scopesByRoot().contains(root))
        scopesByRoot().insert(root, this);
    apply();
}

ZelThemeScope *ZelThemeScope::adopt(QWidget *root, const QWidget *context)
{
    if (!root)
        return nullptr;
    ZelThemeScope *source = of(context);
    if (ZelThemeScope *own = of(root); own && (own == source || !source))
        return own;
    auto *scope = new ZelThemeScope(root, source ? source->theme() : appTheme());
    if (source) {
        QPointer<ZelThemeScope> from(source);
        connect(source, &ZelThemeScope::themeChanged, scope, [scope, from] {
            if (from)
                scope->setTheme(from->theme());
        });
    }
    return scope;
}

ZelThemeScope::~ZelThemeScope()
{
    auto it = scopesByRoot().find(m_root);
    if (it == scopesByRoot().end() || *it != this)
        return;
    scopesByRoot().erase(it);
    // Another scope of the same root, if any, takes over.
    for (QObject *child : m_root->children()) {
        if (auto *other = qobject_cast<ZelThemeScope *>(child); other && other != this) {
            scopesByRoot().insert(m_root, other);
            break;
        }
    }
}

ZelThemeScope *ZelThemeScope::of(const QWidget *widget)
{
    const auto &scopes = scopesByRoot();
    if (scopes.isEmpty())
        return nullptr;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto it = scopes.constFind(w); it != scopes.cend())
            return *it;
    }
    return nullptr;
}

QEvent::Type ZelThemeScope::changeEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void ZelThemeScope::setTheme(ZelThemeData theme)
{
    m_theme = std::make_shared<const ZelThemeData>(std::move(theme));
    apply();
    Q_EMIT themeChanged();
}

void ZelThemeScope::apply()
{
    // The style sheet first: replacing it re-polishes the root, which puts back the palette
    // and font the root had when it was first polished.
    m_root->setStyleSheet(ZelTheme::styleSheet(*m_theme));
    m_root->setPalette(ZelTheme::palette(*m_theme));
    // The default text style of everything under the root.
    const QFont body = m_theme->textTheme.bodyLarge.font();
    m_root->setFont(body);
    // Under a style sheet Qt stops handing a parent's font to its children, so widgets below
    // the root would fall back to the application's font: make that the default style too.
    // Only when it changes: every call tells every window, and a theme blend calls this per frame.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) && QApplication::font() != body)
        QApplication::setFont(body);
    // A view may rebuild on the event and free widgets that are still listed.
    const QList<QWidget *> found = m_root->findChildren<QWidget *>();
    QList<QPointer<QWidget>> widgets(found.cbegin(), found.cend());
    widgets.prepend(m_root);
    for (const QPointer<QWidget> &w : widgets) {
        if (!w)
            continue;
        QEvent event(changeEventType());
        QCoreApplication::sendEvent(w, &event);
        w->update();
    }
}

const ZelThemeData &ZelThemeScope::appTheme()
{
    return *appThemeSlot();
}

void ZelThemeScope::setAppTheme(const ZelThemeData &theme)
{
    appThemeSlot() = std::make_shared<const ZelThemeData>(theme);
}

namespace ZelThemeContext {

const ZelThemeData &theme(const QWidget *widget)
{
    if (ZelThemeScope *scope = ZelThemeScope::of(widget))
        return scope->theme();
    return ZelThemeScope::appTheme();
}

const ZelColors &zel(const QWidget *widget)
{
    return themeColors(theme(widget));
}

const ZelTextTheme &zelText(const QWidget *widget)
{
    return theme(widget).textTheme;
}

const ZelShadows &zelShadows(const QWidget *widget)
{
    const ZelThemeData &t = theme(widget);
    if (const ZelShadows *shadows = t.extension<ZelShadows>())
        return *shadows;
    return ZelTheme::shadowsFor(t.brightness());
}

const ZelBackgrounds &zelBackgrounds(const QWidget *widget)
{
    return ZelTheme::backgroundsFor(theme(widget).brightness());
}

bool isDark(const QWidget *widget)
{
    return theme(widget).isDark();
}

} // namespace ZelThemeContext

} // namespace zel
