/*
 * Opens a quick-action menu over a child widget, with an optional reaction bar above it. A long
 * press, a context menu event or the menu keys lead to open(), which finds the host, builds the
 * parts and has the host show them under this menu's tag. While the anchor is extracted, the
 * child's labels are selectable and an event filter keeps the selected text for the reaction
 * callback. Callbacks that close the menu copy what they need first, since lowering the child
 * clears that text. The opened and closed signals come in pairs through m_wasOpen.
 */
#include "context_menu.h"

#include "app_localizations.h"
#include "context_menu_box.h"
#include "emoji_reaction_bar.h"
#include "menu_animation_controller.h"
#include "quick_action_anchor.h"
#include "quick_action_menu.h"
#include "utils/detached.h"
#include "zel_localization_scope.h"
#include "zel_media_query.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDebug>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTapAndHoldGesture>
#include <QVBoxLayout>

namespace zel {

// What the anchor lifts: the child in the menu's default text style. While
// lifted it takes the taps that reach it, so a tap on the lifted child does
// not close the menu.
class ContextMenuContent : public QWidget
{
public:
    explicit ContextMenuContent(QWidget *child)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The layout makes the child a child of this widget. A null child leaves the content
        // empty.
        if (child)
            layout->addWidget(child);
    }
    void setCatchTaps(bool on) { m_catchTaps = on; }

protected:
    // An accepted press stops here, whereas QWidget's default handling ignores it and lets it go
    // on to the parent. The release is treated in the same way.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (m_catchTaps)
            event->accept();
        else
            QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_catchTaps)
            event->accept();
        else
            QWidget::mouseReleaseEvent(event);
    }

private:
    bool m_catchTaps = false;
};

// The anchor is built from m_content, so the class has to declare m_content before m_anchor:
// members are initialised in the order of their declaration, not of this list.
ContextMenu::ContextMenu(QList<Menu> entries, QWidget *child, QString tag, QWidget *parent)
    : ZelWidget(parent)
    , m_entries(std::move(entries))
    , m_child(child)
    , m_content(new ContextMenuContent(child))
    , m_anchor(new qam::QuickActionAnchor(std::move(tag), m_content))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_anchor);
    setAccessibleDescription(QString());
    // Without this, Qt sends no gesture events for the long press to event().
    grabGesture(Qt::TapAndHoldGesture);
    connect(m_anchor, &qam::QuickActionAnchor::extractedChanged, this,
            &ContextMenu::onExtractedChanged);
}

// The menu may go while its child is lifted; the labels then get their own interaction flags back.
ContextMenu::~ContextMenu()
{
    setLabelsSelectable(false);
}

void ContextMenu::setEntries(QList<Menu> entries)
{
    // open() hands the list to a new box each time; a box already on screen is not rebuilt here.
    m_entries = std::move(entries);
}

QString ContextMenu::tag() const
{
    return m_anchor->tag();
}

void ContextMenu::setTag(const QString &tag)
{
    m_anchor->setTag(tag);
}

void ContextMenu::setQuoteCallback(QuoteCallback onQuote)
{
    m_onQuote = std::move(onQuote);
}

void ContextMenu::setReactCallback(ReactCallback onReact)
{
    m_onReact = std::move(onReact);
}

bool ContextMenu::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        if (QGesture *hold = gestures->gesture(Qt::TapAndHoldGesture)) {
            if (hold->state() == Qt::GestureFinished)
                open();
            // Accepted in each state, not just at the end: a gesture ignored when it starts is
            // offered to the parent widgets instead.
            gestures->accept(hold);
            return true;
        }
    }
    return ZelWidget::event(event);
}

void ContextMenu::applyTheme()
{
    // The child's default text style.
    m_content->setFont(zelText().bodySmall.withSize(16).font());
}

void ContextMenu::contextMenuEvent(QContextMenuEvent *event)
{
    // A secondary click, the menu key or Shift+F10 anywhere on the child.
    event->accept();
    open();
}

void ContextMenu::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        open();
        return;
    }
    ZelWidget::keyPressEvent(event);
}

bool ContextMenu::isOpen() const
{
    // The host may be showing a menu for another tag, and the tag alone does not name this widget,
    // so its own anchor must be extracted as well.
    const qam::QuickActionMenuState *host = qam::QuickActionMenu::maybeOf(this);
    return host && host->isMenuDisplayed() && host->currentTag() == tag() &&
           m_anchor->isExtracted();
}

void ContextMenu::open()
{
    qam::QuickActionMenuState *host = nullptr;
    try {
        host = qam::QuickActionMenu::of(this);
    } catch (const qam::QuickActionMenuError &error) {
        // A context menu outside any page: nothing to open over.
        qWarning().noquote() << "ContextMenu: " + QString::fromUtf8(error.what());
        return;
    }
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    // No haptic engine on the desktop; reduced motion stills the overlay.
    qam::MenuAnimationController::setAnimationsEnabled(
        !ZelPlatformSettings::instance().disableAnimations());
    // Text selected during an earlier opening must not reach this one's reaction.
    m_selectedText.clear();

    QWidget *top = nullptr;
    if (m_onReact) {
        // The bar is handed to the host, so its callback holds a guarded pointer in case this
        // widget goes first.
        QPointer<ContextMenu> self(this);
        top = new EmojiReactionBar([self](const QString &emoji) {
            if (!self)
                return;
            // Both are copied before close(): lowering the child clears m_selectedText, and the
            // callback should not depend on this widget still being there.
            const QString selected = self->m_selectedText;
            const ReactCallback onReact = self->m_onReact;
            self->close();
            if (onReact)
                onReact(emoji, selected);
        });
    }
    QPointer<ContextMenu> self(this);
    auto *bottom = new ContextMenuBox(m_entries, [self] {
        if (self)
            self->close();
    });
    // The desktop window has no system inset at its top.
    host->showMenu(bottom, QMarginsF(0, 0, 0, 0), tag(), top);
    // showMenu() returns nothing, so the host is asked whether this tag's menu is really up before
    // opened() is emitted.
    if (host->isMenuDisplayed() && host->currentTag() == tag()) {
        m_wasOpen = true;
        Q_EMIT opened();
        // Each opening makes its own connection, and Qt drops it after one emission; a lasting one
        // would add another handler with each opening.
        connect(
            host, &qam::QuickActionMenuState::menuDisplayedChanged, this,
            [this](bool displayed) {
                if (displayed || !m_wasOpen)
                    return;
                m_wasOpen = false;
                // Keyboard users come back to where they opened the menu.
                if (focusPolicy() != Qt::NoFocus)
                    setFocus(Qt::PopupFocusReason);
                Q_EMIT closed();
            },
            Qt::SingleShotConnection);
    }
}

// Does not wait for the hiding to finish, so callers cannot count on the menu being gone when this
// returns. Without a host or a displayed menu it does nothing.
void ContextMenu::close()
{
    qam::QuickActionMenuState *host = qam::QuickActionMenu::maybeOf(this);
    if (host && host->isMenuDisplayed())
        detached(host->hideMenu(), QStringLiteral("context_menu_close"));
}

void ContextMenu::onExtractedChanged(bool extracted)
{
    m_content->setCatchTaps(extracted);
    setLabelsSelectable(extracted);
    if (!extracted)
        m_selectedText.clear();
}

// Switching on saves each label's flags and installs the event filter; switching off undoes both.
// m_selectable and m_savedFlags run in parallel, so they are filled and cleared together.
void ContextMenu::setLabelsSelectable(bool selectable)
{
    if (!selectable) {
        // A null entry is skipped, but its index still counts, which keeps the other labels
        // matched to their flags.
        for (int i = 0; i < m_selectable.size(); ++i)
            if (QLabel *label = m_selectable.at(i)) {
                label->removeEventFilter(this);
                label->setTextInteractionFlags(m_savedFlags.at(i));
            }
        m_selectable.clear();
        m_savedFlags.clear();
        return;
    }
    if (!m_child)
        return;
    // findChildren() returns descendants only, so a child that is a label itself is added
    // separately.
    QList<QLabel *> labels = m_child->findChildren<QLabel *>();
    if (auto *self = qobject_cast<QLabel *>(m_child.data()))
        labels.prepend(self);
    for (QLabel *label : labels) {
        if (label->text().isEmpty())
            continue;
        m_selectable << label;
        // Saved before the change below. The selection flags are added to the label's own, so
        // links that could be clicked still can be.
        m_savedFlags << label->textInteractionFlags();
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse |
                                       Qt::TextSelectableByKeyboard);
        label->installEventFilter(this);
    }
}

bool ContextMenu::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    if (!label)
        return ZelWidget::eventFilter(watched, event);
    switch (event->type()) {
    // Read on release, when a drag or a Shift+arrow press has already changed the selection. The
    // event then goes on to the label as usual.
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
        // Every change of the selection: its plain text, empty for none.
        m_selectedText = label->selectedText();
        break;
    case QEvent::ContextMenu:
        showSelectionMenu(label, static_cast<QContextMenuEvent *>(event)->globalPos());
        // Consumed, so that neither the label's built-in menu appears nor the event travels up to
        // contextMenuEvent(), which would call open() again.
        return true;
    default:
        break;
    }
    return ZelWidget::eventFilter(watched, event);
}

void ContextMenu::showSelectionMenu(QLabel *label, const QPoint &globalPos)
{
    // A copy for the actions below, so they use the text as it was when the menu appeared.
    const QString selected = label->selectedText();
    auto *menu = new QMenu(label);
    // popup() returns at once, so the menu lives on the heap and deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    // Quoting is offered only with a callback set. Copying is always listed, but disabled when
    // nothing is selected.
    if (m_onQuote)
        menu->addAction(l10n.menuQuote(), this, [this, selected] { quoteSelection(selected); });
    QAction *copy = menu->addAction(
        l10n.commonCopy(), menu, [selected] { QGuiApplication::clipboard()->setText(selected); });
    copy->setEnabled(!selected.isEmpty());
    menu->popup(globalPos);
}

void ContextMenu::quoteSelection(const QString &text)
{
    // Quoting nothing is no choice: the menu stays.
    if (text.isEmpty() || !m_onQuote)
        return;
    // Copied first so that the call after close() does not rely on the member.
    const QuoteCallback onQuote = m_onQuote;
    close();
    onQuote(text);
}

} // namespace zel
