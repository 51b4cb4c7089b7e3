#pragma once

#include <QHash>
#include <QSet>
#include <QTextBrowser>
#include <QTextDocument>

namespace pxu {

// The document of a label: it reads no resource by itself. An image is taken
// from a "data:" address or requested through the host's image fetcher
// (loadable addresses only) and shown once its bytes arrive; nothing else
// (local files, style sheets, other schemes) is ever read.
class PxuTextDocument : public QTextDocument
{
    Q_OBJECT
public:
    explicit PxuTextDocument(QObject *parent = nullptr);
    // The addresses requested through the fetcher so far.
    const QSet<QString> &requested() const { return m_requested; }

Q_SIGNALS:
    void resourceArrived();

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void addImage(const QUrl &name, const QByteArray &bytes);
    QSet<QString> m_requested;
};

// BBCode text rendered read-only through the package's bbCodeToHtml, at a
// base font size of 24 logical pixels. Links go to the host's URL opener;
// "iurl:" links only print their debug line.
class BbcodeWidget : public QTextBrowser
{
    Q_OBJECT
public:
    explicit BbcodeWidget(const QString &text, QWidget *parent = nullptr);
    PxuTextDocument *pxuDocument() const { return m_document; }
    // What a tap on a link does; true when it was handled.
    static bool handleLink(const QString &address);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();
    PxuTextDocument *m_document;
};

} // namespace pxu
