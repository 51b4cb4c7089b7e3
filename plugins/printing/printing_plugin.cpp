/*
 * Reports the printers and prints a PDF received as bytes. The bytes are staged in a temporary
 * file, a QPrinter is set up from the arguments, and printPdfFile paints the pages as bitmaps,
 * either at once into an output file or after the user accepts the print dialog. In the dialog
 * case the file, the printer and the pending result are shared with the handler, which runs after
 * handle() has returned.
 */
#include "printing_plugin.h"

#include "plugins/plugin_export.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <optional>

namespace zel_plugins {

namespace {
constexpr qreal kMaxRenderDpi = 300;
}

bool PrintingPlugin::printPdfFile(const QString &pdfPath, QPrinter &printer, QString *error)
{
    QPdfDocument doc;
    // A document that loads but has no pages counts as unreadable too.
    if (doc.load(pdfPath) != QPdfDocument::Error::None || doc.pageCount() <= 0) {
        if (error)
            *error = QStringLiteral("The document is not a readable PDF");
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("The printer cannot be opened");
        return false;
    }
    for (int page = 0; page < doc.pageCount(); ++page) {
        // Beginning the painter already opened the first page, so a three-page document asks for
        // two new ones.
        if (page > 0)
            printer.newPage();
        const QRect target = painter.viewport();
        const QSizeF pagePoints = doc.pagePointSize(page);
        // The page's points give only its proportions; the result is in printer pixels. A 600 x
        // 800 page in a 4800 x 6600 viewport grows by 8, the smaller of 8 and 8.25, to 4800 x
        // 6400.
        const QSize fitted = pagePoints.scaled(target.size(), Qt::KeepAspectRatio).toSize();
        // A page bitmap at the printer's full resolution (1200 dpi) is over 500 MB;
        // 300 dpi is print quality and the painter scales it onto the page.
        const qreal scale = std::min<qreal>(1.0, kMaxRenderDpi / qMax(1, printer.resolution()));
        // At 1200 dpi the scale is 0.25, so a 4800 x 6400 target is rendered at 1200 x 1600; at
        // 300 dpi or less it is rendered at full size.
        const QImage image = doc.render(page, (QSizeF(fitted) * scale).toSize());
        painter.drawImage(QRect(target.topLeft(), fitted), image);
    }
    // Ends the print job before success is reported.
    painter.end();
    return true;
}

void PrintingPlugin::handle(const engine::MethodCall &call,
                            std::unique_ptr<engine::MethodResult> result)
{
    if (call.method == QLatin1String("printingInfo")) {
        engine::ValueList printers;
        for (const QString &name : QPrinterInfo::availablePrinterNames())
            printers.emplace_back(name);
        const QString def = QPrinterInfo::defaultPrinterName();
        // Must be read before the list is moved into the answer below.
        const bool canPrint = !printers.empty();
        result->success(engine::Value(engine::ValueMap{
            {engine::Value("canPrint"), engine::Value(canPrint)},
            {engine::Value("printers"), engine::Value(std::move(printers))},
            {engine::Value("defaultPrinter"), def.isEmpty() ? engine::Value() : engine::Value(def)},
        }));
        return;
    }
    if (call.method != QLatin1String("printPdf")) {
        result->notImplemented();
        return;
    }

    const engine::Value *bytesArg = call.arguments.find("bytes");
    const auto *bytes = bytesArg ? bytesArg->get<std::vector<uint8_t>>() : nullptr;
    if (!bytes || bytes->empty()) {
        result->error(QStringLiteral("argument_error"), QStringLiteral("No document to print"));
        return;
    }
    auto file = std::make_shared<QTemporaryFile>();
    // A short write counts as a failure, so a truncated document is never printed.
    if (!file->open() || file->write(reinterpret_cast<const char *>(bytes->data()),
                                     qint64(bytes->size())) != qint64(bytes->size())) {
        result->error(QStringLiteral("io_error"), QStringLiteral("The document cannot be staged"));
        return;
    }
    // printPdfFile opens the file again by its path and would miss bytes still in this object's
    // buffer.
    file->flush();

    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    const QString name = stringArg(call.arguments, "name");
    if (!name.isEmpty())
        printer->setDocName(name);

    // The page formats on offer: the printer starts on the first one it knows.
    if (const engine::Value *formats = call.arguments.find("pageFormats")) {
        const auto *list = formats->get<engine::ValueList>();
        std::optional<QPageSize> chosen;
        // Without a list the loop runs over an empty one, nothing is chosen and the call ends in
        // "argument_error". Only leaving out pageFormats keeps the printer's own page size.
        for (const engine::Value &f : list ? *list : engine::ValueList()) {
            const QString name = f.toQString();
            if (name == QLatin1String("A4"))
                chosen = QPageSize(QPageSize::A4);
            else if (name == QLatin1String("Letter"))
                chosen = QPageSize(QPageSize::Letter);
            // The caller's order decides: ["Legal", "Letter", "A4"] picks Letter.
            if (chosen)
                break;
        }
        if (!chosen) {
            result->error(QStringLiteral("argument_error"),
                          QStringLiteral("No known page format among pageFormats"));
            return;
        }
        printer->setPageSize(*chosen);
    }

    const QString output = stringArg(call.arguments, "outputFile");
    if (!output.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(output);
        QString error;
        if (printPdfFile(file->fileName(), *printer, &error))
            result->success(engine::Value(true));
        else
            result->error(QStringLiteral("invalid_pdf"), error);
        return;
    }

    QWidget *parent =
        m_host->hostRegistrar()->view() ? m_host->hostRegistrar()->view()->window() : nullptr;
    auto *dialog = new QPrintDialog(printer.get(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The handler answers later, so the result moves into shared ownership; the local pointer is
    // empty from here on.
    auto shared = std::shared_ptr<engine::MethodResult>(std::move(result));
    // Capturing the file keeps it on disk until the handler is gone, as QTemporaryFile removes it
    // on destruction.
    QObject::connect(dialog, &QDialog::finished, dialog, [shared, printer, file](int code) {
        if (code != QDialog::Accepted) {
            shared->success(engine::Value(false));
            return;
        }
        QString error;
        if (printPdfFile(file->fileName(), *printer, &error))
            shared->success(engine::Value(true));
        else
            shared->error(QStringLiteral("invalid_pdf"), error);
    });
    // Returns without waiting for the user; the finished handler gives the answer.
    dialog->open();
}

} // namespace zel_plugins

// Looked up by this name by the thin plug-in, hence the C linkage. The caller receives a newly
// allocated object.
extern "C" ZEL_PLUGIN_API zel_plugins::ChannelPlugin *
ZelPrintingCreate(zel_plugins::LazyChannelPlugin *host)
{
    return new zel_plugins::PrintingPlugin(host);
}
