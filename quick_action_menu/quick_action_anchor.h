#pragma once

#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace qam {

class QuickActionMenuState;

// Marks a view that the quick-action overlay can lift out of the page. It
// registers with the nearest host under its tag once shown. While lifted, its
// content lives in the overlay and the anchor keeps an empty box of the
// content's size in the page, so nothing around it moves.
class QuickActionAnchor : public QWidget
{
    Q_OBJECT
public:
    QuickActionAnchor(QString tag, QWidget *content, QWidget *parent = nullptr);
    ~QuickActionAnchor() override;

    QString tag() const { return m_tag; }
    // A new tag: the old one is given up and the anchor registers again.
    void setTag(const QString &tag);
    // The lifted view (the anchor's "key").
    QWidget *content() const { return m_content; }
    QuickActionMenuState *host() const { return m_host; }
    bool isExtracted() const { return m_extracted; }
    std::optional<QSizeF> placeholderSize() const { return m_placeholder; }

    // The host's step: lifted (true) or put back (false).
    void onExtractedChanged(bool extracted);

Q_SIGNALS:
    // The content may look different while lifted (the context menu lets its
    // text be selected then).
    void extractedChanged(bool extracted);

protected:
    bool event(QEvent *event) override;

private:
    void registerWithHost(bool again);
    void putContentBack();

    QString m_tag;
    QPointer<QWidget> m_content;
    QVBoxLayout *m_layout;
    QPointer<QuickActionMenuState> m_host;
    std::optional<QSizeF> m_placeholder;
    QSize m_savedMin;
    QSize m_savedMax;
    bool m_extracted = false;
    bool m_registrationScheduled = false;
};

} // namespace qam
