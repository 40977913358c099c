/*
 * Parses a routine call such as PRINT("A", -2) into a name and argument texts, and runs it if the
 * registry knows the name. The parser goes once from left to right with the index `i`, gives up at
 * the first unexpected character, and accepts the call only when nothing follows the closing
 * bracket.
 */
#include "framework/routine_call.h"

#include <cctype>

#include "framework/runtime.h"
#include "platform/text/xbase.h"

namespace rv {

std::optional<RoutineCall> parseRoutineCall(const std::string& text) {
    std::string s = alltrim(text);
    size_t i = 0;
    auto spaces = [&] {
        while (i < s.size() && s[i] == ' ') ++i;
    };
    // The cast matters for accented letters, which are negative where char is signed and are not
    // valid arguments to std::isalpha.
    auto identStart = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    auto identChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    if (s.empty() || !identStart(s[0])) return std::nullopt;
    RoutineCall a;
    while (i < s.size() && identChar(s[i])) a.name += s[i++];
    if (a.name.size() > 30) return std::nullopt;
    a.name = asciiUpper(a.name);
    spaces();
    if (i == s.size()) return a;
    if (s[i] != '(') return std::nullopt;
    ++i;
    spaces();
    // Empty brackets are settled here because the loop below demands a literal on each pass; that
    // is also why "X(1,)" is rejected.
    if (i < s.size() && s[i] == ')') {
        ++i;
        spaces();
        return i == s.size() ? std::optional<RoutineCall>(a) : std::nullopt;
    }
    for (;;) {
        spaces();
        if (i >= s.size()) return std::nullopt;
        std::string arg;
        char c = s[i];
        if (c == '"' || c == '\'') {
            // The text ends at the next quote of the same kind, with no escapes: 'a"b' gives a"b,
            // and "" gives an empty argument.
            size_t end = s.find(c, i + 1);
            if (end == std::string::npos) return std::nullopt;
            arg = s.substr(i + 1, end - i - 1);
            i = end + 1;
        } else if (c == '.') {
            std::string l = asciiUpper(s.substr(i, 3));
            if (l != ".T." && l != ".F.") return std::nullopt;
            arg = l;
            i += 3;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') {
            size_t b = i;
            if (c == '-' || c == '+') ++i;
            // Counts digits on both sides of the point: "5." and "-.5" pass, "-" and "-." do not.
            // An unsigned ".5" never gets here, as the branch above takes it and rejects it.
            size_t digits = 0;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
            if (i < s.size() && s[i] == '.') {
                ++i;
                while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
            }
            if (digits == 0) return std::nullopt;
            arg = s.substr(b, i - b);
        } else {
            return std::nullopt;
        }
        a.args.push_back(arg);
        spaces();
        if (i >= s.size()) return std::nullopt;
        if (s[i] == ',') {
            ++i;
            continue;
        }
        if (s[i] != ')') return std::nullopt;
        ++i;
        spaces();
        return i == s.size() ? std::optional<RoutineCall>(a) : std::nullopt;
    }
}

bool runRoutineText(const std::string& text) {
    auto call = parseRoutineCall(text);
    if (!call || !rt().routines.has(call->name)) return false;
    // The routine's own result is passed on, so false can also come from a call that was found.
    return rt().routines.run(call->name, call->args);
}

}  // namespace rv
