#pragma once

#include <cstddef>

#include <wx/image.h>

// The first image of a GIF file, decoded here rather than by the toolkit, whose decoder trusts
// the stream's LZW code size (one of 12 or more writes past its tables).
//
// The image has the first frame's own size and its palette's colours (the local one, else the
// global one, else black); the transparent index of a graphic control extension before the
// frame gives alpha 0. Pixels that the LZW data does not reach, when it ends early, keep
// colour index 0, as a truncated file shows in other readers. Invalid (IsOk false) for bytes
// that are no GIF, a frame of no pixels, and damaged LZW data: a code size outside 1..11, a
// first code after a clear that is no colour, a code past the next table entry. The caller
// bounds the frame's pixels beforehand. Touches no toolkit state but the image.
//
// With `keep` (both sides above 0), a frame more than twice as large in both directions is
// subsampled while it is decoded, by the whole step that leaves it at least twice `keep`:
// only every step-th pixel of every step-th row is kept, so memory follows `keep`.
wxImage DecodeGif(const unsigned char* data, size_t size, const wxSize& keep = wxDefaultSize);
