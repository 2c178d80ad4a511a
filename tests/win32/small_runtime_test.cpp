// The window program's stand-ins for parts of the C++ library
// (runtime_stand_ins/libstdcxx_stand_ins.cpp), linked into this program as they are into
// Pelimar.exe: exceptions still work through them.

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(SmallRuntime, ALibraryErrorIsCaughtWithItsText) {
    const std::vector<int> empty;
    try {
        (void)empty.at(3);
        FAIL() << "at() past the end did not throw";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()), "");
    }
}

TEST(SmallRuntime, HandlersNestAndRethrowTheExceptionTheyHandle) {
    try {
        try {
            throw 1;
        } catch (int) {
            try {
                throw std::string("inner");
            } catch (const std::string& inner) {
                EXPECT_EQ(inner, "inner");
            }
            throw;  // the int again: the inner handler's end must not have lost it
        }
    } catch (int value) {
        EXPECT_EQ(value, 1);
    }
    EXPECT_EQ(std::current_exception(), nullptr);
}

TEST(SmallRuntime, CountsTheExceptionsInFlight) {
    struct Probe {
        int* seen;
        ~Probe() { *seen = std::uncaught_exceptions(); }
    };
    int seen = -1;
    try {
        const Probe probe{&seen};
        throw 2;
    } catch (int) {
    }
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(std::uncaught_exceptions(), 0);
}

TEST(SmallRuntime, AKeptExceptionIsRethrownAfterItsHandlerEnded) {
    std::exception_ptr kept;
    try {
        throw std::runtime_error("kept");
    } catch (...) {
        kept = std::current_exception();
    }
    try {
        std::rethrow_exception(kept);
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "kept");
    }
}

}  // namespace
