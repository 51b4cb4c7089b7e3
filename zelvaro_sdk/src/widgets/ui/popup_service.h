#pragma once

#include <QAbstractButton>
#include <QString>

class QWidget;

namespace zel {

class ZelModalSheet;

// The header of a titled popup: a downward arrow and the title, one button
// announced "Close" that closes the popup. It keeps one fixed light colour
// whatever the theme, since it sits on the blurred, dimmed page.
class ModalPopupHeader : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ModalPopupHeader(const QString &title, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    static QColor headerColor();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// Shows any view as a titled modal sheet over the window.
class PopupService
{
public:
    PopupService() = delete;

    static constexpr double kBackdropSigma = 7;
    static constexpr int kMaxContentWidth = 760;

    // Opens the content under a header with the title and returns at once;
    // the sheet closes by its header, the barrier, dragging down, Escape or
    // the content (ZelModalSheet::of(content)->dismiss()). Context menus of
    // the content open inside it: the body has its own quick-action host.
    static ZelModalSheet *showModalPopup(QWidget *content, QWidget *context, const QString &title);
};

} // namespace zel
