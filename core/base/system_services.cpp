/*
 * Supplies the default piecewise write, which joins the pieces in memory and inherits
 * WriteFileAtomically's all-or-nothing behaviour.
 */
#include "system_services.h"

#include "pascal_text.h"

namespace pelimar {

bool SystemServices::WritePiecesAtomically(const std::string& path, const std::vector<std::string_view>& pieces,
                                           std::string& error) {
    return WriteFileAtomically(path, Joined(pieces), error);
}

}  // namespace pelimar
