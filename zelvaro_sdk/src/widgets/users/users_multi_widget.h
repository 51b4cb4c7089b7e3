#pragma once

#include "models/zel_user.h"
#include "widgets/users/users_widget.h"
#include "zel_widget.h"

#include <QList>
#include <QSet>

#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QPushButton;
class QScrollArea;

namespace zel {

// Picks several users or groups: every tap adds the record to the picked
// set, shown as removable chips wrapping in lines over the list; the done button hands the set
// over in picking order.
class UsersMultiWidget : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kChipsMaxHeight = 200;
    // A chip's height, and so one line of the chips area.
    static constexpr int kChipHeight = 32;
    // A longer nick is cut with an ellipsis in its chip.
    static constexpr int kChipNickWidth = 180;

    UsersMultiWidget(QString workspaceId, QSet<qint64> excludedIds,
                     std::function<void(QList<ZelUser>)> onDone, QString doneLabel = {},
                     UsersLoader loader = loadUsersFromService, QWidget *parent = nullptr);

    const QList<ZelUser> &picked() const { return m_picked; }
    QPushButton *doneButton() const { return m_done; }
    UsersWidget *list() const { return m_list; }
    QScrollArea *chipsArea() const { return m_chipsArea; }
    // The remove button of a picked record's chip.
    QAbstractButton *removeButtonFor(qint64 id) const;

    void pick(const ZelUser &user);
    void unpick(qint64 id);

protected:
    void retranslate() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildChips();
    void fitChipsArea();
    void scrollChipsToEnd();

    QString m_doneLabel;
    std::function<void(QList<ZelUser>)> m_onDone;
    QList<ZelUser> m_picked;
    QPushButton *m_done;
    QScrollArea *m_chipsArea;
    QWidget *m_chipsBody = nullptr;
    UsersWidget *m_list = nullptr;
};

} // namespace zel
