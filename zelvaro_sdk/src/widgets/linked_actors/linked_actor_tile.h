#pragma once

#include "kit_list_row.h"
#include "models/zel_actor_ref.h"

#include <QMargins>

#include <functional>
#include <optional>

class QLabel;

namespace zel {

class LetterAvatar;

// One row of an actor reference: a letter avatar, the title (the identifier
// when the title is empty; at most two lines) and the form title below it.
class LinkedActorTile : public KitListRow
{
    Q_OBJECT
public:
    LinkedActorTile(ZelActorRef ref, QWidget *trailing = nullptr, std::function<void()> onTap = {},
                    std::optional<QMargins> contentPadding = std::nullopt,
                    QWidget *parent = nullptr);

    // The reference's title, or its identifier when the title is empty.
    static QString displayTitle(const ZelActorRef &ref);

    const ZelActorRef &ref() const { return m_ref; }
    QString shownTitle() const { return m_displayTitle; }
    LetterAvatar *avatar() const;
    QLabel *subtitleLabel() const { return m_subtitle; }
    // Zero padding gives the compact density.
    bool isCompact() const { return m_compact; }

protected:
    void applyTheme() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    ZelActorRef m_ref;
    QString m_displayTitle;
    QLabel *m_subtitle = nullptr;
    bool m_compact = false;
};

} // namespace zel
