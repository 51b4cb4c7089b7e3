#pragma once

#include <QByteArray>
#include <QTemporaryFile>

#include <cstdint>
#include <cstdio>
#include <unistd.h>

// Present in sanitized builds only; null otherwise.
extern "C" void __sanitizer_set_report_fd(void *fd) __attribute__((weak));

// Collects what the code under test writes to the process's standard error.
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = dup(2);
        // A sanitizer's report ends the process before the capture is read
        // back, so it goes to the real standard error, kept open for good.
        static const int reports = dup(2);
        if (__sanitizer_set_report_fd && reports >= 0)
            __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(reports)));
        dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { restore(); }

    QByteArray text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};
