// Test programs may run under a locale whose decimal point is a comma
// (test_locale.cpp). The tests' own snapshots of records print their numbers
// with printf; this scope gives them "." on the calling thread meanwhile, so
// that the expected texts hold under every locale.
#ifndef TESTS_SUPPORT_TEST_LOCALE_H
#define TESTS_SUPPORT_TEST_LOCALE_H

#include <locale.h>
#include <clocale>

namespace testsupport {

class ClassicNumbers {
public:
    ClassicNumbers() : c_(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0))), old_(uselocale(c_)) {}
    ~ClassicNumbers() {
        uselocale(old_);
        freelocale(c_);
    }
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

private:
    locale_t c_;
    locale_t old_;
};

}  // namespace testsupport

#endif
