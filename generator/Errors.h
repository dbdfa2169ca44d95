// Error classes of the generator and of the code built on it. Every failure that reaches the user is one of
// these, carried as a C++ exception up to the one error box (or to cylgen-cli's standard error).
#pragma once

#include "base/Exception.h"

#include <string>
#include <string_view>

namespace cylgen {

// The three floating-point conditions the generator's arithmetic traps.
class EMathError : public Exception {
    using Exception::Exception;
};
class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};
class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};
class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};

// A text that the strict number reader refuses.
class EConvertError : public Exception {
public:
    explicit EConvertError(std::string_view text)
        : Exception("'" + std::string(text) + "' is not a valid floating point value")
    {
    }
};

// The roughing plan would need more passes than a program may hold.
class ETooManyPasses : public Exception {
public:
    ETooManyPasses() : Exception("Too many roughing passes (more than 100000); increase the roughing depth of cut") {}
};

// A job the chosen controller's dialect cannot be written for; the message says what to change.
class EProgramRefused : public Exception {
    using Exception::Exception;
};

// The text the error box shows for a message: a full stop is added when the last character's code is above
// 46 ("."), so "…by zero" gets one while a text ending in ".", ")", "!", "-" or a blank stays as it is.
std::string ErrorBoxText(std::string_view message);

}  // namespace cylgen
