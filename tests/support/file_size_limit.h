// A cap on the size of every file the process writes, as a full disk or a
// quota looks to a write: past the cap a write fails instead of raising
// SIGXFSZ. The cap and the signal's handling are restored when it goes, so
// the rest of the program writes as before.
#ifndef TESTS_SUPPORT_FILE_SIZE_LIMIT_H
#define TESTS_SUPPORT_FILE_SIZE_LIMIT_H

#include <csignal>

#include <sys/resource.h>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (getrlimit(RLIMIT_FSIZE, &old_) != 0)
            return;
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        if (sigaction(SIGXFSZ, &ignore, &oldAction_) != 0)
            return;
        haveAction_ = true;
        rlimit capped = old_;
        capped.rlim_cur = bytes;
        limited_ = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeLimit() {
        if (limited_)
            setrlimit(RLIMIT_FSIZE, &old_);
        if (haveAction_)
            sigaction(SIGXFSZ, &oldAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return limited_; }

private:
    rlimit old_ = {};
    struct sigaction oldAction_ = {};
    bool haveAction_ = false;
    bool limited_ = false;
};

}  // namespace testsupport

#endif
