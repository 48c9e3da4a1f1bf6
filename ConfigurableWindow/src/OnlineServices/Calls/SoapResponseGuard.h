#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

struct soap;

namespace KylSoap {

// Watches a response on its way from the connection to the runtime's parser and ends the
// reading before the runtime spends on it more than time and memory in proportion to its
// size. The runtime compares every attribute of an element with all the element's earlier
// ones, walks every declaration in scope for each prefix it resolves, and spends on each
// newly declared prefix time in proportion to all the prefixes declared before it in the
// response; its handling of two elements with one id is unsound. The guard refuses, each with
// one line in the exception log:
// - a body longer than `maxLength` bytes once decoded (a gzip or deflate body counts
//   inflated): SOAP_LENGTH;
// - more than MAX_ATTRIBUTES attributes on one element, more than MAX_DECLARATIONS namespace
//   declarations in scope at once, or more than MAX_PREFIXES different prefixes declared in
//   the body: SOAP_OCCURS;
// - two "id" attributes (any prefix) of the same value, as the runtime reads it: SOAP_DUPLICATE_ID.
// Only the lexical shape is followed (tags, attributes, comments, CDATA, processing
// instructions); whether the XML is well-formed stays the parser's business.
class ResponseGuard {
public:
    static constexpr size_t MAX_ATTRIBUTES = 64;
    static constexpr size_t MAX_DECLARATIONS = 128;
    static constexpr size_t MAX_PREFIXES = 128;

    explicit ResponseGuard(uint64_t maxLength);
    ResponseGuard(const ResponseGuard&) = delete;
    ResponseGuard& operator=(const ResponseGuard&) = delete;

    // Installs the guard's hooks in `soap` and points its `user` at the guard, which must
    // then outlive the context's reading. Every response the context receives is watched
    // from its first byte; the HTTP header, once parsed, is not counted.
    void Install(struct soap* soap);

    // Feeds the next `size` bytes of the body. SOAP_OK, or the error above (the same one for
    // every later call once refused).
    int Scan(const char* data, size_t size);
    // Forgets what was read: a new body starts.
    void Restart();

private:
    enum class State_t : uint8_t {
        Text, Open, Bang, Comment, CData, Declaration, Instruction, EndTag, Name,
        Tag, EmptyTag, AttributeName, AfterName, BeforeValue, Value, Entity,
    };
    struct Scope_t {
        size_t depth;
        size_t declarations;
    };

    int Refuse(int error, const std::string& reason);
    int EndAttribute();
    void EndStartTag(bool empty);
    void EndEntity();

    static int OnInitReceive(struct soap* soap);
    static int OnPrepareReceive(struct soap* soap, const char* data, size_t size);
    static int OnParse(struct soap* soap);

    uint64_t m_maxLength;
    uint64_t m_length = 0;
    int m_error = 0;
    State_t m_state = State_t::Text;
    uint32_t m_recent = 0;  // the last bytes of a comment, CDATA or instruction
    char m_quote = 0;
    std::string m_name;     // of the attribute being read, cut at SOAP_TAGLEN
    bool m_isId = false;
    std::string m_value;    // of the id being read, decoded, cut as the runtime cuts it
    std::string m_entity;
    size_t m_attributes = 0;
    size_t m_declarations = 0;  // of the element being read
    size_t m_inScope = 0;
    size_t m_depth = 0;
    std::vector<Scope_t> m_scopes;  // open elements that declare namespaces
    std::unordered_set<std::string> m_ids;
    std::unordered_set<std::string> m_prefixes;
    int (*m_parse)(struct soap*) = nullptr;
};

}  // namespace KylSoap
