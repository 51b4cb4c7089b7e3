#pragma once

#include "zel_widget.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>

class QBuffer;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QStackedLayout;

namespace zel {

// A PDF shown from a successful download (at most the PDF cap) as a scrolled
// column of pages, with printing offered through the printing plug-in. A
// failed download, a status outside 2xx or a body that is no readable PDF
// shows the no-preview page.
class PdfPreviewScreen : public ZelWidget
{
    Q_OBJECT
public:
    enum class State { loading, shown, noPreview };

    PdfPreviewScreen(QString url, QString title, QWidget *parent = nullptr);
    ~PdfPreviewScreen() override;

    State state() const { return m_state; }
    QPdfDocument *document() const { return m_document; }
    QPdfView *view() const { return m_view; }
    QPushButton *printButton() const { return m_print; }
    const QByteArray &bytes() const { return m_bytes; }

    // The page formats the print dialog offers.
    static QStringList pageFormats();

Q_SIGNALS:
    void stateChanged(PdfPreviewScreen::State state);

protected:
    void retranslate() override;

private:
    static QCoro::Task<> load(QPointer<PdfPreviewScreen> self, QString url);
    static QCoro::Task<> print(QByteArray bytes, QString title);
    void show(QByteArray bytes);
    void showNoPreview();
    void setState(State state);

    QString m_url;
    QString m_title;
    State m_state = State::loading;
    QStackedLayout *m_stack;
    QByteArray m_bytes;
    QBuffer *m_buffer = nullptr;
    QPdfDocument *m_document = nullptr;
    QPdfView *m_view = nullptr;
    QPushButton *m_print = nullptr;
};

} // namespace zel
