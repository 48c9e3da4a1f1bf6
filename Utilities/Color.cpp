#include "Utilities/Color.h"

#include "Utilities/Buffer.h"

void Color::Serialise(Buffer& target) const {
    target << SERIALISATION_VERSION << m_red << m_green << m_blue;
}

void Color::Deserialise(const Buffer& source) {
    try {
        uint32_t version = 0;
        source >> version;
        if (version != SERIALISATION_VERSION) {
            *this = Color();
            return;
        }
        uint8_t red, green, blue;
        source >> red >> green >> blue;
        *this = Color(red, green, blue);
    } catch (const Buffer::InvalidIndex&) {
        *this = Color();
    } catch (const DeserialiseError&) {
        *this = Color();
    }
}
