#pragma once

#include "zel_widget.h"

#include <optional>

class QLabel;

namespace zel {

class ZelIcon;

// What a chat without messages shows: centred, the icon, the title (a
// heading) and, when given, the hint in the secondary colour. Texts are plain.
class ChatEmptyState : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kIconSize = 48;

    ChatEmptyState(QString icon, QString title, std::optional<QString> hint = std::nullopt,
                   QWidget *parent = nullptr);

    ZelIcon *icon() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }
    // The hint's label, or none when there is no hint.
    QLabel *hintLabel() const { return m_hint; }

protected:
    void applyTheme() override;

private:
    ZelIcon *m_icon;
    QLabel *m_title;
    QLabel *m_hint = nullptr;
};

} // namespace zel
