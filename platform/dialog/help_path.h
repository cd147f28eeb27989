// Where a help document beside the host program lives.
#pragma once

#include <cstddef>
#include <string>

namespace dialog {

/// The folder of `programPath` (cut after its last '\' or '/', which stays) followed by
/// `relative`. "" when the program path has no separator or the joined path would be
/// longer than `maxLength` characters: a path that does not fit is never cut short.
std::string HelpDocumentPath(const std::string& programPath, const std::string& relative, size_t maxLength);

}  // namespace dialog
