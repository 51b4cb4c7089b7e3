/*
 * Shows a menu overlay over a window and ties it to tagged anchors in the page below. Anchors find
 * the shared state by walking up their parents and register a view and a callback under a tag.
 * Showing a menu looks that tag up, builds an overlay inside an entry widget parented to the
 * window, and starts it. The overlay reports back through callbacks: the anchor is told true when
 * it is lifted and false once the entry is taken away. An anchor must therefore be registered
 * before its menu can be shown.
 */
#include "quick_action_menu.h"

#include "overlay_menu_widget.h"

#include <QDebug>
#include <QEvent>
#include <QVBoxLayout>

namespace qam {

namespace {
const char kSummary[] = "QuickActionMenu.of() called with a context that does not contain a "
                        "QuickActionMenu.";
const char kDescription[] = "The context used by QuickActionMenu.of() must be that of a widget "
                            "that contains a QuickActionMenu.";
const char kHint[] = "This usually happens when the context provided is from the same widget "
                     "that created the QuickActionMenu.\nOr QuickActionMenu is not in the widget "
                     "tree.";

QWidget *wrapFilling(QWidget *container, QWidget *child)
{
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    return container;
}

// Keeps the overlay entry as large as the window it covers.
class EntryFollower : public QObject
{
public:
    // Parented to the entry, so the filter disappears together with the widget it resizes.
    EntryFollower(QWidget *entry, QWidget *window)
        : QObject(entry)
        , m_entry(entry)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_entry->setGeometry(static_cast<QWidget *>(watched)->rect());
        // The window must still handle its own event, so nothing is consumed here.
        return false;
    }

private:
    QWidget *m_entry;
};
} // namespace

QuickActionMenuError::QuickActionMenuError()
    : std::runtime_error(std::string(kSummary) + "\n" + kDescription + "\n" + kHint)
{}

QString QuickActionMenuError::summary() const
{
    return QString::fromLatin1(kSummary);
}

QString QuickActionMenuError::description() const
{
    return QString::fromLatin1(kDescription);
}

QString QuickActionMenuError::hint() const
{
    return QString::fromLatin1(kHint);
}

QuickActionMenuProvider::QuickActionMenuProvider(QuickActionMenuState *state, QWidget *child,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_child(child)
{
    wrapFilling(this, child);
}

void QuickActionMenuProvider::setState(QuickActionMenuState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

// The walk starts at the parent, so a provider passed as the context does not find itself.
QuickActionMenuState *QuickActionMenuProvider::maybeOf(const QWidget *context)
{
    for (const QWidget *w = context ? context->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *provider = qobject_cast<const QuickActionMenuProvider *>(w))
            return provider->state();
    }
    return nullptr;
}

QuickActionMenu::QuickActionMenu(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_state(new QuickActionMenuState(this))
    , m_child(child)
{
    wrapFilling(this, new QuickActionMenuProvider(m_state, child));
}

QuickActionMenu::~QuickActionMenu()
{
    // The anchors (children of the page) still live here: the lifted one goes back.
    m_state->removeCurrentOverlayEntry();
}

// Providers come first because an overlay entry hangs off the window, where its provider is the
// link back to the state. The second walk serves widgets that have the menu among their ancestors
// but no provider.
QuickActionMenuState *QuickActionMenu::maybeOf(const QWidget *context)
{
    if (QuickActionMenuState *state = QuickActionMenuProvider::maybeOf(context))
        return state;
    for (const QWidget *w = context ? context->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *host = qobject_cast<const QuickActionMenu *>(w))
            return host->state();
    }
    return nullptr;
}

QuickActionMenuState *QuickActionMenu::of(const QWidget *context)
{
    if (QuickActionMenuState *state = maybeOf(context))
        return state;
    throw QuickActionMenuError();
}

QuickActionMenuState::QuickActionMenuState(QuickActionMenu *host)
    : QObject(host)
    , m_host(host)
{}

QuickActionMenuState::~QuickActionMenuState() = default;

// A second registration under the same tag replaces the first.
void QuickActionMenuState::registerMenuAnchor(const QString &tag, AnchorBuildData data)
{
    m_anchors.insert(tag, std::move(data));
}

void QuickActionMenuState::unregisterMenuAnchor(const QString &tag)
{
    m_anchors.remove(tag);
}

// Returns a copy, so the data stays valid even if a callback run from it changes the
// registrations.
std::optional<AnchorBuildData> QuickActionMenuState::anchorFor(const QString &tag) const
{
    const auto it = m_anchors.constFind(tag);
    if (it == m_anchors.cend())
        return std::nullopt;
    return *it;
}

OverlayMenuWidget *QuickActionMenuState::currentOverlay() const
{
    return m_overlay;
}

void QuickActionMenuState::showMenu(QWidget *bottomView, QMarginsF padding, const QString &tag,
                                    QWidget *topView)
{
    auto release = [&] {
        // The views were handed to the overlay; with none they must not leak.
        if (bottomView && !bottomView->parent())
            bottomView->deleteLater();
        if (topView && !topView->parent())
            topView->deleteLater();
    };
    const auto it = m_anchors.constFind(tag);
    if (it == m_anchors.cend()) {
        qDebug().noquote() << "QuickActionMenu: No anchor found for tag: " + tag;
        release();
        return;
    }
    QWidget *content = it->key;
    if (!content || !m_host->window()) {
        qDebug().noquote() << "QuickActionMenu: Anchor context is null for tag: " + tag;
        release();
        return;
    }

    // The old overlay is dismissed before the serial moves on. If it finishes at once it is still
    // the current one and clears everything; if it finishes later its serial no longer matches.
    if (m_entry) {
        if (!m_overlay)
            removeCurrentOverlayEntry();
        else
            m_overlay->dismiss(); // its own removal takes only its entry away
    }

    m_tag = tag;
    // Tells overlays apart even when they share a tag: once overlay 5 has replaced overlay 4, the
    // callback of 4 compares 4 with 5 and leaves the current fields alone.
    const quint64 serial = ++m_entrySerial;
    QWidget *window = m_host->window();

    OverlayMenuConfig config;
    config.anchorKey = content;
    config.anchorChild = content;
    config.padding = padding;
    config.topView = topView;
    config.bottomView = bottomView;
    config.onAnchorExtracted = [this] { onAnchorExtracted(); };

    auto *overlay = new OverlayMenuWidget(config);
    auto *entry = new QuickActionMenuProvider(this, overlay, window);
    QPointer<QWidget> entryPtr(entry);
    const QString shownTag = tag;
    overlay->setOnDismissed([this, serial, entryPtr, shownTag] {
        if (serial == m_entrySerial) {
            removeCurrentOverlayEntry();
            return;
        }
        // A replaced overlay: take only its own entry away; its anchor goes back
        // unless the overlay that replaced it holds the same anchor.
        if (entryPtr) {
            entryPtr->hide();
            entryPtr->deleteLater();
        }
        if (shownTag != m_tag.value_or(QString()))
            if (const auto data = anchorFor(shownTag); data && data->onExtractedChanged)
                data->onExtractedChanged(false);
    });
    new EntryFollower(entry, window);
    // The follower only reacts to later resizes, so the first geometry is set by hand.
    entry->setGeometry(window->rect());
    entry->raise();
    entry->show();
    m_entry = entry;
    m_overlay = overlay;
    setDisplayed(true);
    // Started last, when the tag, entry and overlay that its callbacks rely on are already stored.
    overlay->start();
}

QCoro::Task<void> QuickActionMenuState::hideMenu()
{
    QPointer<OverlayMenuWidget> overlay = m_overlay;
    if (!m_entry || !overlay)
        co_return;
    overlay->dismiss();
    // Dismissing may already have destroyed the overlay, hence the second look at the guarded
    // pointer. If it is dismissed but still alive, the wait ends immediately.
    if (overlay)
        co_await overlay->waitDismissed();
}

void QuickActionMenuState::onAnchorExtracted()
{
    if (!m_tag)
        return;
    if (const auto data = anchorFor(*m_tag); data && data->onExtractedChanged)
        data->onExtractedChanged(true);
}

void QuickActionMenuState::removeCurrentOverlayEntry()
{
    if (m_entry) {
        m_entry->hide();
        // Deletion is deferred because this can run inside the overlay's own callback. It also
        // lets the anchor take its content back below before the entry is destroyed.
        m_entry->deleteLater();
    }
    m_entry = nullptr;
    m_overlay = nullptr;
    // The tag is moved out before the signal and the callback run, so code called from them finds
    // no current menu. An anchor that was never lifted ignores the false.
    const std::optional<QString> tag = std::exchange(m_tag, std::nullopt);
    setDisplayed(false);
    if (tag)
        if (const auto data = anchorFor(*tag); data && data->onExtractedChanged)
            data->onExtractedChanged(false);
}

// Signals real changes only: showing a menu while another is still displayed emits nothing.
void QuickActionMenuState::setDisplayed(bool on)
{
    if (m_displayed == on)
        return;
    m_displayed = on;
    Q_EMIT menuDisplayedChanged(on);
}

} // namespace qam
