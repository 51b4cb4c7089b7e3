#pragma once

#include "plugins/lazy_channel_plugin.h"

#include <QString>

class QPrinter;

namespace zel_plugins {

// Printing on "zelvaro/printing":
//   "printingInfo" → {canPrint: bool, printers: [names], defaultPrinter: name-or-null}
//   "printPdf" {bytes, name, pageFormats?, outputFile?} → true when printed, false when the
//   user cancelled the print dialog; error "invalid_pdf" for a document that
//   cannot be read. With outputFile the document is printed into that PDF file
//   without a dialog (the "save as PDF" destination). pageFormats names the
//   formats on offer ("A4", "Letter"); the printer starts on the first known
//   one, and a list with none known is an "argument_error".
// This is the implementation library's side (printing_impl), created on the
// first call by the thin plug-in that holds the channel.
class PrintingPlugin : public ChannelPlugin
{
public:
    explicit PrintingPlugin(LazyChannelPlugin *host)
        : m_host(host)
    {}
    void handle(const engine::MethodCall &call,
                std::unique_ptr<engine::MethodResult> result) override;

    // Draws every page of the PDF file onto the printer; false with a reason on failure.
    static bool printPdfFile(const QString &pdfPath, QPrinter &printer, QString *error);

private:
    LazyChannelPlugin *m_host;
};

} // namespace zel_plugins
