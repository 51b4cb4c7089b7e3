/*
 * Collects records tapped in an embedded user list and hands them over when the done button is
 * clicked. A tap reaches pick(), a chip's remove button reaches unpick(), and both change m_picked
 * and then call rebuildChips(). That method derives everything else from m_picked: the chips, the
 * height of their area, the done button's enabled state and the ids the list is told are picked.
 * Code that changes m_picked must therefore call it afterwards.
 */
#include "widgets/users/users_multi_widget.h"

#include "app_localizations.h"
#include "utils/string_extensions.h"
#include "widgets/users/people_icon.h"
#include "zel_avatar.h"
#include "zel_flow_layout.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel {

namespace {
// A picked record: avatar, nick and remove button on a rounded fill.
class PickedChip : public ZelWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(zel().fieldFill.q());
        // The half-pixel inset keeps the antialiased edge inside the widget, and a radius of half
        // the height gives fully round ends.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};
} // namespace

UsersMultiWidget::UsersMultiWidget(QString workspaceId, QSet<qint64> excludedIds,
                                   std::function<void(QList<ZelUser>)> onDone, QString doneLabel,
                                   UsersLoader loader, QWidget *parent)
    : ZelWidget(parent)
    , m_doneLabel(std::move(doneLabel))
    , m_onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("UsersMultiWidget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(16, 0, 16, 0);
    top->addStretch();
    m_done = new QPushButton;
    m_done->setObjectName(QStringLiteral("usersDone"));
    m_done->setDefault(true);
    m_done->setProperty("zelFilled", true);
    m_done->setEnabled(false);
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (m_onDone && !m_picked.isEmpty())
            m_onDone(m_picked);
    });
    top->addWidget(m_done);
    column->addLayout(top);

    m_chipsArea = new QScrollArea;
    m_chipsArea->setObjectName(QStringLiteral("usersChips"));
    m_chipsArea->setFrameShape(QFrame::NoFrame);
    m_chipsArea->setWidgetResizable(true);
    m_chipsArea->setMaximumHeight(kChipsMaxHeight);
    m_chipsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsArea->viewport()->setAutoFillBackground(false);
    column->addWidget(m_chipsArea);

    // The list keeps this callback as a plain function, which is not disconnected when the widget
    // dies, so it checks a guarded pointer instead of capturing this.
    QPointer<UsersMultiWidget> self(this);
    m_list = new UsersWidget(
        std::move(workspaceId), std::move(excludedIds), {},
        [self](const ZelUser &user) {
            if (self)
                self->pick(user);
        },
        {}, true, std::move(loader));
    column->addWidget(m_list, 1);
    // From here on the done button, the chips area and the list must exist, because rebuildChips()
    // and retranslate() use them.
    rebuildChips();
    retranslate();
}

void UsersMultiWidget::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_done->setText(m_doneLabel.isEmpty() ? t.usersContinue() : m_doneLabel);
    // The remove buttons carry translated tooltips and accessible names, so the chips are built
    // anew as well.
    rebuildChips();
}

QAbstractButton *UsersMultiWidget::removeButtonFor(qint64 id) const
{
    if (!m_chipsBody)
        return nullptr;
    // Buttons are found by the object name that rebuildChips() gives them; an id that is not
    // picked yields null. The pointer is good only until the next rebuild.
    return m_chipsBody->findChild<QAbstractButton *>(QStringLiteral("usersRemove-%1").arg(id));
}

void UsersMultiWidget::pick(const ZelUser &user)
{
    // A second tap on a picked record changes nothing, so ids stay unique and the record keeps its
    // place in the order.
    for (const ZelUser &picked : std::as_const(m_picked)) {
        if (picked.id == user.id)
            return;
    }
    m_picked.append(user);
    rebuildChips();
    QPointer<UsersMultiWidget> self(this);
    // The scroll range has to take in the new chip before its maximum is read, so scrolling waits
    // for the layout to settle.
    QTimer::singleShot(100, this, [self] {
        if (self)
            self->scrollChipsToEnd();
    });
}

void UsersMultiWidget::unpick(qint64 id)
{
    m_picked.removeIf([id](const ZelUser &u) { return u.id == id; });
    rebuildChips();
}

void UsersMultiWidget::rebuildChips()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_chipsBody = new QWidget;
    auto *flow = new ZelFlowLayout(m_chipsBody, 6, 6);
    flow->setContentsMargins(16, 0, 16, 0);
    QSet<qint64> ids;
    for (const ZelUser &user : std::as_const(m_picked)) {
        ids.insert(user.id);
        auto *chip = new PickedChip;
        chip->setObjectName(QStringLiteral("usersChip-%1").arg(user.id));
        chip->setFixedHeight(kChipHeight);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(4, 0, 2, 0);
        row->setSpacing(6);
        row->addWidget(new ZelAvatar(user.saId, 24));
        QLabel *nick = zelMakeLabel(QString());
        nick->setObjectName(QStringLiteral("usersChipNick"));
        // As plain text, a nick that contains markup is shown literally. It is cut by the label's
        // own font metrics, and the tooltip gives the full nick just when something was cut.
        nick->setTextFormat(Qt::PlainText);
        nick->setText(nick->fontMetrics().elidedText(user.nick, Qt::ElideRight, kChipNickWidth));
        if (nick->text() != user.nick)
            nick->setToolTip(plainToolTip(user.nick));
        row->addWidget(nick);
        auto *remove = new QToolButton;
        remove->setObjectName(QStringLiteral("usersRemove-%1").arg(user.id));
        remove->setIcon(
            peopleIcon(zelIconPath("interface__close_circle_1.svg"), 16, zel().textSecondary));
        remove->setAutoRaise(true);
        remove->setToolTip(plainToolTip(t.usersRemove(user.nick)));
        remove->setAccessibleName(t.usersRemove(user.nick));
        const qint64 id = user.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { unpick(id); });
        row->addWidget(remove);
        flow->addWidget(chip);
    }
    // The scroll area owns its widget and deletes the previous one here, along with all the old
    // chips.
    m_chipsArea->setWidget(m_chipsBody);
    // setWidget() switches the background fill on, so it has to be switched off after that call.
    m_chipsBody->setAutoFillBackground(false);
    fitChipsArea();
    m_done->setEnabled(!m_picked.isEmpty());
    if (m_list)
        m_list->setPickedIds(ids);
}

void UsersMultiWidget::fitChipsArea()
{
    // As high as the wrapped lines need, up to the cap; beyond it the area
    // scrolls. One line is kept even while nothing is picked, so the first
    // pick does not push the list down under the pointer.
    if (!m_chipsBody || !m_chipsBody->layout())
        return;
    // Needed heights of 0, 108 and 222 become 32, 108 and 200.
    const int needed = std::max(m_chipsBody->layout()->heightForWidth(width()), int(kChipHeight));
    const int height = std::min(needed, int(kChipsMaxHeight));
    // Taken before the height changes. Going from 32 to 70 gives 38; when a line disappears the
    // value is negative and the list scrolls back.
    const int grown = height - m_chipsArea->height();
    if (m_chipsArea->minimumHeight() == height && m_chipsArea->maximumHeight() == height)
        return;
    m_chipsArea->setFixedHeight(height);
    // The layout is applied at once, so that the list has its new height and its scroll bar the
    // matching range before the bar is moved. Otherwise setValue() could clamp to the old maximum.
    layout()->invalidate();
    layout()->activate();
    // A further line moves the list's top down by as much: scroll the list
    // by the same amount, as far as it can, so the rows stay where they were
    // on the screen and the next click lands on the row the user aimed at.
    if (m_list && grown != 0 && isVisible()) {
        QScrollBar *bar = m_list->scrollArea()->verticalScrollBar();
        bar->setValue(bar->value() + grown);
    }
}

void UsersMultiWidget::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    // A new width can wrap the chips into more or fewer lines.
    fitChipsArea();
}

void UsersMultiWidget::scrollChipsToEnd()
{
    QScrollBar *bar = m_chipsArea->verticalScrollBar();
    // The end value is fixed when the animation starts. The animation deletes itself once it
    // stops, or goes with this widget if that is destroyed first.
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(bar->maximum());
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace zel
