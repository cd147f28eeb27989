/*
 * Turns one script line of the form Name(arguments) into a ScriptCall, and matches that call
 * against a filter descriptor's table of script functions. A LineReader walks the line with a
 * single cursor, skipping blanks before each token and throwing ScriptError with a 1-based column
 * on any failure. ParseScriptCall drives the reader in order: name, '(', comma-separated values,
 * ')', an optional ';', then the end of the line. MatchScriptFunction then returns the first table
 * entry whose name, argument count and argument kinds all fit.
 */
#include "plugin_host/script_call.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plugin_host {
namespace {

class LineReader {
public:
    explicit LineReader(const std::string& line) : line_(line) {}

    void SkipBlanks() {
        while (pos_ < line_.size() && std::isspace(static_cast<unsigned char>(line_[pos_]))) ++pos_;
    }
    bool AtEnd() const { return pos_ >= line_.size(); }
    char Peek() const { return AtEnd() ? '\0' : line_[pos_]; }
    // Skips blanks itself, so callers never skip before testing for punctuation.
    bool Accept(char c) {
        SkipBlanks();
        if (Peek() != c) return false;
        ++pos_;
        return true;
    }
    [[noreturn]] void Fail(const std::string& what) const {
        // The column is the cursor plus one; the cursor sits where the failing token or character
        // was read.
        throw ScriptError(what + " at column " + std::to_string(pos_ + 1) + " of \"" + line_ + "\"");
    }

    std::string Name() {
        SkipBlanks();
        const size_t start = pos_;
        while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '_')) ++pos_;
        // A name must start with a letter or an underscore, so "3D(" fails here even though its
        // characters are otherwise allowed.
        if (pos_ == start || std::isdigit(static_cast<unsigned char>(line_[start]))) Fail("expected a function name");
        return line_.substr(start, pos_ - start);
    }

    ScriptValue Value(size_t index) {
        SkipBlanks();
        const std::string where = "argument " + std::to_string(index);
        ScriptValue value;
        if (Peek() == '"') {
            ++pos_;
            value.isString = true;
            for (;;) {
                if (AtEnd()) Fail(where + ": unterminated string");
                char c = line_[pos_++];
                if (c == '"') break;
                if (c == '\\') {
                    if (AtEnd()) Fail(where + ": unterminated string");
                    c = line_[pos_++];
                    if (c != '"' && c != '\\') Fail(where + ": unknown escape \\" + std::string(1, c));
                }
                value.text.push_back(c);
            }
            return value;
        }
        const size_t start = pos_;
        // The token is an optional sign followed by letters and digits, so "0x1F" and "12abc" both
        // become tokens; ParseInteger rejects the second one.
        if (Peek() == '-' || Peek() == '+') ++pos_;
        while (!AtEnd() && std::isalnum(static_cast<unsigned char>(Peek()))) ++pos_;
        const std::string token = line_.substr(start, pos_ - start);
        if (token.empty()) Fail(where + ": expected an integer or a string");
        value.integer = ParseInteger(token, where);
        return value;
    }

private:
    // Decimal or 0x hexadecimal; anything a 32-bit word can hold (hex up to 0xFFFFFFFF, taken as its bits).
    int32_t ParseInteger(const std::string& token, const std::string& where) const {
        const bool negative = token[0] == '-';
        const size_t digitsAt = (token[0] == '-' || token[0] == '+') ? 1 : 0;
        // Hex needs at least one digit after the prefix; a bare "0x" falls to the decimal check
        // and fails there.
        const bool hex = token.size() > digitsAt + 2 && token[digitsAt] == '0' &&
                         (token[digitsAt + 1] == 'x' || token[digitsAt + 1] == 'X');
        const std::string digits = token.substr(digitsAt + (hex ? 2 : 0));
        const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
        if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos)
            Fail(where + ": expected an integer, found '" + token + "'");
        errno = 0;
        const unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
        // The magnitude limit is 2^31 for a negative value, 2^32-1 for positive hex and 2^31-1 for
        // positive decimal, so "0xFFFFFFFF" is accepted but "4294967295" is not.
        const unsigned long long limit = negative ? 0x80000000ull : (hex ? 0xFFFFFFFFull : 0x7FFFFFFFull);
        if (errno == ERANGE || magnitude > limit) Fail(where + ": integer '" + token + "' does not fit 32 bits");
        // Negation wraps modulo 2^64, and the low 32 bits are the two's complement: "0xFFFFFFFF"
        // gives -1, and "-2147483648" gives 0x80000000.
        const uint32_t bits = static_cast<uint32_t>(negative ? 0ull - magnitude : magnitude);
        return static_cast<int32_t>(bits);
    }

    // The reader holds a reference to the line, so it must not outlive the string it was given.
    const std::string& line_;
    size_t pos_ = 0;
};

}  // namespace

ScriptCall ParseScriptCall(const std::string& line) {
    LineReader reader(line);
    ScriptCall call;
    call.name = reader.Name();
    if (!reader.Accept('(')) reader.Fail("expected '(' after " + call.name);
    if (!reader.Accept(')')) {
        do {
            // Arguments are numbered from 1 in messages, and the number is the count already
            // parsed plus one.
            call.arguments.push_back(reader.Value(call.arguments.size() + 1));
        } while (reader.Accept(','));
        if (!reader.Accept(')')) reader.Fail("expected ',' or ')' after argument " + std::to_string(call.arguments.size()));
    }
    // At most one trailing semicolon is allowed; anything after it must be blank.
    reader.Accept(';');
    reader.SkipBlanks();
    if (!reader.AtEnd()) reader.Fail("unexpected text after ')'");
    return call;
}

const plugin_api::ScriptFunction& MatchScriptFunction(const plugin_api::FilterDescriptor& descriptor, const ScriptCall& call) {
    const plugin_api::ScriptFunction* functions =
        descriptor.scriptObject ? descriptor.scriptObject->functions : nullptr;
    if (functions == nullptr) throw ScriptError(std::string(descriptor.name) + " has no script functions");
    // A name may come with several signatures: the first that fits the arguments is called.
    std::string known, mismatch;
    // The table ends at the first entry that has neither a handler nor a name.
    for (const plugin_api::ScriptFunction* f = functions; f->handler || f->name; ++f) {
        if (f->name == nullptr || call.name != f->name) {
            if (f->name) known += (known.empty() ? "" : ", ") + std::string(f->name);
            continue;
        }
        // The first signature character is skipped; each remaining character stands for one
        // argument. For "xis", types is "is": an integer, then a string. Any character other than
        // 's' means an integer.
        const char* types = f->signature ? f->signature + 1 : "";  // skip the result type
        const size_t expected = std::strlen(types);
        std::string why;
        if (call.arguments.size() != expected) {
            why = call.name + ": expected " + std::to_string(expected) + " arguments, found " +
                  std::to_string(call.arguments.size());
        } else {
            for (size_t i = 0; i < expected && why.empty(); ++i) {
                const bool wantString = types[i] == 's';
                if (call.arguments[i].isString != wantString)
                    why = call.name + ": argument " + std::to_string(i + 1) + ": expected " +
                          (wantString ? "a string" : "an integer");
            }
        }
        if (why.empty()) return *f;
        // Only the first mismatch reason is kept, and it is reported if no entry with this name
        // fits.
        if (mismatch.empty()) mismatch = why;
    }
    if (!mismatch.empty()) throw ScriptError(mismatch);
    // Reached only when no entry has the name; the message lists every named entry in table order.
    throw ScriptError("unknown script function " + call.name + " (" + descriptor.name + " has " + known + ")");
}

}  // namespace plugin_host
