/*
 * Holds the one installed receiver of wire reports and hands it out through current(). The base
 * class has empty bodies instead of pure virtual methods, so it serves as the receiver that drops
 * reports, and a subclass overrides just the ones it wants.
 */
#include "api/api_reports.h"

namespace zel {

namespace {

std::shared_ptr<ApiReports> &installed()
{
    static std::shared_ptr<ApiReports> reports;
    return reports;
}

} // namespace

ApiReports &ApiReports::current()
{
    static ApiReports dropping;
    const auto &reports = installed();
    // The reference does not keep the receiver alive; fetch it for each report, since set() may
    // release the object behind it.
    return reports ? *reports : dropping;
}

void ApiReports::set(std::shared_ptr<ApiReports> reports)
{
    installed() = std::move(reports);
}

void ApiReports::apiResult(qint64, const QString &, bool, const std::exception_ptr &,
                           std::optional<int>, const QString &)
{}

void ApiReports::transportFailed(const QString &, bool) {}

void ApiReports::restFallback(const QString &, const QString &) {}

void ApiReports::serverUnsupported(const QString &, const QString &) {}

void ApiReports::sessionExpired(const QString &, const QString &, std::optional<bool>) {}

void ApiReports::systemFormsPagingFailed(const std::exception_ptr &, qint64) {}

void ApiReports::callCreated() {}

void ApiReports::realtimeSocket(const QString &, qint64, std::optional<qint64>,
                                const std::optional<QString> &)
{}

} // namespace zel
