#pragma once

#include <QLabel>

namespace zel {

// A plain-text label that wraps onto at most maxLines lines: a longer text
// shows its first lines whole and the last one cut with an ellipsis, at
// whatever width the label gets. text() is what is shown; fullText() all of it.
class KitCappedLabel : public QLabel
{
    Q_OBJECT
public:
    KitCappedLabel(QString text, int maxLines, QWidget *parent = nullptr);

    const QString &fullText() const { return m_full; }
    int maxLines() const { return m_maxLines; }
    // The text as shown at a width: at most maxLines lines of it.
    QString cappedText(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refit();

    QString m_full;
    int m_maxLines;
};

} // namespace zel
