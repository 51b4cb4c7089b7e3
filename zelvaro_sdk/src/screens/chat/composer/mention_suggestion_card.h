#pragma once

#include "models/access_user.h"
#include "zel_widget.h"

#include <QList>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace zel {

// The card of mention suggestions above the composer's field: one row per
// member (avatar and name, plain text), scrolling when it would pass its
// highest height.
class MentionSuggestionCard : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 48;
    static constexpr int kAvatarSize = 32;
    static constexpr int kPadding = 6;

    explicit MentionSuggestionCard(std::function<void(const AccessUser &)> onChoose,
                                   QWidget *parent = nullptr);

    void setUsers(const QList<AccessUser> &users);
    const QList<AccessUser> &users() const { return m_users; }
    // The row widgets, in order (for tests and accessibility).
    QList<QWidget *> rows() const { return m_rows; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The height the rows want, without a cap.
    int naturalHeight() const;
    // The row the keyboard points at (the first after each new list).
    int highlighted() const { return m_highlight; }
    // Moves the keyboard's row by delta, wrapping around, and scrolls it into view.
    void moveHighlight(int delta);
    // Chooses the keyboard's row; false without rows.
    bool chooseHighlighted();

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(const AccessUser &)> m_onChoose;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_column;
    QList<AccessUser> m_users;
    QList<QWidget *> m_rows;
    int m_highlight = 0;
};

} // namespace zel
