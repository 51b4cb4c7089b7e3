#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace zel {

// The platform interface of the SDK's native side.
class ZelvaroSdkPlatform
{
public:
    virtual ~ZelvaroSdkPlatform() = default;
    // The callback address with which the system's browser session returned.
    virtual QCoro::Task<QString> authAuthenticate(QString url, QString callbackUrlScheme) = 0;

    static ZelvaroSdkPlatform &instance();
    static void setInstance(std::unique_ptr<ZelvaroSdkPlatform> platform);
};

// The implementation over the method channel "zelvaro/sdk". No native side
// answers it on the desktop, so a call fails with MissingPluginException.
class MethodChannelZelvaroSdk : public ZelvaroSdkPlatform
{
public:
    static inline const QString channelName = QStringLiteral("zelvaro/sdk");

    MethodChannelZelvaroSdk();
    ~MethodChannelZelvaroSdk() override;
    QCoro::Task<QString> authAuthenticate(QString url, QString callbackUrlScheme) override;

    // Whether the resume observer is registered (at most once).
    bool resumeObserverRegistered() const;

private:
    void registerResumeObserver();
    void removeResumeObserver();
    struct Observer;
    std::unique_ptr<Observer> m_observer;
};

} // namespace zel
