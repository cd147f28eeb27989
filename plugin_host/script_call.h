// Parsing and replaying "Name(arg, ...)" script lines against a filter's script functions.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin_api/filter_interface.h"

namespace plugin_host {

struct ScriptValue {
    bool isString = false;
    int32_t integer = 0;
    std::string text;
};

struct ScriptCall {
    std::string name;
    std::vector<ScriptValue> arguments;
};

/// A line that does not parse or does not fit the function's signature; the
/// message says what and where ("argument 4: expected an integer").
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Parses `Name(1, -2, 0x1F, "text \"quoted\" \\")`. Throws ScriptError.
ScriptCall ParseScriptCall(const std::string& line);

/// Finds the function of `call` in the descriptor's table and checks the argument
/// count and types against its signature. Throws ScriptError.
const plugin_api::ScriptFunction& MatchScriptFunction(const plugin_api::FilterDescriptor& descriptor, const ScriptCall& call);

}  // namespace plugin_host
