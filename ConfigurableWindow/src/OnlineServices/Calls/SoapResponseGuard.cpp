#include "ConfigurableWindow/src/OnlineServices/Calls/SoapResponseGuard.h"

#include "Utilities/CodePage.h"
#include "Utilities/MyException.h"

#include <stdsoap2.h>

#include <cstdlib>

namespace KylSoap {

namespace {

// The runtime keeps an element's id in a buffer of this size.
constexpr size_t MAX_ID_LENGTH = SOAP_TAGLEN - 1;
constexpr size_t MAX_ENTITY_LENGTH = 16;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool EndsWith(const std::string& text, const char* suffix, size_t length)
{
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

}  // namespace

ResponseGuard::ResponseGuard(uint64_t maxLength) : m_maxLength(maxLength) {}

void ResponseGuard::Install(struct soap* soap)
{
    soap->user = this;
    m_parse = soap->fparse;
    soap->fparse = OnParse;
    soap->fprepareinitrecv = OnInitReceive;
    soap->fpreparerecv = OnPrepareReceive;
}

int ResponseGuard::OnInitReceive(struct soap* soap)
{
    static_cast<ResponseGuard*>(soap->user)->Restart();
    return SOAP_OK;
}

int ResponseGuard::OnPrepareReceive(struct soap* soap, const char* data, size_t size)
{
    return static_cast<ResponseGuard*>(soap->user)->Scan(data, size);
}

// The runtime hands over the bytes of a read before it knows where its HTTP header ends, then
// the rest of the body again once the header is parsed: the scan starts over there.
int ResponseGuard::OnParse(struct soap* soap)
{
    ResponseGuard* guard = static_cast<ResponseGuard*>(soap->user);
    const int result = guard->m_parse(soap);
    if (guard->m_error == SOAP_OK)
        guard->Restart();
    return result;
}

void ResponseGuard::Restart()
{
    m_ids.clear();
    m_prefixes.clear();
    m_scopes.clear();
    m_length = 0;
    m_error = 0;
    m_state = State_t::Text;
    m_recent = 0;
    m_quote = 0;
    m_name.clear();
    m_isId = false;
    m_value.clear();
    m_entity.clear();
    m_attributes = m_declarations = m_inScope = m_depth = 0;
}

int ResponseGuard::Refuse(int error, const std::string& reason)
{
    m_error = error;
    MyException::Log("OnlineService", MyException::ERROR, MyString("SOAP response refused: %s", reason.c_str()));
    return m_error;
}

int ResponseGuard::EndAttribute()
{
    if (++m_attributes > MAX_ATTRIBUTES)
        return Refuse(SOAP_OCCURS, "more than " + std::to_string(MAX_ATTRIBUTES) + " attributes on one element");
    if (m_name == "xmlns" || m_name.compare(0, 6, "xmlns:") == 0) {
        ++m_declarations;
        if (++m_inScope > MAX_DECLARATIONS)
            return Refuse(SOAP_OCCURS, "more than " + std::to_string(MAX_DECLARATIONS) + " namespace declarations in scope");
        if (m_prefixes.insert(m_name.size() > 6 ? m_name.substr(6) : std::string()).second && m_prefixes.size() > MAX_PREFIXES)
            return Refuse(SOAP_OCCURS, "more than " + std::to_string(MAX_PREFIXES) + " namespace prefixes declared");
    } else if (m_isId && !m_ids.insert(m_value).second) {
        return Refuse(SOAP_DUPLICATE_ID, "two elements with the id \"" + m_value.substr(0, 64) + "\"");
    }
    return SOAP_OK;
}

void ResponseGuard::EndStartTag(bool empty)
{
    if (empty) {
        m_inScope -= m_declarations;
        return;
    }
    ++m_depth;
    if (m_declarations > 0)
        m_scopes.push_back({m_depth, m_declarations});
}

void ResponseGuard::EndEntity()
{
    // The runtime's own entities and character references; anything else stays as written.
    const std::string& name = m_entity;
    unsigned long code = 0;
    bool known = true;
    if (name == "lt")
        code = '<';
    else if (name == "gt")
        code = '>';
    else if (name == "amp")
        code = '&';
    else if (name == "quot")
        code = '"';
    else if (name == "apos")
        code = '\'';
    else if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        char* end = nullptr;
        code = std::strtoul(name.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
        known = *end == '\0' && code <= 0x10FFFF;
    } else {
        known = false;
    }
    if (known)
        CodePage::AppendUtf8(static_cast<char32_t>(code), m_value);
    else
        m_value += "&" + name + ";";
    if (m_value.size() > MAX_ID_LENGTH)
        m_value.resize(MAX_ID_LENGTH);
    m_entity.clear();
}

int ResponseGuard::Scan(const char* data, size_t size)
{
    if (m_error != SOAP_OK)
        return m_error;
    m_length += size;
    if (m_length > m_maxLength)
        return Refuse(SOAP_LENGTH, "longer than " + std::to_string(m_maxLength) + " bytes");
    // A byte that ends a state is read again in the next one (`--i`; unsigned, so defined at 0).
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        switch (m_state) {
        case State_t::Text:
            if (c == '<')
                m_state = State_t::Open;
            break;
        case State_t::Open:
            m_attributes = m_declarations = 0;
            if (c == '/')
                m_state = State_t::EndTag;
            else if (c == '!')
                m_state = State_t::Bang;
            else if (c == '?')
                m_state = State_t::Instruction;
            else
                m_state = State_t::Name;
            m_recent = 0;
            break;
        case State_t::Bang:
            m_state = c == '-' ? State_t::Comment : c == '[' ? State_t::CData : State_t::Declaration;
            break;
        case State_t::Comment:
        case State_t::CData:
        case State_t::Instruction: {
            m_recent = (m_recent << 8 | static_cast<unsigned char>(c)) & 0xFFFFFF;
            const bool ends = m_state == State_t::Comment ? m_recent == ('-' << 16 | '-' << 8 | '>')
                              : m_state == State_t::CData ? m_recent == (']' << 16 | ']' << 8 | '>')
                                                          : (m_recent & 0xFFFF) == ('?' << 8 | '>');
            if (ends)
                m_state = State_t::Text;
            break;
        }
        case State_t::Declaration:
            if (c == '>')
                m_state = State_t::Text;
            break;
        case State_t::EndTag:
            if (c == '>') {
                if (!m_scopes.empty() && m_scopes.back().depth == m_depth) {
                    m_inScope -= m_scopes.back().declarations;
                    m_scopes.pop_back();
                }
                if (m_depth > 0)
                    --m_depth;
                m_state = State_t::Text;
            }
            break;
        case State_t::Name:
            if (IsSpace(c))
                m_state = State_t::Tag;
            else if (c == '/')
                m_state = State_t::EmptyTag;
            else if (c == '>') {
                EndStartTag(false);
                m_state = State_t::Text;
            }
            break;
        case State_t::EmptyTag:
            if (c == '>') {
                EndStartTag(true);
                m_state = State_t::Text;
                break;
            }
            m_state = State_t::Tag;
            [[fallthrough]];
        case State_t::Tag:
            if (c == '>') {
                EndStartTag(false);
                m_state = State_t::Text;
            } else if (c == '/') {
                m_state = State_t::EmptyTag;
            } else if (!IsSpace(c)) {
                m_name.assign(1, c);
                m_state = State_t::AttributeName;
            }
            break;
        case State_t::AttributeName:
            if (c == '=' || IsSpace(c)) {
                m_isId = m_name == "id" || EndsWith(m_name, ":id", 3);
                m_state = c == '=' ? State_t::BeforeValue : State_t::AfterName;
            } else if (c == '>' || c == '/') {
                // An attribute without a value: the parser's to refuse.
                m_state = State_t::Tag;
                --i;
            } else if (m_name.size() < SOAP_TAGLEN) {
                m_name += c;
            }
            break;
        case State_t::AfterName:
            if (c == '=')
                m_state = State_t::BeforeValue;
            else if (!IsSpace(c)) {
                m_state = State_t::Tag;
                --i;
            }
            break;
        case State_t::BeforeValue:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_value.clear();
                m_state = State_t::Value;
            } else if (!IsSpace(c)) {
                m_state = State_t::Tag;
                --i;
            }
            break;
        case State_t::Value:
            if (c == m_quote) {
                m_state = State_t::Tag;
                if (EndAttribute() != SOAP_OK)
                    return m_error;
            } else if (m_isId) {
                if (c == '&')
                    m_state = State_t::Entity;
                else if (m_value.size() < MAX_ID_LENGTH)
                    m_value += c;
            }
            break;
        case State_t::Entity:
            if (c == ';') {
                EndEntity();
                m_state = State_t::Value;
            } else if (c == m_quote || m_entity.size() >= MAX_ENTITY_LENGTH) {
                m_value += "&" + m_entity;
                m_entity.clear();
                m_state = State_t::Value;
                --i;
            } else {
                m_entity += c;
            }
            break;
        }
    }
    return SOAP_OK;
}

}  // namespace KylSoap
