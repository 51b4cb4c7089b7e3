#pragma once

#include <QLabel>

namespace zel {

// One line of plain text cut with an ellipsis at whatever width it gets. It
// asks for the width of the whole text (so what follows it in a row sits
// right after it) and accepts any narrower width.
class KitElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit KitElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_full;
};

} // namespace zel
