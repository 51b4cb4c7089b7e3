#pragma once

#include "zel_widget.h"

class QLabel;

namespace zel {

class ZelIcon;

// A centred block at most 320 wide: an icon, a title, an optional message and an
// optional action button; compact makes icon, texts and gaps smaller.
class KitEmptyState : public ZelWidget
{
    Q_OBJECT
public:
    KitEmptyState(QString iconPath, QString title, QString message = {}, QWidget *action = nullptr,
                  bool liveRegion = false, bool compact = false, QWidget *parent = nullptr);
    QLabel *titleLabel() const { return m_title; }
    ZelIcon *icon() const { return m_icon; }
    void setTitle(const QString &title);

protected:
    void applyTheme() override;

private:
    bool m_compact;
    ZelIcon *m_icon;
    QLabel *m_title;
    QLabel *m_message = nullptr;
};

// The "no data" block: the box icon and the given text, by default "No data available".
class EmptyWidgetBox : public KitEmptyState
{
    Q_OBJECT
public:
    explicit EmptyWidgetBox(QString text = {}, QWidget *parent = nullptr);

protected:
    void retranslate() override;

private:
    QString m_text;
};

} // namespace zel
