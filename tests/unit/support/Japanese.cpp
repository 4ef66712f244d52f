// Every unit test runs in the program's own language, Japanese, from the catalogues the
// build compiled, so what the tests read on the board is what a user sees.
#include "core/Language.h"

namespace {

const bool japanese = [] {
    text::activate(text::Language::japanese, VELKARO_TEST_CATALOGUES);
    return true;
}();

}  // namespace
