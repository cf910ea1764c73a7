#pragma once

// rowmark's finished first frame, captured at build time by capture_frame: kFrameWidth x
// kFrameHeight pixels of four bytes, blue, green, red, unused.
extern const int kFrameWidth;
extern const int kFrameHeight;
extern const char kFramePixels[];
