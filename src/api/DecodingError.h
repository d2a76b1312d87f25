#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmor {

// The keys leading to a value inside an answer, outermost first.
using CodingPath = std::vector<std::string>;

// An answer that does not have the shape its schema requires.
class DecodingError : public std::runtime_error {
public:
    enum class Kind {
        typeMismatch,   // a value of the wrong JSON type
        valueNotFound,  // null where a value is required, or no case of a choice matched
        keyNotFound,    // a required member is missing; the path ends in its key
        dataCorrupted,  // not JSON, a string outside its value set, a number that does not fit
    };

    DecodingError(Kind kind, CodingPath codingPath, std::string debugDescription,
                  std::vector<std::exception_ptr> underlyingErrors = {});

    Kind kind;
    CodingPath codingPath;
    std::string debugDescription;
    // The failures of every case tried, in order, when no case of a choice matched.
    std::vector<std::exception_ptr> underlyingErrors;
};

}  // namespace zelmor
