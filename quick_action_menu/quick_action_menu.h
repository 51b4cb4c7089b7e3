#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <stdexcept>

namespace qam {

class OverlayMenuWidget;
class QuickActionMenuState;

// What an anchor registers with its host: its content (found again to measure
// and lift it) and the step that tells it it has been lifted (true) or put back
// (false).
struct AnchorBuildData
{
    QPointer<QWidget> key;
    std::function<void(bool extracted)> onExtractedChanged;
};

// Raised when a view asks for its host and has none above it.
class QuickActionMenuError : public std::runtime_error
{
public:
    QuickActionMenuError();
    QString summary() const;
    QString description() const;
    QString hint() const;
};

// Carries a host's state to a subtree: the host's own page and the overlay,
// which lies outside the page (a child of the window).
class QuickActionMenuProvider : public QWidget
{
    Q_OBJECT
public:
    QuickActionMenuProvider(QuickActionMenuState *state, QWidget *child, QWidget *parent = nullptr);

    QuickActionMenuState *state() const { return m_state; }
    void setState(QuickActionMenuState *state);
    QWidget *child() const { return m_child; }
    // Dependants hear of a new provider only when it carries another state.
    bool updateShouldNotify(const QuickActionMenuProvider &old) const
    {
        return old.m_state != m_state;
    }
    // The state of the nearest provider above the widget, or none.
    static QuickActionMenuState *maybeOf(const QWidget *context);

Q_SIGNALS:
    void stateChanged(qam::QuickActionMenuState *state);

private:
    QPointer<QuickActionMenuState> m_state;
    QPointer<QWidget> m_child;
};

// The host of the quick-action overlay: one around each page. It keeps the
// anchors of its page by tag and the one overlay that is shown.
class QuickActionMenu : public QWidget
{
    Q_OBJECT
public:
    explicit QuickActionMenu(QWidget *child, QWidget *parent = nullptr);
    ~QuickActionMenu() override;

    QuickActionMenuState *state() const { return m_state; }
    QWidget *child() const { return m_child; }

    // The nearest host's state above the view: through a provider, else an
    // ancestor host; none when the view has no host above it.
    static QuickActionMenuState *maybeOf(const QWidget *context);
    // As maybeOf, but raises QuickActionMenuError when there is no host.
    static QuickActionMenuState *of(const QWidget *context);

private:
    QuickActionMenuState *m_state;
    QPointer<QWidget> m_child;
};

class QuickActionMenuState : public QObject
{
    Q_OBJECT
public:
    explicit QuickActionMenuState(QuickActionMenu *host);
    ~QuickActionMenuState() override;

    QuickActionMenu *host() const { return m_host; }

    // Stores the anchor under its tag, replacing an earlier one of that tag.
    void registerMenuAnchor(const QString &tag, AnchorBuildData data);
    void unregisterMenuAnchor(const QString &tag);
    std::optional<AnchorBuildData> anchorFor(const QString &tag) const;

    // Lifts the anchor registered under the tag into an overlay over the whole
    // window, with the top view above it and the bottom view below it. The
    // overlay takes the views; with no such anchor nothing is shown and the
    // views are released. A menu that is shown is replaced.
    void showMenu(QWidget *bottomView, QMarginsF padding, const QString &tag,
                  QWidget *topView = nullptr);
    // Plays the overlay out and removes it; done at once when nothing is shown.
    QCoro::Task<void> hideMenu();
    bool isMenuDisplayed() const { return m_displayed; }

    OverlayMenuWidget *currentOverlay() const;
    QString currentTag() const { return m_tag.value_or(QString()); }

Q_SIGNALS:
    void menuDisplayedChanged(bool displayed);

private:
    friend class QuickActionMenu;
    // Tells the anchor of the current tag that the overlay holds it now.
    void onAnchorExtracted();
    // Takes the overlay out, clears the flag and puts the anchor back.
    void removeCurrentOverlayEntry();
    void setDisplayed(bool on);

    QuickActionMenu *m_host;
    QMap<QString, AnchorBuildData> m_anchors;
    QPointer<QWidget> m_entry; // the provider around the overlay, a child of the window
    QPointer<OverlayMenuWidget> m_overlay;
    std::optional<QString> m_tag;
    bool m_displayed = false;
    // Each entry gets a number, so a late removal of a replaced overlay does not
    // take away the one that replaced it.
    quint64 m_entrySerial = 0;
};

} // namespace qam
