// The library's console captured in memory for one scope. The default console
// comes back when the capture ends, also when an assertion ended the test early.
#ifndef TESTS_SONARITH_LOG_CAPTURE_H
#define TESTS_SONARITH_LOG_CAPTURE_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sonarith/rvk_log.h"

namespace testlog {

class LogCapture {
public:
    LogCapture() : file_(open_memstream(&buffer_, &size_)) { rvk_log_set_console(file_); }
    ~LogCapture() {
        rvk_log_set_console(nullptr);
        std::fclose(file_);
        std::free(buffer_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything logged so far.
    std::string text() {
        std::fflush(file_);
        return std::string(buffer_ ? buffer_ : "", size_);
    }
    // A mark for since(): the length logged so far.
    size_t mark() {
        std::fflush(file_);
        return size_;
    }
    std::string since(size_t mark) {
        std::fflush(file_);
        return mark <= size_ ? std::string(buffer_ + mark, size_ - mark) : std::string();
    }
    bool contains(const std::string& what) { return text().find(what) != std::string::npos; }
    void clear() {
        std::fflush(file_);
        std::rewind(file_);
        std::fflush(file_);
        if (buffer_)
            buffer_[0] = '\0';
        size_ = 0;
    }
    FILE* file() { return file_; }

private:
    char* buffer_ = nullptr;
    size_t size_ = 0;
    FILE* file_;
};

}  // namespace testlog

#endif
