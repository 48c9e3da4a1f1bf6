#pragma once

#include <cstdint>

#include "Utilities/Serialisable.h"

// An RGB colour; black by default. Binary form: u32 version 213712, then red, green and
// blue, one byte each (7 bytes).
class Color : public Serialisable {
public:
    static constexpr uint32_t SERIALISATION_VERSION = 213712;

    Color(uint8_t red = 0, uint8_t green = 0, uint8_t blue = 0) : m_red(red), m_green(green), m_blue(blue) {}
    Color(const Color&) = default;
    Color& operator=(const Color&) = default;
    ~Color() override = default;

    uint8_t Red() const { return m_red; }
    uint8_t Green() const { return m_green; }
    uint8_t Blue() const { return m_blue; }

    bool operator==(const Color& other) const {
        return m_red == other.m_red && m_green == other.m_green && m_blue == other.m_blue;
    }
    bool operator!=(const Color& other) const { return !(*this == other); }

    void Serialise(Buffer& target) const override;
    // A form of another version, or one that ends early, makes the colour black and raises
    // nothing; exceptions of other kinds pass on.
    void Deserialise(const Buffer& source) override;
    // The same reading, raising instead: DeserialiseError ("Color", "Deserialise", "Invalid
    // version") for another version, Buffer::InvalidIndex for a form that ends early; the
    // colour is then unchanged. Arrays of colours read through this.
    void DeserialiseOrRaise(const Buffer& source);

private:
    uint8_t m_red;
    uint8_t m_green;
    uint8_t m_blue;
};
