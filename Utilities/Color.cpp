#include "Utilities/Color.h"

#include "Utilities/Buffer.h"

void Color::Serialise(Buffer& target) const {
    target << SERIALISATION_VERSION << m_red << m_green << m_blue;
}

void Color::Deserialise(const Buffer& source) {
    try {
        DeserialiseOrRaise(source);
    } catch (const Buffer::InvalidIndex&) {
        *this = Color();
    } catch (const DeserialiseError&) {
        *this = Color();
    }
}

void Color::DeserialiseOrRaise(const Buffer& source) {
    uint32_t version = 0;
    source >> version;
    if (version != SERIALISATION_VERSION) {
        throw DeserialiseError("Color", "Deserialise", "Invalid version");
    }
    uint8_t red, green, blue;
    source >> red >> green >> blue;
    *this = Color(red, green, blue);
}
