#pragma once

#include "menu.h"
#include "zel_widget.h"

#include <QList>
#include <QPointer>

#include <functional>

class QLabel;

namespace qam {
class QuickActionAnchor;
}

namespace zel {

class ContextMenuContent;

// Makes its child an anchor of the quick-action overlay: a secondary click, the
// keyboard's menu key (or Shift+F10) or a long press lifts the child out of the
// page with a box of entries below it and, with a react callback, the emoji
// reaction bar above it. While lifted, the child's text can be selected. It
// needs a QuickActionMenu host above it (every page has one).
class ContextMenu : public ZelWidget
{
    Q_OBJECT
public:
    using QuoteCallback = std::function<void(const QString &selectedText)>;
    using ReactCallback = std::function<void(const QString &emoji, const QString &selectedText)>;

    ContextMenu(QList<Menu> entries, QWidget *child, QString tag, QWidget *parent = nullptr);
    ~ContextMenu() override;

    const QList<Menu> &entries() const { return m_entries; }
    // New entries take effect the next time the menu opens.
    void setEntries(QList<Menu> entries);
    QString tag() const;
    void setTag(const QString &tag);
    QWidget *child() const { return m_child; }
    qam::QuickActionAnchor *anchor() const { return m_anchor; }

    // Enables the "Quote" entry of the lifted child's selection menu.
    void setQuoteCallback(QuoteCallback onQuote);
    // Enables the emoji reaction bar above the lifted child.
    void setReactCallback(ReactCallback onReact);

    // Opens the menu (what a secondary click does); also for a "more" button.
    void open();
    // Closes the menu when it is shown.
    void close();
    bool isOpen() const;

    // The text selected in the lifted child; empty when nothing is selected.
    QString selectedText() const { return m_selectedText; }

Q_SIGNALS:
    void opened();
    void closed();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onExtractedChanged(bool extracted);
    void setLabelsSelectable(bool selectable);
    void showSelectionMenu(QLabel *label, const QPoint &globalPos);
    void quoteSelection(const QString &text);

    QList<Menu> m_entries;
    QPointer<QWidget> m_child;
    ContextMenuContent *m_content;
    qam::QuickActionAnchor *m_anchor;
    QuoteCallback m_onQuote;
    ReactCallback m_onReact;
    QString m_selectedText;
    QList<QPointer<QLabel>> m_selectable;
    QList<Qt::TextInteractionFlags> m_savedFlags;
    bool m_wasOpen = false;
};

} // namespace zel
