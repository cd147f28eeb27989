// UTF-8 text to and from the UTF-16 of Windows' wide functions (win/file_names.cpp): every name
// the host hands Windows goes through the wide functions, never the ANSI ones.
#pragma once

#include <string>

namespace plugin_host {

std::wstring Utf16(const std::string& utf8);
std::string Utf8(const std::wstring& utf16);

}  // namespace plugin_host
