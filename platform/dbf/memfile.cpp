/*
 * Converts a list of variables to the bytes of a memory file and back. Writing builds the whole
 * image in memory before the file is replaced; reading loads the whole file and walks it header by
 * header, each header telling how many value bytes follow. Reading is all or nothing: one
 * malformed entry discards the variables already read. Both directions share the header size and
 * the byte order of doubles, so a change to one side needs the same change on the other.
 */
#include "platform/dbf/memfile.h"

#include <bit>
#include <cstring>

#include "platform/files/paths.h"
#include "platform/text/xbase.h"

namespace rv::dbf {

namespace {

constexpr size_t kHeader = 32;

// Shifting fixes the byte order whatever the host's own: 1.0 gives six zero bytes, then F0h and
// 3Fh.
void putDouble(std::string& out, double v) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) out += char((bits >> (8 * i)) & 0xFF);
}

double getDouble(const unsigned char* p) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= std::uint64_t(p[i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

}  // namespace

std::string memFileBytes(const std::vector<MemVar>& vars) {
    std::string out;
    for (const MemVar& v : vars) {
        std::string header(kHeader, '\0');
        // Ten characters at most leave byte 10 zero, which ends the name for the reader.
        std::string name = asciiUpper(v.name).substr(0, 10);
        std::memcpy(header.data(), name.data(), name.size());
        header[11] = char(static_cast<unsigned char>(v.type) | 0x80);
        std::string value;
        switch (v.type) {
            case 'C': {
                // The cut keeps the length, with its NUL, within two bytes: at most FFFEh + 1 =
                // FFFFh. A text of 300 characters stores 301, as 2Dh then 01h.
                std::string text = v.text.substr(0, 0xFFFE);
                size_t len = text.size() + 1;
                header[16] = char(len & 0xFF);
                header[17] = char((len >> 8) & 0xFF);
                value = text;
                value += '\0';
                break;
            }
            case 'L':
                header[16] = 1;
                value = char(v.logical ? 1 : 0);
                break;
            case 'D':
                header[16] = 8;
                putDouble(value, v.number);
                break;
            default:
                // Types other than C, L and D are all written as numbers, so the type byte is set
                // anew here.
                header[11] = char(0xCE);
                header[16] = char(v.width);
                header[17] = char(v.decimals);
                putDouble(value, v.number);
                break;
        }
        out += header;
        out += value;
    }
    out += '\x1A';
    return out;
}

void writeMemFile(const std::string& hostPath, const std::vector<MemVar>& vars) {
    atomicReplace(hostPath, memFileBytes(vars));
}

std::optional<std::vector<MemVar>> readMemFile(const std::string& hostPath) {
    std::optional<std::string> bytes = readFile(hostPath);
    if (!bytes) return std::nullopt;
    const std::string& s = *bytes;
    std::vector<MemVar> vars;
    size_t pos = 0;
    // The end of the bytes closes the list as well as the end mark does, so an empty file gives an
    // empty list, not nullopt.
    while (pos < s.size() && s[pos] != '\x1A') {
        if (s.size() - pos < kHeader) return std::nullopt;
        const auto* h = reinterpret_cast<const unsigned char*>(s.data() + pos);
        MemVar v;
        size_t n = 0;
        while (n < 11 && h[n]) ++n;
        v.name = std::string(reinterpret_cast<const char*>(h), n);
        if (v.name.empty()) return std::nullopt;
        v.type = char(h[11] & 0x7F);
        size_t len = 0;
        switch (v.type) {
            case 'C':
                // Only character values take their length from the header; in the numeric case
                // these two bytes are width and decimals, and the value has a fixed size.
                len = size_t(h[16]) | size_t(h[17]) << 8;
                break;
            case 'N':
            case 'D':
                len = 8;
                v.width = h[16];
                v.decimals = h[17];
                break;
            case 'L':
                len = 1;
                break;
            default:
                return std::nullopt;
        }
        pos += kHeader;
        // The header check above keeps pos within the bytes, so the subtraction cannot wrap; a
        // value cut short rejects the file.
        if (s.size() - pos < len) return std::nullopt;
        const auto* p = reinterpret_cast<const unsigned char*>(s.data() + pos);
        if (v.type == 'C') {
            std::string text(reinterpret_cast<const char*>(p), len);
            // The stored length includes the NUL, so the text ends at the first NUL, or runs to
            // the full length when there is none.
            size_t nul = text.find('\0');
            v.text = nul == std::string::npos ? text : text.substr(0, nul);
        } else if (v.type == 'L') {
            v.logical = p[0] != 0;
        } else {
            v.number = getDouble(p);
        }
        pos += len;
        vars.push_back(std::move(v));
    }
    return vars;
}

// The first match wins when names repeat. The pointer leads into vars and lasts only while that
// vector is unchanged. The name sought is not shortened, so one longer than the stored ten
// characters finds nothing.
const MemVar* findMemVar(const std::vector<MemVar>& vars, const std::string& name) {
    for (const MemVar& v : vars)
        if (asciiUpper(v.name) == asciiUpper(name)) return &v;
    return nullptr;
}

}  // namespace rv::dbf
