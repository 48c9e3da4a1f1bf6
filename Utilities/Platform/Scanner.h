#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// The scanners of this machine through SANE, in place of the system's image acquisition
// dialog. One session is one use of the library (init to exit); not thread-safe: one
// session at a time, on one thread.
class ScannerSession {
public:
    struct Device_t {
        std::string name;   // SANE's device name, for Scan
        std::string label;  // vendor, model and name, for a user to choose
    };
    // One scanned image, 8 bits per sample, rows top to bottom without padding.
    struct Image_t {
        int width = 0;
        int height = 0;
        bool colour = false;           // RGB when set, else grey
        std::vector<uint8_t> samples;  // width * height * (colour ? 3 : 1)
    };

    ScannerSession();
    ~ScannerSession();
    ScannerSession(const ScannerSession&) = delete;
    ScannerSession& operator=(const ScannerSession&) = delete;

    // False when the library could not start; nothing else then works.
    bool IsOk() const { return m_ok; }
    // Every scanner the library sees, network ones included.
    std::vector<Device_t> Devices();
    // Scans one image with the device's current settings. False when the device cannot be
    // opened or the scan fails or gives no image. The device says what it sends: a frame
    // announcing more than `maxPixels` pixels (its width times its lines), a line too short
    // for its pixels or far longer, a depth other than 1, 8 or 16 bits, or a frame that sends
    // more lines than it announced (or than `maxPixels` allows, when it announces none) is
    // refused before or as soon as it passes: false with `refused` saying why.
    bool Scan(const std::string& device, Image_t& image, uint64_t maxPixels, std::string& refused);

private:
    bool m_ok = false;
};

}  // namespace Platform
