#pragma once

#include "zel_widget.h"

#include <optional>

class QLabel;

namespace zel {

// A settings-style row: a leading view or icon badge, the title over a subtitle,
// an optional value text, and the trailing part (the trailing view, else a
// chevron, else a check when selected, else nothing).
class KitListRow : public ZelWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString iconPath;
        QWidget *leading = nullptr;
        QString title;
        QString subtitle;
        QWidget *subtitleView = nullptr;
        QWidget *trailing = nullptr;
        QString value;
        bool chevron = false;
        bool destructive = false;
        bool selected = false;
        bool emphasised = false;
        std::function<void()> onTap;
        std::optional<bool> mergeSemantics;
        int subtitleMaxLines = 0; // the subtitle's lines at most; 0: as many as it takes
    };

    explicit KitListRow(Options options, QWidget *parent = nullptr);

    enum class Trailing { none, view, chevron, check };
    Trailing trailingKind() const { return m_trailingKind; }
    QWidget *trailingWidget() const { return m_trailingWidget; }
    QWidget *leadingWidget() const { return m_leadingWidget; }
    QLabel *valueLabel() const { return m_value; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    // Whether the parts are announced as one element.
    bool mergesSemantics() const;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Options m_o;
    Trailing m_trailingKind = Trailing::none;
    QWidget *m_trailingWidget = nullptr;
    QWidget *m_leadingWidget = nullptr;
    QLabel *m_title;
    QLabel *m_subtitle = nullptr;
    QLabel *m_value = nullptr;
    bool m_hovered = false;
};

} // namespace zel
