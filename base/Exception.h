// The root of every error the program raises itself.
#pragma once

#include <stdexcept>
#include <string>

namespace cylgen {

// Base of every error the program raises itself; what() is the message the error box shows.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace cylgen
