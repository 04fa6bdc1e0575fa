#pragma once
// A smaller limit on the size of any file this process writes, for the life of the object:
// a write past it fails with EFBIG (the signal that would end the process is ignored).
#include <QtGlobal>
#include <csignal>
#include <sys/resource.h>

namespace kivtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small = old_;
        small.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace kivtest
