#pragma once
// Two halves of one job done at the same time, for work a reply must wait for (scoring a big
// mind's lines, searching its bytes) whose halves share nothing they change.

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace vebix {

// Runs first() on this thread while second() runs on a thread of its own, and returns when
// both have ended. When no thread can be had, runs first() and then second() on this one. What
// second() throws is rethrown here once it has ended; when first() throws, second() is waited
// for before the exception goes on, so that nothing it uses goes away under it.
template <typename First, typename Second>
void runSideBySide(First&& first, Second&& second) {
    std::exception_ptr secondError;
    std::jthread helper;
    try {
        helper = std::jthread([&] {
            try {
                second();
            } catch (...) {
                secondError = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        first();
        second();
        return;
    }
    first();  // when it throws, helper's destructor waits for second()
    helper.join();
    if (secondError) std::rethrow_exception(secondError);
}

}  // namespace vebix
