/*
 * Shows the candidate members as a scrolling column of tappable rows and keeps one of them
 * highlighted for the keyboard. A tap and chooseHighlighted() end in the same m_onChoose callback.
 * m_rows and m_users are rebuilt together in setUsers, so one index serves both. The highlight
 * reaches a row as the dynamic property "zelHighlighted", which the row reads when it paints.
 */
#include "mention_suggestion_card.h"
#include "zel_bidi.h"

#include "zel_avatar.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

namespace zel {

namespace {
// One suggestion: the member's avatar and name; a tap chooses it.
class SuggestionRow : public ZelWidget
{
public:
    SuggestionRow(const AccessUser &user, std::function<void()> onTap, QWidget *parent)
        : ZelWidget(parent)
    {
        setFixedHeight(MentionSuggestionCard::kRowHeight);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(12);
        row->addWidget(new ZelAvatar(user.saId, MentionSuggestionCard::kAvatarSize));
        m_name = zelMakeLabel(user.name);
        // A label with selectable text would take the mouse press itself; without interaction the
        // press goes on to the row.
        m_name->setTextInteractionFlags(Qt::NoTextInteraction);
        row->addWidget(m_name, 1);
        zelFollowText(m_name);
        setAccessibleName(user.name);
        setTapAction(std::move(onTap));
    }

protected:
    void applyTheme() override { zelStyleLabel(m_name, zelText().bodyLarge, zel().textPrimary); }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void paintEvent(QPaintEvent *) override
    {
        // Hover, focus and the keyboard's highlight share one look; a row with none of them paints
        // no background and the card shows through.
        if (!underMouse() && !hasFocus() && !property("zelHighlighted").toBool())
            return;
        QPainter p(this);
        p.fillRect(rect(), (isPressed() ? zel().pressedOverlay : zel().hoverOverlay).q());
    }

private:
    QLabel *m_name;
};
} // namespace

MentionSuggestionCard::MentionSuggestionCard(std::function<void(const AccessUser &)> onChoose,
                                             QWidget *parent)
    : ZelWidget(parent)
    , m_onChoose(std::move(onChoose))
    , m_scroll(new QScrollArea(this))
    , m_list(new QWidget)
    , m_column(new QVBoxLayout(m_list))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, kPadding, 0, kPadding);
    outer->addWidget(m_scroll);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns this on for its widget, so it must be turned off after that
    // call, or the list would cover the card's painted background.
    m_list->setAutoFillBackground(false);
}

void MentionSuggestionCard::setUsers(const QList<AccessUser> &users)
{
    // An unchanged list keeps its rows, and with them the highlight the user has moved.
    if (users == m_users)
        return;
    m_users = users;
    for (QWidget *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    for (const AccessUser &user : users) {
        auto *row = new SuggestionRow(
            user,
            [this, user] {
                if (m_onChoose)
                    m_onChoose(user);
            },
            m_list);
        m_column->addWidget(row);
        m_rows.append(row);
    }
    m_highlight = 0;
    // A move by 0 marks the first row and scrolls to it; with an empty list it does nothing.
    moveHighlight(0);
}

void MentionSuggestionCard::moveHighlight(int delta)
{
    if (m_rows.isEmpty())
        return;
    const int n = int(m_rows.size());
    // The remainder of a negative number is negative in C++, hence the added n: with 3 rows, going
    // up from row 0 gives -1, then 2, the last row.
    m_highlight = ((m_highlight + delta) % n + n) % n;
    for (int i = 0; i < n; ++i) {
        m_rows[i]->setProperty("zelHighlighted", i == m_highlight);
        m_rows[i]->update();
    }
    m_scroll->ensureWidgetVisible(m_rows[m_highlight], 0, 0);
}

bool MentionSuggestionCard::chooseHighlighted()
{
    if (m_highlight < 0 || m_highlight >= m_users.size() || !m_onChoose)
        return false;
    m_onChoose(m_users[m_highlight]);
    return true;
}

int MentionSuggestionCard::naturalHeight() const
{
    // Three rows give 3 * 48 + 2 * 6 = 156; the frame adds nothing while the scroll area has none.
    return int(m_users.size()) * kRowHeight + 2 * kPadding + 2 * m_scroll->frameWidth();
}

void MentionSuggestionCard::applyTheme()
{
    update();
}

void MentionSuggestionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset by half a pixel puts the middle of a one-pixel outline on pixel centres, which
    // keeps it sharp and inside the widget.
    zelPaintBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, zel().surfaceRaised,
                zel().border);
}

} // namespace zel
