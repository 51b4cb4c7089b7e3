#pragma once

#include <QWidget>

class QKeyEvent;

namespace zel {

// Wraps a part of a screen and opens the search screen on Ctrl+K while that
// part is shown. Its key filter is application-wide, so the key works wherever
// the focus is in the window; it acts only when the part is visible, its page
// is the top one and no sheet or dialog covers the window. One process-wide
// slot remembers the last handled key event, so one press opens one screen
// however many shortcuts are shown.
class SearchShortcut : public QWidget
{
    Q_OBJECT
public:
    explicit SearchShortcut(QWidget *child, QWidget *parent = nullptr);
    ~SearchShortcut() override;
    QWidget *child() const { return m_child; }

    // A key press (not a repeat) of K with Control, without Alt or Shift; Meta
    // is not looked at.
    static bool matches(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool pageIsTopmost() const;
    bool isCovered() const;
    void setRegistered(bool on);

    QWidget *m_child;
    bool m_registered = false;
};

} // namespace zel
