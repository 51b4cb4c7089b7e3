#pragma once

#include "zel_widget.h"

class QLabel;

namespace zel {

class KitCopyChip;

// "Actor ID: " and a copy chip of the identifier; a tap puts the identifier on
// the clipboard and shows the toast "Copied".
class KitActorIdChip : public ZelWidget
{
    Q_OBJECT
public:
    explicit KitActorIdChip(QString actorId, QWidget *parent = nullptr);
    KitCopyChip *chip() const { return m_chip; }

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    QString m_id;
    QLabel *m_label;
    KitCopyChip *m_chip = nullptr;
};

} // namespace zel
