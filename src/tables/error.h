#pragma once
#include "platform/error.h"

namespace kiv {

// A table file that cannot be read or written, or a table operation misused.
class TableError : public Error {
public:
    using Error::Error;
};

}  // namespace kiv
