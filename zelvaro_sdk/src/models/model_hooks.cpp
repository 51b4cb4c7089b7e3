/*
 * Holds three process-wide callbacks, each in its own static slot, which the setters replace and
 * the matching calls consult. Calls made before a setter has run get the fallback.
 */
#include "models/model_hooks.h"

namespace zel {

namespace {

ModelHooks::FileUrl &fileUrlHook()
{
    // Created on first use, so a setter may run even during static initialisation.
    static ModelHooks::FileUrl hook;
    return hook;
}

ModelHooks::TypeMismatch &typeMismatchHook()
{
    static ModelHooks::TypeMismatch hook;
    return hook;
}

ModelHooks::MarkupPreview &markupPreviewHook()
{
    static ModelHooks::MarkupPreview hook;
    return hook;
}

} // namespace

void ModelHooks::setFileUrl(FileUrl fileUrl)
{
    fileUrlHook() = std::move(fileUrl);
}

QString ModelHooks::fileUrl(const QString &fileName, const QString &bucket)
{
    const FileUrl &hook = fileUrlHook();
    // Calling an empty std::function throws, hence the test; installing an empty one brings the
    // fallback back.
    return hook ? hook(fileName, bucket) : QString();
}

void ModelHooks::setTypeMismatchReporter(TypeMismatch report)
{
    typeMismatchHook() = std::move(report);
}

void ModelHooks::reportTypeMismatch(const QString &model, const QString &field, const QString &type)
{
    if (const TypeMismatch &hook = typeMismatchHook())
        hook(model, field, type);
}

void ModelHooks::setMarkupPreview(MarkupPreview preview)
{
    markupPreviewHook() = std::move(preview);
}

QString ModelHooks::markupPreview(const QString &text)
{
    const MarkupPreview &hook = markupPreviewHook();
    return hook ? hook(text) : text;
}

} // namespace zel
